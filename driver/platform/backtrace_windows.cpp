// The backtrace on Windows: placeholder until the stack walk lands.
#if defined(_WIN32)

#include "driver/platform/backtrace.h"

void backtrace_prepare() {}
void backtrace_write() { backtrace_write_failure("no stack walk in this build"); }

#endif  // _WIN32
