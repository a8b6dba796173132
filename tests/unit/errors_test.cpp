// The reports that end the process, byte for byte, each made in a child process: the system
// error stop of a failed allocation, the error termination and the fatal-signal report.
#include "driver/platform/errors.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "driver/console/output.h"
#include "driver/platform/heap.h"

extern "C" {
// Plain names, so the backtrace's first entry can be looked for.
__attribute__((noinline)) void errors_test_take_a_block() {
  void* block = heap_take(64);
  heap_release(block);
  asm volatile("");
}
__attribute__((noinline)) void errors_test_terminate() {
  error_termination(2);
}
}

namespace {

struct ChildEnd {
  std::string err;
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
};

// Runs `body` in a child whose descriptor 2 is a pipe; the child's environment gets `env`.
ChildEnd run_in_child(const std::function<void()>& body, const char* env = nullptr) {
  ChildEnd end;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return end;
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (env != nullptr) putenv(const_cast<char*>(env));
    body();
    _exit(100);
  }
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0) end.err.append(buffer, count);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

// The backtrace part of a report: its first entry names `innermost`, its last one main.
void expect_backtrace(const std::string& trace, const std::string& innermost) {
  EXPECT_EQ(trace.rfind("#0  0x", 0), 0u) << trace;
  EXPECT_NE(trace.find(" in " + innermost + "\n"), std::string::npos) << trace;
  EXPECT_LT(trace.find(" in " + innermost + "\n"), trace.find("#1  ")) << trace;
  const std::size_t main_entry = trace.rfind(" in main\n");
  ASSERT_NE(main_entry, std::string::npos) << trace;
  EXPECT_EQ(trace.find("#", main_entry), std::string::npos) << "nothing after main: " << trace;
}

// The environment's locale for the description, and the C library's when it cannot be made.
class AllocationFailure : public testing::TestWithParam<const char*> {};

TEST_P(AllocationFailure, ReportsTheSystemErrorAndEndsWithStatusOne) {
  const ChildEnd end = run_in_child(
      [] {
        heap_fail_request(1);
        errors_test_take_a_block();
      },
      GetParam());
  EXPECT_EQ(end.exit_code, 1);
  const std::string head = std::string("Operating system error: ") + strerror(ENOMEM) +
                           "\nMemory allocation failed\n\nError termination. Backtrace:\n";
  ASSERT_EQ(end.err.compare(0, head.size(), head), 0) << end.err;
  expect_backtrace(end.err.substr(head.size()), "errors_test_take_a_block");
}

INSTANTIATE_TEST_SUITE_P(Locales, AllocationFailure,
                         testing::Values("LC_ALL=C", "LC_ALL=no_SUCH.locale", "LANG=C.UTF-8"));

TEST(ErrorTermination, WritesTheTrailerAndPendingConsoleOutput) {
  char path[] = "/tmp/kelvor-errors-test-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  const ChildEnd end = run_in_child([file] {
    // On a regular file the line waits in the console buffer until the exit writes it out.
    console_start(file, "\n", 1);
    console_put("pending", 7);
    console_end_line();
    errors_test_terminate();
  });
  EXPECT_EQ(end.exit_code, 2);
  const std::string head = "\nError termination. Backtrace:\n";
  ASSERT_EQ(end.err.compare(0, head.size(), head), 0) << end.err;
  expect_backtrace(end.err.substr(head.size()), "errors_test_terminate");
  char written[32] = {};
  EXPECT_EQ(pread(file, written, sizeof written - 1, 0), 8);
  EXPECT_STREQ(written, "pending\n");
  close(file);
  unlink(path);
}

struct SignalCase {
  int number;
  const char* line;
};

class FatalSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(FatalSignal, IsReportedAndEndsTheProcessByThatSignal) {
  const int number = GetParam().number;
  const ChildEnd end = run_in_child([number] {
    install_fatal_signal_handlers();
    raise(number);
  });
  EXPECT_EQ(end.signal, number) << end.err;
  const std::string head =
      std::string("\n") + GetParam().line + "\n\nBacktrace for this error:\n";
  ASSERT_EQ(end.err.compare(0, head.size(), head), 0) << end.err;
  const std::size_t main_entry = end.err.rfind(" in main\n");
  EXPECT_NE(main_entry, std::string::npos) << end.err;
  EXPECT_EQ(end.err.find("fatal_signal_handler"), std::string::npos) << end.err;
}

INSTANTIATE_TEST_SUITE_P(
    TheLinuxSet, FatalSignal,
    testing::Values(
        SignalCase{3, "Program received signal SIGQUIT: Terminal quit signal."},
        SignalCase{4, "Program received signal SIGILL: Illegal instruction."},
        SignalCase{6, "Program received signal SIGABRT: Process abort signal."},
        SignalCase{8, "Program received signal SIGFPE: Floating-point exception - erroneous "
                      "arithmetic operation."},
        SignalCase{11, "Program received signal SIGSEGV: Segmentation fault - invalid memory "
                       "reference."},
        SignalCase{7, "Program received signal SIGBUS: Access to an undefined portion of a "
                      "memory object."},
        SignalCase{31, "Program received signal SIGSYS: Bad system call."},
        SignalCase{5, "Program received signal SIGTRAP: Trace/breakpoint trap."},
        SignalCase{24, "Program received signal SIGXCPU: CPU time limit exceeded."},
        SignalCase{25, "Program received signal SIGXFSZ: File size limit exceeded."}));

TEST(FatalSignalHandler, NamesANumberOutsideTheSetByItsNumber) {
  const ChildEnd end = run_in_child([] { fatal_signal_handler(SIGUSR1); });
  EXPECT_EQ(end.signal, SIGUSR1);
  EXPECT_EQ(end.err.rfind("\nProgram received signal 10.\n\nBacktrace for this error:\n#0  ", 0), 0u)
      << end.err;
}

TEST(FatalSignalHandler, ASignalAfterAReportBeganStillEndsTheProcessByThatSignal) {
  const ChildEnd end = run_in_child([] {
    // A first report for a signal whose default action is to be ignored sets the flag and
    // returns; the next fatal signal then finds the flag set.
    fatal_signal_handler(SIGCHLD);
    signal(SIGUSR1, fatal_signal_handler);
    raise(SIGUSR1);
  });
  EXPECT_EQ(end.signal, SIGUSR1) << end.err;
  const std::size_t first = end.err.find("\nProgram received signal 17.\n");
  const std::size_t second = end.err.find("\nProgram received signal 10.\n");
  EXPECT_EQ(first, 0u) << end.err;
  EXPECT_NE(second, std::string::npos) << end.err;
}

}  // namespace
