// The report of a pass on standard output, byte for byte, for every program and kind of output.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <tuple>

#include "tests/e2e/pass_bytes.h"
#include "tests/e2e/run_program.h"

namespace {

class PassOutput : public testing::TestWithParam<ProgramUnderTest> {
 protected:
  // What precedes the pass: the fake clear's marker on Linux; Wine's cls writes nothing to a
  // pipe or file.
  std::string clear_output() const { return GetParam().windows ? "" : kClearMarker; }

  void expect_one_pass(const ProgramRun& run) {
    const ProgramUnderTest& p = GetParam();
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << escape_bytes(run.err);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.out.compare(0, clear_output().size(), clear_output()), 0)
        << "nothing may come before the screen clearing: " << escape_bytes(run.out);
    const std::string pass = run.out.substr(clear_output().size());
    EXPECT_EQ(pass.size(), pass_length(*p.profile));
    EXPECT_EQ(pass_mismatch(pass, *p.profile), "") << escape_bytes(pass);
  }
};

std::string identifier(std::string name) {
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

std::string program_name(const testing::TestParamInfo<ProgramUnderTest>& info) {
  return identifier(info.param.name);
}

TEST_P(PassOutput, ToAPipe) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  expect_one_pass(run_program(GetParam(), options));
}

TEST_P(PassOutput, InputLeftUnreadAfterTheLastPassIsDropped) {
  RunOptions options;
  options.stdin_bytes = "n\n" + std::string(300000, 'x');  // more than a pipe holds
  expect_one_pass(run_program(GetParam(), options));
}

TEST_P(PassOutput, ToARegularFileTheSameBytes) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.stdout_kind = StdoutKind::regular_file;
  expect_one_pass(run_program(GetParam(), options));
}

TEST_P(PassOutput, LineEndsAreTheBuildsOwn) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  const ProgramRun run = run_program(GetParam(), options);
  const std::string& out = run.out;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), ' ') << "the prompt's blank is the last byte";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\n') continue;
    if (GetParam().windows) {
      ASSERT_TRUE(i >= 1 && out[i - 1] == '\r') << "bare LF at byte " << i;
      ASSERT_FALSE(i >= 2 && out[i - 2] == '\r') << "CR CR LF at byte " << i;
    } else {
      ASSERT_FALSE(i >= 1 && out[i - 1] == '\r') << "CR in the Linux build at byte " << i;
    }
  }
}

TEST_P(PassOutput, ArgumentsChangeNothing) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.args = {"--help", "-x", "", "ещё один аргумент"};
  expect_one_pass(run_program(GetParam(), options));
}

TEST_P(PassOutput, ALocaleWithADecimalCommaChangesNothing) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.env = {"LC_ALL=ru_RU.UTF-8", "LC_NUMERIC=de_DE.UTF-8", "LANG=ru_RU.UTF-8"};
  const ProgramRun run = run_program(GetParam(), options);
  expect_one_pass(run);
  EXPECT_EQ(run.out.find(','), run.out.find(", ")) << "only the notice's own commas";
}

TEST_P(PassOutput, ADeviceIsWrittenLineByLine) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.stdout_kind = StdoutKind::dev_null;
  const ProgramRun run = run_program(GetParam(), options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
}

// Linux leaves the broken pipe to its signal's default action; on Windows the write just fails,
// and the run ends as for any output that was lost.
TEST_P(PassOutput, ABrokenPipeEndsLinuxBySigpipeAndWindowsWithTheSystemErrorStop) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.stdout_kind = StdoutKind::broken_pipe;
  const ProgramRun run = run_program(GetParam(), options);
  if (GetParam().windows) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("\nCannot write to standard output\n"), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.err, "");
  }
}

TEST_P(PassOutput, AMissingClearProgramIsNotReported) {
  if (GetParam().windows) GTEST_SKIP() << "cls is built into the Windows command interpreter";
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.fake_clear = false;
  options.env = {"PATH=/nonexistent"};
  const ProgramRun run = run_program(GetParam(), options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(pass_mismatch(run.out, *GetParam().profile), "") << escape_bytes(run.out);
  // Whatever the shell says about the missing command is the shell's; the program adds nothing.
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
}

// Output that never arrived ends an orderly run with the system error stop: status 1, the
// system's reason and the message naming standard output, then the trailer with its backtrace.
// A failed write stops neither the pass nor the repeat, and the other ends keep their own report.
struct LostOutputCase {
  const char* name;
  StdoutKind stdout_kind;
  const char* answers;
  int exit_code;
  const char* report;  // the error stream from here on is the trailer's backtrace
};

constexpr const char* kTrailer = "\n\nError termination. Backtrace:\n";

class LostOutput : public testing::TestWithParam<std::tuple<ProgramUnderTest, LostOutputCase>> {};

TEST_P(LostOutput, EndsWithTheRunsOwnReportAndStatus) {
  const auto& [program, lost] = GetParam();
  RunOptions options;
  options.stdin_bytes = lost.answers;
  options.stdout_kind = lost.stdout_kind;
  const ProgramRun run = run_program(program, options);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, lost.exit_code) << escape_bytes(run.err);
  const std::string head = std::string(lost.report) + kTrailer;
  // The fake clear's own complaint about the full device may come first: it is the shell's.
  const std::size_t head_at = run.err.find(head);
  ASSERT_NE(head_at, std::string::npos) << escape_bytes(run.err);
  const std::string trace = run.err.substr(head_at + head.size());
  EXPECT_EQ(trace.rfind("#0  0x", 0), 0u) << trace;
  EXPECT_NE(trace.find(" in main\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("console_"), std::string::npos) << "the output layer is left out: " << trace;
  EXPECT_EQ(run.err.find(kTrailer, head_at + head.size()), std::string::npos) << "one report only";
}

std::string lost_output_name(
    const testing::TestParamInfo<std::tuple<ProgramUnderTest, LostOutputCase>>& info) {
  return identifier(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LostOutput,
    testing::Combine(
        testing::ValuesIn(small_programs()),
        testing::Values(
            LostOutputCase{"full_device", StdoutKind::dev_full, "y\nn\n", 1,
                           "Operating system error: No space left on device\n"
                           "Cannot write to standard output"},
            LostOutputCase{"closed", StdoutKind::closed, "y\nn\n", 1,
                           "Operating system error: Bad file descriptor\n"
                           "Cannot write to standard output"},
            // The second pass runs and reaches its read, where the input ends.
            LostOutputCase{"full_device_input_ends", StdoutKind::dev_full, "y\n", 2,
                           "Runtime error: End of file"})),
    lost_output_name);

INSTANTIATE_TEST_SUITE_P(Programs, PassOutput, testing::ValuesIn(small_programs()), program_name);

}  // namespace
