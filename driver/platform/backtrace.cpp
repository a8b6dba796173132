// The parts of the backtrace that every build shares: the report line, the entry format, the
// numbering, the support frames that are left out and the stop at main.
#include "driver/platform/backtrace.h"

#include <cstring>

#include "driver/platform/platform.h"

namespace {

// The support services' sources, as they appear in the debug information's file names.
constexpr const char* kSupportSources[] = {
    "driver/platform/", "driver/console/", "driver/kernels/", "driver/report.",
    "driver/fixed_field.", "driver/answer.", "numeric/select",
};

// The entry routines of the support services, for frames whose source is not known (the Windows
// builds name frames from the symbol table only): the reports and the heap, the console output
// and the answer's input, the shell command, and the array operations.
constexpr const char* kSupportRoutines[] = {
    "fatal_signal_handler", "error_termination", "system_error_stop", "backtrace_write",
    "heap_take", "heap_release", "console_put", "console_end_line", "console_hand_over",
    "console_flush", "console_finish", "report_empty_line", "report_notice", "report_test_line",
    "report_total_line", "report_prompt", "read_answer", "read_answer_value",
    "report_answer_failure", "run_shell_command", "circular_shift", "matrix_product",
    "build_mask", "select_reals",
};

// `function` is `plain`, or the mangled name of a function `plain` in the global namespace
// ("_Z" and the length of the name before it), so no demangling is needed to recognise it.
bool names_routine(const char* function, const char* plain) {
  if (std::strcmp(function, plain) == 0) return true;
  if (function[0] != '_' || function[1] != 'Z') return false;
  ErrorLine prefix;
  error_line_text(prefix, "_Z");
  error_line_decimal(prefix, static_cast<long long>(std::strlen(plain)));
  error_line_text(prefix, plain);
  return std::strncmp(function, prefix.bytes, prefix.length) == 0;
}

}  // namespace

void error_line_text(ErrorLine& line, const char* text) {
  // One byte stays free for the line end, so a line is cut at 511 characters.
  while (*text != '\0' && line.length < ErrorLine::kCapacity - 1) line.bytes[line.length++] = *text++;
}

void error_line_decimal(ErrorLine& line, long long value) {
  char digits[24];
  int count = 0;
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';
  char text[24];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  error_line_text(line, text);
}

void error_line_hex(ErrorLine& line, unsigned long long value) {
  char text[20];
  int count = 0;
  int shift = 60;
  while (shift > 0 && ((value >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) text[count++] = "0123456789abcdef"[(value >> shift) & 0xF];
  text[count] = '\0';
  error_line_text(line, text);
}

void error_line_write(ErrorLine& line) {
  line.bytes[line.length++] = '\n';
  const long written = platform_write(2, line.bytes, line.length);
  (void)written;
  line.length = 0;
}

bool backtrace_frame_hidden(const char* function, const char* file) {
  if (file != nullptr) {
    for (const char* source : kSupportSources) {
      if (std::strstr(file, source) != nullptr) return true;
    }
  }
  if (function != nullptr) {
    for (const char* routine : kSupportRoutines) {
      if (names_routine(function, routine)) return true;
    }
  }
  return false;
}

bool backtrace_list_frame(BacktraceListing& listing, unsigned long long pc, const char* function,
                          const char* file, int line) {
  if (listing.reached_main) return false;
  if (backtrace_frame_hidden(function, file)) return true;
  ErrorLine entry;
  error_line_text(entry, "#");
  error_line_decimal(entry, listing.next_number++);
  error_line_text(entry, "  0x");
  error_line_hex(entry, pc);
  error_line_text(entry, " in ");
  error_line_text(entry, function != nullptr ? function : "???");
  error_line_write(entry);
  if (line > 0) {
    error_line_text(entry, "\tat ");
    error_line_text(entry, file != nullptr ? file : "???");
    error_line_text(entry, ":");
    error_line_decimal(entry, line);
    error_line_write(entry);
  }
  listing.reached_main = function != nullptr && std::strcmp(function, "main") == 0;
  return !listing.reached_main;
}

void backtrace_list_bare_frame(BacktraceListing& listing, unsigned long long pc) {
  ErrorLine entry;
  error_line_text(entry, "#");
  error_line_decimal(entry, listing.next_number++);
  error_line_text(entry, "  0x");
  error_line_hex(entry, pc);
  error_line_write(entry);
}

void backtrace_write_failure(const char* reason) {
  ErrorLine line;
  error_line_text(line, "Could not print backtrace: ");
  error_line_text(line, reason);
  error_line_write(line);
}
