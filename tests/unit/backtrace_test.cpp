// The backtrace's entries: their format, the numbering, the support frames left out, the stop
// at main, and the report line's cut at 511 characters.
#include "driver/platform/backtrace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Sends descriptor 2 into a temporary file for the life of the fixture and reads it back.
class ErrorStream : public testing::Test {
 protected:
  // Opens the capture file before touching descriptor 2 and keeps a duplicate of the real
  // descriptor 2 in saved_ so TearDown can put it back. Each ASSERT ends SetUp at the first
  // failure, so descriptor 2 is never redirected to a file that failed to open.
  void SetUp() override {
    capture_ = std::tmpfile();
    ASSERT_NE(capture_, nullptr);
    saved_ = dup(2);
    ASSERT_GE(saved_, 0);
    // dup2 gives the new descriptor on Linux and 0 in msvcrt.dll; both mean success.
    ASSERT_GE(dup2(fileno(capture_), 2), 0);
  }
  // Descriptor 2 is restored from the duplicate before that duplicate is closed; closing it first
  // would leave no way back to the process's own error stream for later tests.
  void TearDown() override {
    dup2(saved_, 2);
    close(saved_);
    std::fclose(capture_);
  }
  // Descriptor 2 and capture_ share one open file description, and so one offset, which every
  // write through descriptor 2 advances. The stream's buffer is flushed, the offset is rewound to
  // 0, and everything is read, so each call returns the whole output since SetUp, not just the
  // newest part.
  std::string written() {
    std::string bytes;
    std::fflush(capture_);
    std::rewind(capture_);
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, capture_)) > 0) bytes.append(buffer, count);
    return bytes;
  }

 private:
  std::FILE* capture_ = nullptr;
  int saved_ = -1;
};

// A null function or file stands for an unknown one, and a line of 0 for no line.
struct EntryCase {
  unsigned long long pc;
  const char* function;
  const char* file;
  int line;
  const char* expected;
};

class BacktraceEntry : public ErrorStream, public testing::WithParamInterface<EntryCase> {};

// A fresh listing per case, so every expected entry is numbered #0; true from backtrace_list_frame
// means the listing goes on past this entry.
TEST_P(BacktraceEntry, IsWrittenInTheReportFormat) {
  const EntryCase& c = GetParam();
  BacktraceListing listing;
  EXPECT_TRUE(backtrace_list_frame(listing, c.pc, c.function, c.file, c.line));
  EXPECT_EQ(written(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BacktraceEntry,
    testing::Values(
        EntryCase{0x401a2f, "qsort_reals", "/src/numeric/qsort_reals.cpp", 57,
                  "#0  0x401a2f in qsort_reals\n\tat /src/numeric/qsort_reals.cpp:57\n"},
        EntryCase{0x7f0011223344ull, "malloc", nullptr, 0, "#0  0x7f0011223344 in malloc\n"},
        EntryCase{0x10, nullptr, nullptr, 0, "#0  0x10 in ???\n"},
        EntryCase{0x0, nullptr, nullptr, 0, "#0  0x0 in ???\n"},
        EntryCase{0xffffffffffffffffull, "asg1d", nullptr, 12,
                  "#0  0xffffffffffffffff in asg1d\n\tat ???:12\n"}));

// Traced: 0x10 and the platform heap routine at 0x30 are hidden and take no number, 0x20 has no
// name but is shown as #0, and asg1d and main_program follow as #1 and #2. main is still written
// as #3 but returns false, and the frame after it also returns false and writes nothing.
TEST_F(ErrorStream, EntriesAreNumberedWithoutTheHiddenOnesAndEndAtMain) {
  BacktraceListing listing;
  EXPECT_TRUE(backtrace_list_frame(listing, 0x10, "fatal_signal_handler", nullptr, 0));
  EXPECT_TRUE(backtrace_list_frame(listing, 0x20, nullptr, nullptr, 0));
  EXPECT_TRUE(backtrace_list_frame(listing, 0x30, "_Z9heap_takem", "/src/driver/platform/heap.cpp", 20));
  EXPECT_TRUE(backtrace_list_frame(listing, 0x40, "asg1d", "/src/numeric/asg1d.cpp", 90));
  EXPECT_TRUE(backtrace_list_frame(listing, 0x50, "main_program", "/src/driver/pass.cpp", 30));
  EXPECT_FALSE(backtrace_list_frame(listing, 0x60, "main", "/src/driver/main.cpp", 24));
  EXPECT_FALSE(backtrace_list_frame(listing, 0x70, "__libc_start_call_main", nullptr, 0));
  EXPECT_EQ(written(),
            "#0  0x20 in ???\n"
            "#1  0x40 in asg1d\n\tat /src/numeric/asg1d.cpp:90\n"
            "#2  0x50 in main_program\n\tat /src/driver/pass.cpp:30\n"
            "#3  0x60 in main\n\tat /src/driver/main.cpp:24\n");
}

// The listing's counter is shared by successive calls, giving #0 then #1.
TEST_F(ErrorStream, BareEntriesCarryTheNumberAndAddressOnly) {
  BacktraceListing listing;
  backtrace_list_bare_frame(listing, 0x140001628);
  backtrace_list_bare_frame(listing, 0x1400047bf);
  EXPECT_EQ(written(), "#0  0x140001628\n#1  0x1400047bf\n");
}

TEST_F(ErrorStream, AFailureStandsInPlaceOfTheBacktrace) {
  backtrace_write_failure("no debug info");
  EXPECT_EQ(written(), "Could not print backtrace: no debug info\n");
}

// The 600 letters fill the line to its 511 characters, so the rest and the decimal 7 added after
// them are dropped, while error_line_write still ends the line with a newline.
TEST_F(ErrorStream, ALongLineIsCutAt511Characters) {
  const std::string long_name(600, 'x');
  ErrorLine line;
  error_line_text(line, long_name.c_str());
  error_line_decimal(line, 7);
  error_line_write(line);
  EXPECT_EQ(written(), std::string(511, 'x') + "\n");
}

// The minimum 64-bit value, whose magnitude does not fit a signed 64-bit integer, still comes out
// in full, zero is written as one digit, and hex has no prefix and uses lowercase.
TEST_F(ErrorStream, NumbersAreWrittenInFull) {
  ErrorLine line;
  error_line_decimal(line, -9223372036854775807LL - 1);
  error_line_text(line, " ");
  error_line_decimal(line, 0);
  error_line_text(line, " ");
  error_line_hex(line, 0xabcdef0123456789ull);
  error_line_write(line);
  EXPECT_EQ(written(), "-9223372036854775808 0 abcdef0123456789\n");
}

struct HiddenCase {
  const char* function;
  const char* file;
  bool hidden;
};

class SupportFrame : public testing::TestWithParam<HiddenCase> {};

// The mangled error_termination name without a file is shown, while the one under driver/platform
// is hidden, so a name that only resembles a hidden routine is not enough. A frame with neither
// name nor file is shown.
TEST_P(SupportFrame, IsLeftOutByItsSourceOrName) {
  EXPECT_EQ(backtrace_frame_hidden(GetParam().function, GetParam().file), GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SupportFrame,
    testing::Values(
        HiddenCase{"_Z17error_terminationi", "/w/driver/platform/errors.cpp", true},
        HiddenCase{"fatal_signal_handler", nullptr, true},
        HiddenCase{"_Z17system_error_stopPKc", nullptr, true},
        HiddenCase{"_Z9heap_takem", nullptr, true},
        HiddenCase{"_ZN12_GLOBAL__N_113write_all_outEv", "/w/driver/console/output.cpp", true},
        HiddenCase{"gemm_kernel_avx2_8x6", "/w/driver/kernels/product_avx2.cpp", true},
        HiddenCase{"_Z11read_answerv", "/w/driver/answer.cpp", true},
        HiddenCase{"_Z16report_test_lineRK16MessageCatalogueid", "/w/driver/report.cpp", true},
        HiddenCase{"select_masked", "/w/numeric/select.cpp", true},
        HiddenCase{"qsort_reals", "/w/numeric/qsort_reals.cpp", false},
        HiddenCase{"asg1d", "/w/numeric/asg1d.cpp", false},
        HiddenCase{"main_program", "/w/driver/pass.cpp", false},
        HiddenCase{"main", "/w/driver/main.cpp", false},
        HiddenCase{"malloc", nullptr, false},
        HiddenCase{"_Z18error_terminationsv", nullptr, false},
        // Without a source (the Windows builds), the entry routines still go by name.
        HiddenCase{"_Z11read_answerPcRK12BuildProfile", nullptr, true},
        HiddenCase{"_Z21report_answer_failure13AnswerOutcomeRK12BuildProfile", nullptr, true},
        HiddenCase{"_Z14matrix_productPKdS0_Pdi", nullptr, true},
        HiddenCase{"_Z11console_putPKcm", nullptr, true},
        HiddenCase{"_Z14console_finishv", nullptr, true},
        HiddenCase{"main_program", nullptr, false},
        HiddenCase{"test5_sort", nullptr, false},
        HiddenCase{nullptr, nullptr, false}));

}  // namespace
