// Runs a command through the C library's system(): on Linux /bin/sh, on Windows msvcrt's
// interpreter. The report printed so far is written out first, so the command's own output
// follows it.
#include <cstdlib>
#include <cstring>

#include "driver/console/output.h"
#include "driver/platform/heap.h"
#include "driver/platform/platform.h"

void run_shell_command(const char* text, std::size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  char* command = static_cast<char*>(heap_take(length + 1));
  std::memcpy(command, text, length);
  command[length] = '\0';
  console_flush();
  // The status is dropped: a failed command or a missing interpreter changes nothing here.
  // On Linux system() ignores SIGINT and SIGQUIT and holds SIGCHLD while it waits, and
  // restores them afterwards, so the quit handler is back in place when it returns.
  const int status = std::system(command);
  (void)status;
  heap_release(command);
}
