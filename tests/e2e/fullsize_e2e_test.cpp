// One pass of each deliverable at its real sizes: five plausible times, a total that is their
// sum, and the exit that the answer asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/e2e/pass_bytes.h"
#include "tests/e2e/run_program.h"

namespace {

// The numbers of the five test lines and of the total line, in order, read from their fields.
std::vector<double> printed_times(const std::string& pass, const BuildProfile& profile) {
  std::vector<double> values;
  const MessageCatalogue& m = profile.messages;
  for (int k = 0; k < 5; ++k) {
    const std::string label(m.test_label[k].bytes, m.test_label[k].length);
    const std::size_t at = pass.find(label);
    if (at == std::string::npos) return {};
    values.push_back(std::strtod(pass.substr(at + label.size(), 8).c_str(), nullptr));
  }
  const std::string total_label(m.total_label.bytes, m.total_label.length);
  const std::size_t at = pass.find(total_label);
  if (at == std::string::npos) return {};
  values.push_back(std::strtod(pass.substr(at + total_label.size(), 9).c_str(), nullptr));
  return values;
}

class FullSizePass : public testing::TestWithParam<ProgramUnderTest> {};

TEST_P(FullSizePass, RunsOnePassAndEndsAsAnswered) {
  const ProgramUnderTest& program = GetParam();
  RunOptions options;
  options.stdin_bytes = "n\n";
  options.timeout_seconds = 900;
  const ProgramRun run = run_program(program, options);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << escape_bytes(run.err);
  EXPECT_EQ(run.err, "");
  const std::string pass = program.windows ? run.out : run.out.substr(std::string(kClearMarker).size());
  ASSERT_EQ(pass_mismatch(pass, *program.profile), "") << escape_bytes(run.out);
  const std::vector<double> times = printed_times(pass, *program.profile);
  ASSERT_EQ(times.size(), 6u);
  double sum = 0.0;
  for (int k = 0; k < 5; ++k) {
    // Every test does seconds of work on any machine this runs on; none is skipped.
    EXPECT_GT(times[k], 0.05) << "test " << k + 1;
    EXPECT_LT(times[k], 9999.0) << "test " << k + 1;
    sum += times[k];
  }
  // The total adds the unrounded times: it differs from the sum of the printed ones by at most
  // the five roundings and its own.
  EXPECT_NEAR(times[5], sum, 0.0031);
  std::printf("%s: times %.3f %.3f %.3f %.3f %.3f, total %.3f, %zu bytes\n", program.name.c_str(),
              times[0], times[1], times[2], times[3], times[4], times[5], pass.size());
}

INSTANTIATE_TEST_SUITE_P(Deliverables, FullSizePass, testing::ValuesIn(real_programs()),
                         [](const testing::TestParamInfo<ProgramUnderTest>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
