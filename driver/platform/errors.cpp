// Error reports on the error stream (descriptor 2), written directly, line by line.
#include "driver/platform/errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/platform/platform.h"

namespace {

void write_error_text(const char* text) {
  const long written = platform_write(2, text, std::strlen(text));
  (void)written;
}

}  // namespace

void system_error_stop(const char* message) {
  const char* description = std::strerror(errno);
  write_error_text("Operating system error: ");
  write_error_text(description);
  write_error_text("\n");
  write_error_text(message);
  write_error_text("\n");
  error_termination(1);
}

void error_termination(int status) {
  write_error_text("\nError termination. Backtrace:\n");
  write_error_text("Could not print backtrace: no symbol information in this build\n");
  std::exit(status);
}

void install_fatal_signal_handlers() {}
