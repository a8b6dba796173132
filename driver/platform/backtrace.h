// The backtrace of the error reports: one entry per active call, the innermost first, written
// straight to the error stream with nothing taken from the heap, so a signal handler may use it.
#pragma once

#include <cstddef>

// One line of an error report, built in a fixed buffer on the stack and written with one direct
// write to descriptor 2. Text that does not fit is cut at 511 characters.
struct ErrorLine {
  static constexpr std::size_t kCapacity = 512;
  char bytes[kCapacity];
  std::size_t length = 0;
};
void error_line_text(ErrorLine& line, const char* text);
void error_line_decimal(ErrorLine& line, long long value);
void error_line_hex(ErrorLine& line, unsigned long long value);
// Adds the LF that ends every line of the error stream in every build, writes the line out and
// empties it. A failed write is not retried.
void error_line_write(ErrorLine& line);

// Gathers what the backtrace needs (the routines' names, files and lines) once, outside every
// signal handler and timed part; a later backtrace, in a handler too, then only looks it up.
void backtrace_prepare();

// Writes the backtrace of the calls active in the caller: the caller's own frame and the frames
// of the support services are left out; the list ends with the entry of main.
void backtrace_write();

// The walk hands each frame, innermost first, to a BacktraceListing; it numbers the listed ones,
// leaves the support services' frames out and says when the list is complete.
struct BacktraceListing {
  int next_number = 0;
  bool reached_main = false;
};
// Lists one frame. `function` and `file` may be null and `line` 0 when unknown. Returns false
// once the entry of main has been written: the walk stops there.
bool backtrace_list_frame(BacktraceListing& listing, unsigned long long pc, const char* function,
                          const char* file, int line);
// Lists one frame of a walk that can find no names: the bare "#n  0xaddress" line.
void backtrace_list_bare_frame(BacktraceListing& listing, unsigned long long pc);

// True for frames of the support services, which the backtrace leaves out: the error reports and
// the signal handler, the heap, console input and output and the array operations. They are
// known by the folder or file of their source, or by name when the source is unknown.
bool backtrace_frame_hidden(const char* function, const char* file);

// Writes "Could not print backtrace: " and the reason.
void backtrace_write_failure(const char* reason);
