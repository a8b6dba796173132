// The process entry: sets up the console, fixes the run's settings, runs the benchmark loop.
#include "driver/build_config.h"
#include "driver/console/output.h"
#include "driver/main_program.h"
#include "driver/platform/errors.h"

namespace {

// Standard output is set up as the process starts, before main runs: its kind (regular file or
// not) is found out once and the build's line end fixed.
struct ConsoleAtStart {
  ConsoleAtStart() { console_start(1, kBuild.line_end.bytes, kBuild.line_end.length); }
};
ConsoleAtStart console_at_start;

}  // namespace

int main(int, char**) {
  // The arguments are never read: the program has no options. The fixed-point fields always
  // keep the minus sign on zero (fixed_field.cpp), so the one setting left is the fatal-signal
  // report with its backtrace.
  install_fatal_signal_handlers();
  main_program();
  // A report that could not be written ends with the system error stop, not with status 0.
  console_finish();
  return 0;
}
