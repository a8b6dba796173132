// The error reports of the running programs: an allocation failure under an address-space
// limit, SIGQUIT while spinning and while allocating, a null-pointer write, each checked by its
// exit status or the signal that ended it, its report and a backtrace that ends at main.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/e2e/run_program.h"

namespace {

ProgramUnderTest crash_probe(bool windows) {
  const char* dir = std::getenv(windows ? "KELVOR_WINDOWS_BIN_DIR" : "KELVOR_BIN_DIR");
  const std::string base = dir != nullptr ? dir : windows ? "build/windows/bin" : "build/linux/bin";
  return {"crash_probe", base + (windows ? "/crash_probe.exe" : "/crash_probe"), windows,
          windows ? &kProfileWin1251 : &kProfileKelvor};
}

// The entries of the backtrace that begins at `from`: numbered from 0 in order, the first one
// naming `innermost` somewhere before the last one, which is main's; nothing follows main's.
void expect_backtrace_to_main(const std::string& err, std::size_t from, const std::string& named) {
  const std::string trace = err.substr(from);
  EXPECT_EQ(trace.rfind("#0  0x", 0), 0u) << trace;
  int entries = 0;
  for (std::size_t at = 0; at < trace.size(); at = trace.find('\n', at) + 1) {
    if (trace[at] != '#') continue;
    EXPECT_EQ(trace.compare(at, 1 + std::to_string(entries).size() + 4,
                            "#" + std::to_string(entries) + "  0x"), 0)
        << trace;
    ++entries;
  }
  const std::size_t named_at = trace.find(" in " + named + "\n");
  const std::size_t main_at = trace.rfind(" in main\n");
  ASSERT_NE(named_at, std::string::npos) << trace;
  ASSERT_NE(main_at, std::string::npos) << trace;
  EXPECT_LT(named_at, main_at) << trace;
  EXPECT_EQ(trace.find('#', main_at), std::string::npos) << "nothing after main: " << trace;
}

// Waits (on the harness's thread) until the probe has created its ready file, then signals it.
std::function<void(int)> signal_when_ready(const std::string& ready_file, int number) {
  return [ready_file, number](int pid) {
    struct stat info;
    for (int i = 0; i < 2000 && stat(ready_file.c_str(), &info) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A moment in the loop itself, past the announcement.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, number);
  };
}

std::string fresh_ready_file() {
  char pattern[] = "/tmp/kelvor-ready-XXXXXX";
  const int fd = mkstemp(pattern);
  close(fd);
  unlink(pattern);
  return pattern;
}

constexpr const char* kSegvHead =
    "\nProgram received signal SIGSEGV: Segmentation fault - invalid memory reference.\n"
    "\nBacktrace for this error:\n";
constexpr const char* kQuitHead =
    "\nProgram received signal SIGQUIT: Terminal quit signal.\n\nBacktrace for this error:\n";

TEST(LinuxErrorReports, AnExhaustedHeapEndsWithStatusOneAfterTheReport) {
  RunOptions options;
  options.args = {"exhaust-heap"};
  options.address_space_limit = 1LL << 30;
  options.stdout_kind = StdoutKind::regular_file;
  const ProgramRun run = run_program(crash_probe(false), options);
  EXPECT_EQ(run.exit_code, 1);
  const std::string head =
      "Operating system error: Cannot allocate memory\nMemory allocation failed\n"
      "\nError termination. Backtrace:\n";
  ASSERT_EQ(run.err.compare(0, head.size(), head), 0) << escape_bytes(run.err);
  expect_backtrace_to_main(run.err, head.size(), "probe_exhaust_heap");
  EXPECT_NE(run.err.find("\tat "), std::string::npos) << "entries carry file:line";
  EXPECT_EQ(run.out, "pending\n") << "console output pending at the stop is written out";
}

struct SignalCase {
  const char* mode;
  int number;
  const char* head;
  const char* innermost;
};

class LinuxFatalSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(LinuxFatalSignal, IsReportedAndEndsTheProcessByThatSignal) {
  const SignalCase& c = GetParam();
  // Several runs, so that the signal lands at different places in the loop (in the allocating
  // loop mostly inside malloc or free).
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string ready = fresh_ready_file();
    RunOptions options;
    options.args = {c.mode, ready};
    options.timeout_seconds = 30;
    if (c.number == SIGQUIT) options.while_running = signal_when_ready(ready, SIGQUIT);
    const ProgramRun run = run_program(crash_probe(false), options);
    unlink(ready.c_str());
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, c.number) << escape_bytes(run.err);
    EXPECT_EQ(run.exit_code, -1);
    ASSERT_EQ(run.err.compare(0, std::string(c.head).size(), c.head), 0) << escape_bytes(run.err);
    expect_backtrace_to_main(run.err, std::string(c.head).size(), c.innermost);
    EXPECT_EQ(run.err.find("fatal_signal_handler"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Probe, LinuxFatalSignal,
    testing::Values(SignalCase{"spin", SIGQUIT, kQuitHead, "probe_spin"},
                    SignalCase{"allocate-forever", SIGQUIT, kQuitHead, "probe_allocate_forever"},
                    SignalCase{"null-write", SIGSEGV, kSegvHead, "probe_null_write"}));

// Under Wine: an access violation reaches the SIGSEGV report through the start-up code's
// exception filter, and the default action raised again ends the program with exit code 3.
TEST(WindowsErrorReports, ANullPointerWriteGivesTheSegvReportAndExitCodeThree) {
  RunOptions options;
  options.args = {"null-write"};
  const ProgramRun run = run_program(crash_probe(true), options);
  EXPECT_EQ(run.exit_code, 3);
  ASSERT_EQ(run.err.compare(0, std::string(kSegvHead).size(), kSegvHead), 0) << escape_bytes(run.err);
  expect_backtrace_to_main(run.err, std::string(kSegvHead).size(), "probe_null_write");
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << "the error stream ends lines with LF";
}

TEST(WindowsErrorReports, AFailedAllocationEndsWithStatusOneAfterTheReport) {
  RunOptions options;
  options.args = {"forced-failure"};
  options.stdout_kind = StdoutKind::regular_file;
  const ProgramRun run = run_program(crash_probe(true), options);
  EXPECT_EQ(run.exit_code, 1);
  const std::string first = "Operating system error: ";
  ASSERT_EQ(run.err.compare(0, first.size(), first), 0) << escape_bytes(run.err);
  const std::string rest = "\nMemory allocation failed\n\nError termination. Backtrace:\n";
  const std::size_t rest_at = run.err.find(rest);
  ASSERT_NE(rest_at, std::string::npos) << escape_bytes(run.err);
  EXPECT_GT(rest_at, first.size()) << "the description of ENOMEM stands before the message";
  expect_backtrace_to_main(run.err, rest_at + rest.size(), "probe_forced_failure");
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  EXPECT_EQ(run.out, "pending\n");
}

}  // namespace
