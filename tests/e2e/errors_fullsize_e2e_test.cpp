// The error reports of the Linux programs themselves: the sort failing under an address-space
// limit with status 1, and SIGQUIT during a full-size pass and at the prompt of the small one.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/run_program.h"

namespace {

const ProgramUnderTest& linux_program(const std::vector<ProgramUnderTest>& programs) {
  return programs.front();
}

// main_program, then main as the last entry, with nothing after main's entry.
void expect_trace_through_the_main_program(const std::string& err, std::size_t from) {
  const std::string trace = err.substr(from);
  EXPECT_EQ(trace.rfind("#0  0x", 0), 0u) << trace;
  const std::size_t main_program_at = trace.find(" in main_program\n\tat ");
  const std::size_t main_at = trace.rfind(" in main\n");
  ASSERT_NE(main_program_at, std::string::npos) << trace;
  ASSERT_NE(main_at, std::string::npos) << trace;
  EXPECT_LT(main_program_at, main_at) << trace;
  EXPECT_EQ(trace.find('#', main_at), std::string::npos) << trace;
  EXPECT_EQ(trace.find("driver/platform/"), std::string::npos) << trace;
}

constexpr const char* kQuitHead =
    "\nProgram received signal SIGQUIT: Terminal quit signal.\n\nBacktrace for this error:\n";

TEST(KelvorErrorReports, TheSortUnderAnAddressSpaceLimitEndsWithStatusOne) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  // The work arrays and the blocks of tests 3 and 4 fit; the sort's temporaries do not.
  options.address_space_limit = 1536LL << 20;
  options.timeout_seconds = 600;
  const ProgramRun run = run_program(linux_program(real_programs()), options);
  EXPECT_EQ(run.exit_code, 1);
  const std::string head =
      "Operating system error: Cannot allocate memory\nMemory allocation failed\n"
      "\nError termination. Backtrace:\n";
  ASSERT_EQ(run.err.compare(0, head.size(), head), 0) << escape_bytes(run.err);
  EXPECT_NE(run.err.find(" in qsort_reals\n"), std::string::npos) << run.err;
  // With the address space used up, some frames lose their file and line, but the backtrace
  // itself stands: no failure line in its place.
  EXPECT_EQ(run.err.find("Could not print backtrace"), std::string::npos) << run.err;
  expect_trace_through_the_main_program(run.err, head.size());
  EXPECT_NE(run.out.find(" time 4 = "), std::string::npos) << "the lines so far are written out";
  EXPECT_EQ(run.out.find(" time 5 = "), std::string::npos);
}

TEST(KelvorErrorReports, SigquitDuringAPassIsReportedAndEndsTheProgram) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.timeout_seconds = 600;
  // Well past the fills and the screen clearing, inside test 1.
  options.while_running = [](int pid) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(pid, SIGQUIT);
  };
  const ProgramRun run = run_program(linux_program(real_programs()), options);
  EXPECT_EQ(run.signal, SIGQUIT) << escape_bytes(run.err);
  ASSERT_EQ(run.err.compare(0, std::string(kQuitHead).size(), kQuitHead), 0) << run.err;
  expect_trace_through_the_main_program(run.err, std::string(kQuitHead).size());
}

TEST(KelvorErrorReports, SigquitAtThePromptIsReportedAndEndsTheProgram) {
  RunOptions options;
  options.keep_stdin_open = true;
  options.timeout_seconds = 60;
  // The small pass takes milliseconds; then the program waits for the answer.
  options.while_running = [](int pid) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(pid, SIGQUIT);
  };
  const ProgramRun run = run_program(linux_program(small_programs()), options);
  EXPECT_EQ(run.signal, SIGQUIT) << escape_bytes(run.err);
  ASSERT_EQ(run.err.compare(0, std::string(kQuitHead).size(), kQuitHead), 0) << run.err;
  expect_trace_through_the_main_program(run.err, std::string(kQuitHead).size());
}

}  // namespace
