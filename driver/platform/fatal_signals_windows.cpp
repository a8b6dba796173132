// The fatal-signal set of the Windows programs and the error descriptions of msvcrt.dll.
#if defined(_WIN32)

#include <string.h>

#include "driver/platform/fatal_signals.h"

namespace {

// msvcrt's own numbers; it refuses to register 3, 10, 12 and 5, which it does not know, and
// processor exceptions reach 4, 8 and 11 through the start-up code's exception filter.
constexpr FatalSignal kSignals[] = {
    {3, "SIGQUIT", "Terminal quit signal"},
    {4, "SIGILL", "Illegal instruction"},
    {22, "SIGABRT", "Process abort signal"},
    {8, "SIGFPE", "Floating-point exception - erroneous arithmetic operation"},
    {11, "SIGSEGV", "Segmentation fault - invalid memory reference"},
    {10, "SIGBUS", "Access to an undefined portion of a memory object"},
    {12, "SIGSYS", "Bad system call"},
    {5, "SIGTRAP", "Trace/breakpoint trap"},
};

}  // namespace

FatalSignalSet fatal_signal_set() {
  return {kSignals, static_cast<int>(sizeof kSignals / sizeof kSignals[0])};
}

const char* error_number_description(int number) { return strerror(number); }

#endif  // _WIN32
