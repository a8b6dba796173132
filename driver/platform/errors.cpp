// The reports that end the process: the system error stop, the error termination with its
// backtrace trailer, and the fatal-signal handler. Every line goes straight to descriptor 2
// from a buffer on the stack, so the handler needs no heap, no stdio and no lock.
#include "driver/platform/errors.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "driver/platform/backtrace.h"
#include "driver/platform/fatal_signals.h"

namespace {

// Set when the handler begins a report and never reset: a second fatal signal during a report
// is raised again at once.
volatile std::sig_atomic_t fatal_error_flag = 0;

}  // namespace

void system_error_stop(const char* message) {
  // Read first: everything after may change errno.
  const int number = errno;
  ErrorLine line;
  error_line_text(line, "Operating system error: ");
  error_line_text(line, error_number_description(number));
  error_line_write(line);
  error_line_text(line, message);
  error_line_write(line);
  error_termination(1);
}

void error_termination(int status) {
  ErrorLine line;
  error_line_write(line);
  error_line_text(line, "Error termination. Backtrace:");
  error_line_write(line);
  backtrace_write();
  // exit, not _exit: the console layer's exit hook writes out pending output.
  std::exit(status);
}

extern "C" void fatal_signal_handler(int signal_number) {
  // On Linux the signal stays blocked while this runs, so this raise (like the last one) takes
  // effect when the handler returns; the report goes on meanwhile.
  if (fatal_error_flag) std::raise(signal_number);
  fatal_error_flag = 1;

  const FatalSignalSet set = fatal_signal_set();
  const FatalSignal* known = nullptr;
  for (int i = 0; i < set.count; ++i) {
    if (set.signals[i].number == signal_number) known = &set.signals[i];
  }
  ErrorLine line;
  error_line_write(line);
  error_line_text(line, "Program received signal ");
  if (known != nullptr) {
    error_line_text(line, known->name);
    error_line_text(line, ": ");
    error_line_text(line, known->description);
  } else {
    error_line_decimal(line, signal_number);
  }
  error_line_text(line, ".");
  error_line_write(line);
  error_line_write(line);
  error_line_text(line, "Backtrace for this error:");
  error_line_write(line);
  backtrace_write();

  // The process must end by this signal: with the default action back, the raised signal (or,
  // for a fault, the faulting instruction run again) ends it once the handler returns.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_fatal_signal_handlers() {
  // The backtrace's tables are read now, at start-up, so the handler only looks them up.
  backtrace_prepare();
  const FatalSignalSet set = fatal_signal_set();
  for (int i = 0; i < set.count; ++i) {
    // A number the C library does not know is refused; that changes nothing for the others.
    std::signal(set.signals[i].number, fatal_signal_handler);
  }
}
