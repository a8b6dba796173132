// The reports that end the process: system errors, error terminations and fatal signals.
#pragma once

// Writes "Operating system error: ", the description of errno, the message, then ends the
// process through error_termination(1).
[[noreturn]] void system_error_stop(const char* message);

// Writes the trailer (an empty line, "Error termination. Backtrace:", the backtrace) to the
// error stream and leaves through the normal exit path with `status`, so that pending console
// output is written out.
[[noreturn]] void error_termination(int status);

// Reports the signal and a backtrace on the error stream, then ends the process by that signal
// (its default action restored and the signal raised again). Async-signal-safe: no heap, no
// stdio, no lock. C linkage, so backtraces know it by its plain name.
extern "C" void fatal_signal_handler(int signal_number);

// Prepares the backtrace and registers fatal_signal_handler for the build's set of fatal
// signals, in order.
void install_fatal_signal_handlers();
