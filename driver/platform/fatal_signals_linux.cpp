// The fatal-signal set of the Linux program and the error descriptions of glibc.
#if !defined(_WIN32)

#include <locale.h>
#include <signal.h>
#include <string.h>

#include "driver/platform/fatal_signals.h"

namespace {

// Numbers 3, 4, 6, 8, 11, 7, 31, 5, 24, 25 on x86-64 Linux.
constexpr FatalSignal kSignals[] = {
    {SIGQUIT, "SIGQUIT", "Terminal quit signal"},
    {SIGILL, "SIGILL", "Illegal instruction"},
    {SIGABRT, "SIGABRT", "Process abort signal"},
    {SIGFPE, "SIGFPE", "Floating-point exception - erroneous arithmetic operation"},
    {SIGSEGV, "SIGSEGV", "Segmentation fault - invalid memory reference"},
    {SIGBUS, "SIGBUS", "Access to an undefined portion of a memory object"},
    {SIGSYS, "SIGSYS", "Bad system call"},
    {SIGTRAP, "SIGTRAP", "Trace/breakpoint trap"},
    {SIGXCPU, "SIGXCPU", "CPU time limit exceeded"},
    {SIGXFSZ, "SIGXFSZ", "File size limit exceeded"},
};

}  // namespace

FatalSignalSet fatal_signal_set() {
  return {kSignals, static_cast<int>(sizeof kSignals / sizeof kSignals[0])};
}

const char* error_number_description(int number) {
  // Kept for the rest of the process: the description points into it.
  static locale_t environment_locale = static_cast<locale_t>(nullptr);
  if (environment_locale == static_cast<locale_t>(nullptr)) {
    environment_locale =
        newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
  }
  if (environment_locale == static_cast<locale_t>(nullptr)) return strerror(number);
  return strerror_l(number, environment_locale);
}

#endif  // !_WIN32
