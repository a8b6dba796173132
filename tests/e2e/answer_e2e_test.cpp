// The answer to the repeat prompt, as the programs see it on their standard input: how many
// passes run, the exit status and the report on the error stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pass_bytes.h"
#include "tests/e2e/run_program.h"

namespace {

std::string program_name(const testing::TestParamInfo<ProgramUnderTest>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

class Answer : public testing::TestWithParam<ProgramUnderTest> {
 protected:
  const BuildProfile& profile() const { return *GetParam().profile; }

  ProgramRun run_with(const std::string& stdin_bytes, bool from_file = false) const {
    RunOptions options;
    options.stdin_bytes = stdin_bytes;
    options.stdin_from_file = from_file;
    const ProgramRun run = run_program(GetParam(), options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    return run;
  }

  // Standard output holds exactly `passes` whole passes, each after its screen clearing (the
  // fake clear's marker on Linux; Wine's cls writes nothing to a pipe).
  void expect_passes(const ProgramRun& run, int passes) const {
    const std::string clear = GetParam().windows ? "" : kClearMarker;
    const std::size_t one = clear.size() + pass_length(profile());
    ASSERT_EQ(run.out.size(), one * passes) << escape_bytes(run.out);
    for (int k = 0; k < passes; ++k) {
      const std::string pass = run.out.substr(k * one, one);
      ASSERT_EQ(pass.compare(0, clear.size(), clear), 0) << "pass " << k + 1;
      EXPECT_EQ(pass_mismatch(pass.substr(clear.size()), profile()), "") << "pass " << k + 1;
    }
  }

  // The error stream: the locus line, the error line, then the backtrace trailer, whose
  // entries follow.
  void expect_report(const ProgramRun& run, const std::string& error_text) const {
    EXPECT_EQ(run.exit_code, 2);
    const std::string head = "At line " + std::to_string(profile().answer_read_line) +
                             " of file " + profile().program_name +
                             " (unit = 5, file = 'stdin')\n" + "Runtime error: " + error_text +
                             "\n" + "\n" + "Error termination. Backtrace:\n";
    ASSERT_GT(run.err.size(), head.size()) << escape_bytes(run.err);
    EXPECT_EQ(run.err.substr(0, head.size()), head) << escape_bytes(run.err);
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "the error stream's lines end with LF";
  }

  void expect_normal_end(const ProgramRun& run) const {
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
  }

  std::string letter(int i) const {
    return std::string(profile().repeat_letters[i].bytes, profile().repeat_letters[i].length);
  }
};

TEST_P(Answer, TypedAheadOneLinePerPass) {
  const ProgramRun run = run_with("y\ny\nn\n");
  expect_passes(run, 3);
  expect_normal_end(run);
}

TEST_P(Answer, InputEndingAfterTwoRepeatsEndsTheThirdPass) {
  const ProgramRun run = run_with("y\ny\n");
  expect_passes(run, 3);
  expect_report(run, "End of file");
}

TEST_P(Answer, EmptyInputEndsTheFirstPass) {
  const ProgramRun run = run_with("");
  expect_passes(run, 1);
  expect_report(run, "End of file");
}

TEST_P(Answer, EmptyFileEndsTheFirstPass) {
  const ProgramRun run = run_with("", true);
  expect_passes(run, 1);
  expect_report(run, "End of file");
}

TEST_P(Answer, EmptyLinesAreNoAnswer) {
  const ProgramRun run = run_with("\n  \n\ty\n\n\nn\n");
  expect_passes(run, 2);
  expect_normal_end(run);
}

TEST_P(Answer, AnswerWithoutLineEndRepeatsThenInputEnds) {
  const ProgramRun run = run_with("y");
  expect_passes(run, 2);
  expect_report(run, "End of file");
}

TEST_P(Answer, SlashAsTheLastByteIsEndOfInput) {
  const ProgramRun run = run_with("y/");
  expect_passes(run, 1);
  expect_report(run, "End of file");
}

TEST_P(Answer, CrLfLinesAsLfLines) {
  const ProgramRun run = run_with("y\r\n'y'\r\nn\r\n");
  expect_passes(run, 3);
  expect_normal_end(run);
}

TEST_P(Answer, NoValueKeepsTheAnswerInForce) {
  // The first comma leaves the three blanks, which end the run.
  const ProgramRun first = run_with(",\ny\n");
  expect_passes(first, 1);
  expect_normal_end(first);
  const ProgramRun later = run_with("y\n;\n/\nn\n");
  expect_passes(later, 4);
  expect_normal_end(later);
}

TEST_P(Answer, AnyOtherValueEnds) {
  for (const char* input : {"yes\n", "n\n", "H\n", "' y'\n", "yy\n", "''\n"}) {
    SCOPED_TRACE(escape_bytes(input));
    const ProgramRun run = run_with(input);
    expect_passes(run, 1);
    expect_normal_end(run);
  }
}

TEST_P(Answer, CyrillicLettersInTheBuildsEncodingRepeat) {
  const ProgramRun run = run_with(letter(2) + "\n" + letter(3) + "\n" + "n\n");
  expect_passes(run, 3);
  expect_normal_end(run);
}

TEST_P(Answer, CyrillicLettersInAnotherEncodingEnd) {
  // Small en in UTF-8, code page 1251 and code page 866; only the build's own repeats.
  for (const std::string other : {"\xD0\xBD", "\xED", "\xAD"}) {
    if (other == letter(3)) continue;
    SCOPED_TRACE(escape_bytes(other));
    const ProgramRun run = run_with(other + "\n");
    expect_passes(run, 1);
    expect_normal_end(run);
  }
}

struct MalformedCase {
  const char* input;
  const char* error_text;
};

TEST_P(Answer, MalformedAnswersEndWithTheirReport) {
  const MalformedCase cases[] = {
      {"0*y\n", "Zero repeat count in item 1 of list input"},
      {"200000001*y\n", "Repeat count overflow in item 1 of list input"},
      {"'y'x\n", "Invalid string input in item 1"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.input);
    const ProgramRun run = run_with(c.input);
    expect_passes(run, 1);
    expect_report(run, c.error_text);
  }
  // The largest count is accepted.
  const ProgramRun run = run_with("200000000*y\nn\n");
  expect_passes(run, 2);
  expect_normal_end(run);
}

TEST_P(Answer, LongValuesAndLinesArePassedOver) {
  // A quoted y running over a mebibyte of line ends, a y with a mebibyte of blanks and more
  // after it, then a value of a mebibyte that begins with n.
  const std::string mebibyte(1 << 20, '\n');
  const ProgramRun run = run_with("'y" + mebibyte + "'\n" + "y" + std::string(1 << 20, ' ') +
                                  "more\n" + "n" + std::string(1 << 20, 'x') + "\n");
  expect_passes(run, 3);
  expect_normal_end(run);
}

INSTANTIATE_TEST_SUITE_P(Programs, Answer, testing::ValuesIn(small_programs()), program_name);

}  // namespace
