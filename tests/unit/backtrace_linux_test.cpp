// The Linux backtrace of a real stack: named entries with files and lines, the report's own
// frames left out, the list ending at main.
#include "driver/platform/backtrace.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern "C" {
// Plain names and frames of their own, so the entries can be looked for.
__attribute__((noinline)) void backtrace_probe_inner() {
  backtrace_write();
  asm volatile("");
}
__attribute__((noinline)) void backtrace_probe_outer() {
  backtrace_probe_inner();
  asm volatile("");
}
}

namespace {

// The backtrace written in a child process with descriptor 2 on a pipe.
std::string backtrace_from_child(bool prepare_first) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    if (prepare_first) backtrace_prepare();
    backtrace_probe_outer();
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string bytes;
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, count);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return bytes;
}

class RealBacktrace : public testing::TestWithParam<bool> {};

TEST_P(RealBacktrace, StartsAtTheCallerAndEndsAtMain) {
  const std::string trace = backtrace_from_child(GetParam());
  EXPECT_EQ(trace.rfind("#0  0x", 0), 0u) << trace;
  const std::size_t inner = trace.find(" in backtrace_probe_inner\n\tat ");
  const std::size_t outer = trace.find("#1  0x");
  ASSERT_NE(inner, std::string::npos) << trace;
  EXPECT_LT(inner, outer) << trace;
  EXPECT_NE(trace.find(" in backtrace_probe_outer\n\tat "), std::string::npos) << trace;
  EXPECT_NE(trace.find("tests/unit/backtrace_linux_test.cpp:"), std::string::npos) << trace;
  // The report's own routines never show.
  EXPECT_EQ(trace.find("backtrace_write"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("driver/platform/"), std::string::npos) << trace;
  // main is the last entry, with at most its position after it.
  const std::size_t main_entry = trace.find(" in main\n");
  ASSERT_NE(main_entry, std::string::npos) << trace;
  const std::string after_main = trace.substr(main_entry + 9);
  EXPECT_TRUE(after_main.empty() || (after_main.rfind("\tat ", 0) == 0 &&
                                     after_main.find('\n') == after_main.size() - 1))
      << trace;
}

INSTANTIATE_TEST_SUITE_P(PreparedOrNot, RealBacktrace, testing::Bool());

}  // namespace
