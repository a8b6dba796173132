// The deliverable at its real sizes with nothing on standard input: one whole pass, then the
// end-of-input report and status 2. Minutes of CPU and gigabytes of memory: label "fullsize".
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pass_bytes.h"
#include "tests/e2e/run_program.h"

namespace {

TEST(AnswerFullSize, EmptyInputEndsAfterOneWholePass) {
  const ProgramUnderTest kelvor = real_programs().front();
  ASSERT_EQ(kelvor.name, "kelvor");
  RunOptions options;
  options.timeout_seconds = 900;
  const ProgramRun run = run_program(kelvor, options);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 2);
  const std::string clear = kClearMarker;
  ASSERT_EQ(run.out.size(), clear.size() + pass_length(*kelvor.profile)) << escape_bytes(run.out);
  EXPECT_EQ(run.out.compare(0, clear.size(), clear), 0);
  EXPECT_EQ(pass_mismatch(run.out.substr(clear.size()), *kelvor.profile), "");
  const std::string head =
      "At line 211 of file kelvor (unit = 5, file = 'stdin')\n"
      "Runtime error: End of file\n"
      "\n"
      "Error termination. Backtrace:\n";
  ASSERT_GT(run.err.size(), head.size()) << escape_bytes(run.err);
  EXPECT_EQ(run.err.substr(0, head.size()), head);
}

}  // namespace
