// The output layer of standard output: each line is assembled whole, then handed on.
#pragma once

#include <cstddef>

// Sets the layer up on descriptor `fd` (standard output in the programs) with the build's line
// end; finds out once whether `fd` is a regular file, and arranges that pending output is
// written out when the process leaves through exit(). Called once, as the process starts.
void console_start(int fd, const char* line_end, std::size_t line_end_length);

// Appends bytes to the line being assembled.
void console_put(const char* bytes, std::size_t count);

// Appends the build's line end and hands the completed line on.
void console_end_line();

// Hands the line so far on without a line end (the prompt): on a terminal or pipe it is written
// at once, on a regular file it goes into the buffer like a completed line.
void console_hand_over();

// Writes out everything still pending (before a shell command, at every orderly exit).
void console_flush();

// The system's error number for the first write of this layer that failed since console_start,
// or 0 when every write went through. A failed write never stops the report: the bytes are
// dropped and the run goes on; this is how its end learns that output was lost.
int console_write_failure();

// The orderly end of a run: writes out everything pending and, when any write of the run failed,
// ends the process through system_error_stop naming standard output (status 1), so that a
// report that never arrived is not taken for a success. Returns when nothing was lost.
void console_finish();
