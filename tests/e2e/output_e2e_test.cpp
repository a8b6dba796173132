// The report of a pass on standard output, byte for byte, for every program and kind of output.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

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

std::string program_name(const testing::TestParamInfo<ProgramUnderTest>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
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

TEST_P(PassOutput, AClosedStandardOutputIsNoError) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.stdout_kind = StdoutKind::closed;
  const ProgramRun run = run_program(GetParam(), options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.signal, 0);
}

TEST_P(PassOutput, ADeviceIsWrittenLineByLine) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.stdout_kind = StdoutKind::dev_null;
  const ProgramRun run = run_program(GetParam(), options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
}

TEST_P(PassOutput, ABrokenPipeEndsLinuxBySigpipeAndIsIgnoredOnWindows) {
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.stdout_kind = StdoutKind::broken_pipe;
  const ProgramRun run = run_program(GetParam(), options);
  if (GetParam().windows) {
    EXPECT_EQ(run.exit_code, 0);
  } else {
    EXPECT_EQ(run.signal, SIGPIPE);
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

INSTANTIATE_TEST_SUITE_P(Programs, PassOutput, testing::ValuesIn(small_programs()), program_name);

}  // namespace
