// The answer reader over bytes delivered in chunks, the repeat test and the failure reports.
#include "driver/answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Delivers `data` in pieces of at most `chunk` bytes, as a pipe or terminal might; counts the
// calls, and can deliver more after reporting the end to show whether the reader asks again.
struct MemorySource {
  std::string data;
  std::size_t chunk = 4096;
  std::size_t at = 0;
  int calls = 0;
};

long memory_fill(void* context, char* bytes, std::size_t count) {
  MemorySource& source = *static_cast<MemorySource*>(context);
  ++source.calls;
  const std::size_t n = std::min({count, source.chunk, source.data.size() - source.at});
  std::memcpy(bytes, source.data.data() + source.at, n);
  source.at += n;
  return static_cast<long>(n);
}

// What a later read would see: what is delivered but unused, then what was never delivered.
std::string unused(const AnswerInput& input, const MemorySource& source) {
  return std::string(input.buffer + input.next, input.end - input.next) +
         source.data.substr(source.at);
}

std::string bytes_of(const char answer[3]) { return std::string(answer, 3); }

const char* const kOutcomeNames[] = {"value",        "no_value",
                                     "end_of_input", "zero_repeat_count",
                                     "repeat_count_overflow", "invalid_string"};

}  // namespace

// Failure messages name the outcome and the input rather than dumping bytes.
void PrintTo(AnswerOutcome outcome, std::ostream* os) {
  *os << kOutcomeNames[static_cast<int>(outcome)];
}

namespace {

std::string printable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      const char* hex = "0123456789ABCDEF";
      text += "\\x";
      text += hex[c >> 4];
      text += hex[c & 15];
    }
  }
  return text;
}

const BuildProfile* const kProfiles[] = {&kProfileKelvor, &kProfileWin1251, &kProfileCp866};

std::string profile_name(const BuildProfile* profile) {
  std::string name = profile->program_name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// ---------------------------------------------------------------------------------------------
// One read of one input, the same in every build: the outcome, the 3 bytes `answer` holds
// afterwards (starting from `before`), whether the pass repeats and what the next read sees.

struct ReadCase {
  const char* name;
  std::string input;
  AnswerOutcome outcome;
  std::string answer;  // after the read
  bool repeats;        // meaningful when the read did not fail
  std::string rest;    // the bytes the next read begins with
  std::string before = "   ";
};

constexpr AnswerOutcome kValue = AnswerOutcome::value;
constexpr AnswerOutcome kNoValue = AnswerOutcome::no_value;
constexpr AnswerOutcome kEnd = AnswerOutcome::end_of_input;

const ReadCase kReadCases[] = {
    {"Letter", "y\n", kValue, "y  ", true, ""},
    {"BlanksAround", "  Y \n", kValue, "Y  ", true, ""},
    {"TabBefore", "\ty\n", kValue, "y  ", true, ""},
    {"Word", "yes\n", kValue, "yes", false, ""},
    {"SecondWordDropped", "y n\n", kValue, "y  ", true, ""},
    {"CommaThenMore", "y,n\n", kValue, "y  ", true, ""},
    {"SemicolonThenMore", "y;n\n", kValue, "y  ", true, ""},
    {"TabThenMore", "y\tn\n", kValue, "y  ", true, ""},
    {"BlankCommaBlankMore", "y , z w\n", kValue, "y  ", true, ""},
    {"SlashAfter", "y/\n", kValue, "y  ", true, ""},
    {"Apostrophes", "'y'\n", kValue, "y  ", true, ""},
    {"QuotationMarks", "\"y\"\n", kValue, "y  ", true, ""},
    {"QuotedTrailingBlank", "'y '\n", kValue, "y  ", true, ""},
    {"QuotedLeadingBlank", "' y'\n", kValue, " y ", false, ""},
    {"EmptyQuotedReplacesRepeat", "''\n", kValue, "   ", false, "", "y  "},
    {"QuotedSeparatorsKept", "'y,n'\n", kValue, "y,n", false, ""},
    {"OtherQuoteInside", "\"y'\"\n", kValue, "y' ", false, ""},
    {"DoubledQuote", "'it''s'\n", kValue, "it'", false, ""},
    {"OnlyADoubledQuote", "''''\n", kValue, "'  ", false, ""},
    {"QuotedThenComma", "'y' ,n\n", kValue, "y  ", true, ""},
    {"QuoteThenOtherByte", "'y'x\n", AnswerOutcome::invalid_string, "   ", false, "x\n"},
    {"QuoteThenOtherQuote", "'y'\"\n", AnswerOutcome::invalid_string, "   ", false, "\"\n"},
    {"QuotedOverLineEnd", "'y\n'\n", kValue, "y  ", true, ""},
    {"QuotedOverCrLf", "'y\r\n'\r\n", kValue, "y  ", true, ""},
    {"QuotedToEndOfInput", "'y", kValue, "y  ", true, ""},
    {"LoneQuoteAtEnd", "'", kValue, "   ", false, ""},
    {"QuotesInsideUnquoted", "y'x'\n", kValue, "y'x", false, ""},
    {"TrailingQuote", "y'\n", kValue, "y' ", false, ""},
    {"AsteriskInsideUnquoted", "y*\n", kValue, "y* ", false, ""},
    {"AsteriskFirst", "*y\n", kValue, "*y ", false, ""},
    {"CountThenLetter", "3*y\n", kValue, "y  ", true, ""},
    {"CountThenQuoted", "3*'y'\n", kValue, "y  ", true, ""},
    {"CountThenQuotedThenByte", "3*'y'x\n", AnswerOutcome::invalid_string, "   ", false, "x\n"},
    {"CountThenCount", "3*4*y\n", kValue, "4*y", false, ""},
    {"CountThenLineEnd", "3*\n", kNoValue, "y  ", true, "", "y  "},
    {"CountThenBlank", "3* y\n", kNoValue, "   ", false, ""},
    {"CountThenComma", "3*,\n", kNoValue, "   ", false, "\n"},
    {"LargestCount", "200000000*y\n", kValue, "y  ", true, ""},
    {"LeadingZerosCountForNothing", "0000200000000*y\n", kValue, "y  ", true, ""},
    {"ZeroCount", "0*y\n", AnswerOutcome::zero_repeat_count, "   ", false, "y\n"},
    {"ZerosCount", "000*y\n", AnswerOutcome::zero_repeat_count, "   ", false, "y\n"},
    {"ZeroCountAtEnd", "0*", AnswerOutcome::zero_repeat_count, "   ", false, ""},
    {"CountTooLarge", "200000001*y\n", AnswerOutcome::repeat_count_overflow, "   ", false, "y\n"},
    {"CountFarTooLarge", "99999999999999999999999*y\n", AnswerOutcome::repeat_count_overflow,
     "   ", false, "y\n"},
    {"CountAtEnd", "3*", kEnd, "   ", false, ""},
    {"Digits", "12\n", kValue, "12 ", false, ""},
    {"DigitsCut", "1234\n", kValue, "123", false, ""},
    {"DigitsThenLetter", "12a\n", kValue, "12a", false, ""},
    {"Cut", "yesterday\n", kValue, "yes", false, ""},
    {"TwoCyrillicLettersSplit", "\xD0\x9D\xD0\xBD\n", kValue, "\xD0\x9D\xD0", false, ""},
    {"LatinH", "H\n", kValue, "H  ", false, ""},
    {"CommaAloneFirst", ",\n", kNoValue, "   ", false, "\n"},
    {"CommaAloneKeepsRepeat", ",\n", kNoValue, "y  ", true, "\n", "y  "},
    {"SemicolonAloneKeepsRepeat", ";\n", kNoValue, "y  ", true, "\n", "y  "},
    {"SlashAloneKeepsRepeat", "/\n", kNoValue, "y  ", true, "", "y  "},
    {"BlanksThenComma", "  , y\n", kNoValue, "   ", false, ""},
    {"EmptyLinesFirst", "\n\ny\n", kValue, "y  ", true, ""},
    {"BlankLinesFirst", "  \n \t\ny\n", kValue, "y  ", true, ""},
    {"CommaAfterEmptyLinePassedOver", "\n,y\n", kValue, "y  ", true, ""},
    {"SlashAfterEmptyLinePassedOver", "\n/y\n", kValue, "y  ", true, ""},
    {"SlashBlankAfterEmptyLine", "\n/ y\n", kNoValue, "   ", false, ""},
    {"SemicolonAfterEmptyLine", "\n;y\n", kNoValue, "   ", false, ""},
    {"CommasOnEmptyLines", "\n, \n,\ny\n", kValue, "y  ", true, ""},
    {"EmptyLinesToEnd", "   \n\n", kEnd, "   ", false, ""},
    {"EmptyLineThenCommaAtEnd", "\n,", kEnd, "   ", false, ""},
    {"EmptyLineThenSlashAtEnd", "\n/", kEnd, "   ", false, ""},
    {"EmptyInput", "", kEnd, "   ", false, ""},
    {"BlanksOnly", "  \t", kEnd, "   ", false, ""},
    {"LetterAtEnd", "y", kValue, "y  ", true, ""},
    {"LetterBlankAtEnd", "y ", kValue, "y  ", true, ""},
    {"SlashAtEnd", "y/", kEnd, "   ", false, ""},
    {"BlankSlashAtEnd", "y /", kEnd, "   ", false, ""},
    {"QuotedSlashAtEnd", "'y'/", kEnd, "   ", false, ""},
    {"LoneSlashAtEnd", "/", kEnd, "   ", false, ""},
    {"ByteAfterSlashAtEnd", "y/ ", kValue, "y  ", true, ""},
    {"CommaThenSlashAtEnd", "y,/", kValue, "y  ", true, ""},
    {"CrLf", "y\r\n", kValue, "y  ", true, ""},
    {"CrLfEmptyLines", "\r\n\r\ny\r\n", kValue, "y  ", true, ""},
    {"NextLineStays", "y\nn\n", kValue, "y  ", true, "n\n"},
    {"EmptyLineAfterStays", "y\n\n", kValue, "y  ", true, "\n"},
    {"LineEndAfterCommaStays", "y,\nn\n", kValue, "y  ", true, "\nn\n"},
    {"RestOfLineDropped", "a,b,c\nn", kValue, "a  ", false, "n"},
    {"NulAndHighBytesOrdinary", std::string("\0\xFF\x80z\n", 5), kValue,
     std::string("\0\xFF\x80", 3), false, ""},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadAnswer : public testing::TestWithParam<std::tuple<ReadCase, const BuildProfile*>> {};

TEST_P(ReadAnswer, AnyChunkingGivesTheSameResult) {
  const ReadCase& c = std::get<0>(GetParam());
  const BuildProfile& profile = *std::get<1>(GetParam());
  for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    MemorySource source{c.input, chunk};
    AnswerInput input;
    answer_input_start(input, memory_fill, &source);
    char answer[3];
    std::memcpy(answer, c.before.data(), 3);
    const AnswerOutcome outcome = read_answer_value(input, answer);
    EXPECT_EQ(outcome, c.outcome);
    if (outcome == kValue || outcome == kNoValue) {
      EXPECT_EQ(bytes_of(answer), c.answer);
      EXPECT_EQ(repeat_test(answer, profile), c.repeats);
    }
    EXPECT_EQ(unused(input, source), c.rest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadAnswer,
    testing::Combine(testing::ValuesIn(kReadCases), testing::ValuesIn(kProfiles)),
    [](const testing::TestParamInfo<ReadAnswer::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             profile_name(std::get<1>(info.param));
    });

// ---------------------------------------------------------------------------------------------
// The Cyrillic letters repeat only in the build's own encoding.

struct LetterCase {
  const BuildProfile* profile;
  std::string input;
  std::string answer;
  bool repeats;
};

const LetterCase kLetterCases[] = {
    {&kProfileKelvor, "\xD0\x9D\n", "\xD0\x9D ", true},
    {&kProfileKelvor, "\xD0\xBD\n", "\xD0\xBD ", true},
    {&kProfileKelvor, "'\xD0\xBD' \n", "\xD0\xBD ", true},
    {&kProfileKelvor, "\xD0\n", "\xD0  ", false},
    {&kProfileKelvor, "\xCD\n", "\xCD  ", false},
    {&kProfileKelvor, "\xED\n", "\xED  ", false},
    {&kProfileKelvor, "\x8D\n", "\x8D  ", false},
    {&kProfileKelvor, "\xAD\n", "\xAD  ", false},
    {&kProfileWin1251, "\xCD\n", "\xCD  ", true},
    {&kProfileWin1251, "\xED\n", "\xED  ", true},
    {&kProfileWin1251, "2*\xED,\n", "\xED  ", true},
    {&kProfileWin1251, "\xCD\xED\n", "\xCD\xED ", false},
    {&kProfileWin1251, "\xD0\x9D\n", "\xD0\x9D ", false},
    {&kProfileWin1251, "\x8D\n", "\x8D  ", false},
    {&kProfileWin1251, "\xAD\n", "\xAD  ", false},
    {&kProfileCp866, "\x8D\n", "\x8D  ", true},
    {&kProfileCp866, "\xAD\n", "\xAD  ", true},
    {&kProfileCp866, "\"\xAD\"\n", "\xAD  ", true},
    {&kProfileCp866, "\xED\n", "\xED  ", false},
    {&kProfileCp866, "\xCD\n", "\xCD  ", false},
    {&kProfileCp866, "\xD0\xBD\n", "\xD0\xBD ", false},
};

void PrintTo(const LetterCase& c, std::ostream* os) {
  *os << c.profile->program_name << " " << printable(c.input);
}

class CyrillicLetter : public testing::TestWithParam<LetterCase> {};

TEST_P(CyrillicLetter, RepeatsOnlyInItsOwnEncoding) {
  const LetterCase& c = GetParam();
  MemorySource source{c.input};
  AnswerInput input;
  answer_input_start(input, memory_fill, &source);
  char answer[3] = {' ', ' ', ' '};
  ASSERT_EQ(read_answer_value(input, answer), kValue);
  EXPECT_EQ(bytes_of(answer), c.answer);
  EXPECT_EQ(repeat_test(answer, *c.profile), c.repeats) << c.profile->program_name;
}

INSTANTIATE_TEST_SUITE_P(Builds, CyrillicLetter, testing::ValuesIn(kLetterCases));

// The test on the 3 stored bytes alone: a letter, then only blanks (0x20), nothing else.
TEST(RepeatTest, OnlyALetterFollowedByBlanks) {
  for (const BuildProfile* profile : kProfiles) {
    SCOPED_TRACE(profile->program_name);
    EXPECT_TRUE(repeat_test("Y  ", *profile));
    EXPECT_TRUE(repeat_test("y  ", *profile));
    for (const char* no : {"   ", "yy ", " y ", "y\t ", "y \t", "n  ", "N  ", "Yes", "H  "}) {
      EXPECT_FALSE(repeat_test(no, *profile)) << no;
    }
    EXPECT_FALSE(repeat_test(std::string("y\0 ", 3).data(), *profile));
    EXPECT_FALSE(repeat_test(std::string("y \0", 3).data(), *profile));
  }
  EXPECT_FALSE(repeat_test("\xD0\x9D\xD0", kProfileKelvor));
  EXPECT_FALSE(repeat_test("\xD0\x9D\t", kProfileKelvor));
  EXPECT_FALSE(repeat_test("\xCD \xED", kProfileWin1251));
}

// ---------------------------------------------------------------------------------------------
// Input typed ahead is answered one line per read; what a read leaves stays for the next.

struct SequenceCase {
  const char* name;
  std::string input;
  std::vector<AnswerOutcome> outcomes;  // of the successive reads, the last one included
  std::vector<std::string> answers;     // after each read that did not fail
};

const SequenceCase kSequenceCases[] = {
    {"ThreeLines", "y\ny\nn\n", {kValue, kValue, kValue}, {"y  ", "y  ", "n  "}},
    {"TwoLinesThenEnd", "y\ny\n", {kValue, kValue, kEnd}, {"y  ", "y  "}},
    {"LetterWithoutLineEndThenEnd", "y", {kValue, kEnd}, {"y  "}},
    {"CommaCarriesTheAnswer", "y\n,\nn\n", {kValue, kNoValue, kValue}, {"y  ", "y  ", "n  "}},
    // The line end after the comma stays, so the second read passes over it as an empty line.
    {"CommaLineEndThenComma", "y,\n,\n", {kValue, kEnd}, {"y  "}},
    {"QuotedOverLinesThenNext", "'y\n'\ny\n", {kValue, kValue, kEnd}, {"y  ", "y  "}},
    {"SlashThenLineEndThenLetter", "y/\nn\n", {kValue, kValue}, {"y  ", "n  "}},
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class TypedAhead : public testing::TestWithParam<SequenceCase> {};

TEST_P(TypedAhead, OneLinePerRead) {
  const SequenceCase& c = GetParam();
  for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    MemorySource source{c.input, chunk};
    AnswerInput input;
    answer_input_start(input, memory_fill, &source);
    char answer[3] = {' ', ' ', ' '};
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
      ASSERT_EQ(read_answer_value(input, answer), c.outcomes[i]) << "read " << i + 1;
      if (i < c.answers.size()) {
        EXPECT_EQ(bytes_of(answer), c.answers[i]) << "read " << i + 1;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TypedAhead, testing::ValuesIn(kSequenceCases),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// A read asks for input only while it needs a byte: given line by line, as a terminal gives
// it, a read ends without waiting for the line after its answer.

struct LinesSource {
  std::vector<std::string> lines;
  std::size_t given = 0;
  int calls = 0;
};

long lines_fill(void* context, char* bytes, std::size_t count) {
  LinesSource& source = *static_cast<LinesSource*>(context);
  ++source.calls;
  if (source.given == source.lines.size()) return 0;
  const std::string& line = source.lines[source.given++];
  const std::size_t n = std::min(count, line.size());
  std::memcpy(bytes, line.data(), n);
  return static_cast<long>(n);
}

struct TerminalCase {
  std::vector<std::string> lines;
  int lines_needed;
  std::string answer;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
  for (const std::string& line : c.lines) *os << printable(line) << " ";
}

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, ReadWaitsForNoLineItDoesNotUse) {
  const TerminalCase& c = GetParam();
  LinesSource source{c.lines};
  source.lines.push_back("after\n");
  AnswerInput input;
  answer_input_start(input, lines_fill, &source);
  char answer[3] = {' ', ' ', ' '};
  const AnswerOutcome outcome = read_answer_value(input, answer);
  EXPECT_TRUE(outcome == kValue || outcome == kNoValue);
  EXPECT_EQ(source.calls, c.lines_needed);
  EXPECT_EQ(bytes_of(answer), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Lines, Terminal,
                         testing::Values(TerminalCase{{"y\n"}, 1, "y  "},
                                         TerminalCase{{"y,\n"}, 1, "y  "},
                                         TerminalCase{{"y/\n"}, 1, "y  "},
                                         TerminalCase{{",\n"}, 1, "   "},
                                         TerminalCase{{"3*\n"}, 1, "   "},
                                         TerminalCase{{"'y'\n"}, 1, "y  "},
                                         TerminalCase{{"\n", "  \n", "y\n"}, 3, "y  "},
                                         TerminalCase{{"\n", ",\n", "/y\n"}, 3, "y  "},
                                         TerminalCase{{"'y\n", "'\n"}, 2, "y  "},
                                         TerminalCase{{"y/", "\n"}, 2, "y  "}));

// Once the input has ended, a later read fails at once instead of waiting for more.
TEST(AnswerInputEnd, StaysEnded) {
  MemorySource source{"y"};
  AnswerInput input;
  answer_input_start(input, memory_fill, &source);
  char answer[3] = {' ', ' ', ' '};
  ASSERT_EQ(read_answer_value(input, answer), kValue);
  const int calls = source.calls;
  source.data += "y\n";  // arrives after the end was seen
  EXPECT_EQ(read_answer_value(input, answer), kEnd);
  EXPECT_EQ(source.calls, calls);
}

// ---------------------------------------------------------------------------------------------
// However long a value, line or count, the reader keeps only what it stores: bytes that are
// produced as they are asked for, far more than any buffer, pass through.

struct GeneratedSource {
  std::string lead;
  std::size_t run_length;  // bytes of `run_byte` after the lead, made as they are asked for
  char run_byte;
  std::string tail;
  std::size_t at = 0;
};

long generated_fill(void* context, char* bytes, std::size_t count) {
  GeneratedSource& s = *static_cast<GeneratedSource*>(context);
  const std::size_t total = s.lead.size() + s.run_length + s.tail.size();
  std::size_t n = 0;
  for (; n < count && s.at < total; ++n, ++s.at) {
    if (s.at < s.lead.size()) {
      bytes[n] = s.lead[s.at];
    } else if (s.at < s.lead.size() + s.run_length) {
      bytes[n] = s.run_byte;
    } else {
      bytes[n] = s.tail[s.at - s.lead.size() - s.run_length];
    }
  }
  return static_cast<long>(n);
}

struct LongCase {
  const char* name;
  std::string lead;
  char run_byte;
  std::string tail;
  AnswerOutcome outcome;
  std::string answer;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongInput : public testing::TestWithParam<LongCase> {};

TEST_P(LongInput, PassesThroughWithoutGrowing) {
  const LongCase& c = GetParam();
  GeneratedSource source{c.lead, std::size_t{8} << 20, c.run_byte, c.tail};
  AnswerInput input;
  answer_input_start(input, generated_fill, &source);
  char answer[3] = {' ', ' ', ' '};
  ASSERT_EQ(read_answer_value(input, answer), c.outcome);
  if (c.outcome != kValue) return;
  EXPECT_EQ(bytes_of(answer), c.answer);
  // The line after the long one is the next read's.
  ASSERT_EQ(read_answer_value(input, answer), kValue);
  EXPECT_EQ(bytes_of(answer), "n  ");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LongInput,
    testing::Values(LongCase{"Value", "", 'y', "\nn\n", kValue, "yyy"},
                    LongCase{"RestOfLine", "y ", 'x', "\nn\n", kValue, "y  "},
                    LongCase{"EmptyLines", "", '\n', "y\nn\n", kValue, "y  "},
                    LongCase{"QuotedOverLines", "'", '\n', "y'\nn\n", kValue, "y  "},
                    LongCase{"LeadingZerosOfACount", "", '0', "1*y\nn\n", kValue, "y  "},
                    LongCase{"HugeCount", "", '9', "*y\n", AnswerOutcome::repeat_count_overflow,
                             ""}),
    [](const testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The failure reports: the locus line with the build's read line and name, then the error line.

struct ReportCase {
  AnswerOutcome outcome;
  const BuildProfile* profile;
  const char* text;
};

const ReportCase kReportCases[] = {
    {kEnd, &kProfileKelvor,
     "At line 211 of file kelvor (unit = 5, file = 'stdin')\nRuntime error: End of file\n"},
    {kEnd, &kProfileWin1251,
     "At line 212 of file kelvor-win1251 (unit = 5, file = 'stdin')\nRuntime error: End of file\n"},
    {kEnd, &kProfileCp866,
     "At line 212 of file kelvor-cp866 (unit = 5, file = 'stdin')\nRuntime error: End of file\n"},
    {AnswerOutcome::zero_repeat_count, &kProfileKelvor,
     "At line 211 of file kelvor (unit = 5, file = 'stdin')\n"
     "Runtime error: Zero repeat count in item 1 of list input\n"},
    {AnswerOutcome::repeat_count_overflow, &kProfileCp866,
     "At line 212 of file kelvor-cp866 (unit = 5, file = 'stdin')\n"
     "Runtime error: Repeat count overflow in item 1 of list input\n"},
    {AnswerOutcome::invalid_string, &kProfileWin1251,
     "At line 212 of file kelvor-win1251 (unit = 5, file = 'stdin')\n"
     "Runtime error: Invalid string input in item 1\n"},
};

void PrintTo(const ReportCase& c, std::ostream* os) {
  PrintTo(c.outcome, os);
  *os << " " << c.profile->program_name;
}

class FailureReport : public testing::TestWithParam<ReportCase> {};

TEST_P(FailureReport, LocusAndErrorLines) {
  const ReportCase& c = GetParam();
  char text[256];
  const std::size_t length = format_answer_failure(c.outcome, *c.profile, text, sizeof text);
  EXPECT_EQ(std::string(text, length), c.text);
}

TEST_P(FailureReport, CutToTheSpaceGiven) {
  const ReportCase& c = GetParam();
  char text[16];
  EXPECT_EQ(format_answer_failure(c.outcome, *c.profile, text, sizeof text), sizeof text);
  EXPECT_EQ(std::string(text, sizeof text), std::string(c.text, sizeof text));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FailureReport, testing::ValuesIn(kReportCases));

#if GTEST_HAS_DEATH_TEST
TEST(FailureReportDeathTest, EndsWithStatusTwoAfterTheTrailer) {
  EXPECT_EXIT(report_answer_failure(AnswerOutcome::invalid_string, kProfileKelvor),
              testing::ExitedWithCode(2),
              "^At line 211 of file kelvor \\(unit = 5, file = 'stdin'\\)\n"
              "Runtime error: Invalid string input in item 1\n"
              "\nError termination\\. Backtrace:\n");
}
#endif

}  // namespace
