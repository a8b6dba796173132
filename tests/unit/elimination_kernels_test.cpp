// The solver's vector column kernels against the scalar ones at every length and alignment.
#include "numeric/elimination_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// random_values yields only values in [-1, 1), so this value can only be a guard a kernel left
// alone.
constexpr double kGuard = -999.25;
// Arrays hold kMaxLength + 16 doubles: the largest offset 7 plus length 75 puts the trailing guard
// at index 82, inside the array.
constexpr int kMaxLength = 75;

// The fixed seed makes each failing case repeatable from the length, offset or step printed with
// it.
std::vector<double> random_values(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) v = uniform(generator);
  return values;
}

// Bytes are compared, not values, so a vector kernel must match the scalar one exactly, down to
// the sign of zero.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A variant whose instruction level the processor lacks is skipped, not failed; every variant is
// checked against the portable table.
class EliminationKernelsTest : public ::testing::TestWithParam<const EliminationKernels*> {
 protected:
  void SetUp() override {
    if (!cpu_supports(GetParam()->level)) GTEST_SKIP() << "processor lacks " << GetParam()->name;
  }
  const EliminationKernels& kernels() const { return *GetParam(); }
  const EliminationKernels& reference() const { return kEliminationPortable; }
};

// The vector sits at `offset` elements past a 64-byte boundary, between guard values that no
// kernel may touch.
TEST_P(EliminationKernelsTest, AddScaledMatchesAtEveryLengthAndAlignment) {
  // Eight doubles make 64 bytes, so with the arrays aligned to 64 the offsets cover every start
  // position within a 64-byte line.
  for (int offset = 0; offset < 8; ++offset) {
    for (int length = 0; length <= kMaxLength; ++length) {
      alignas(64) double ours[kMaxLength + 16];
      alignas(64) double theirs[kMaxLength + 16];
      // The seed changes with both length and offset, so each combination starts from different
      // contents.
      const std::vector<double> start = random_values(kMaxLength + 16, length * 8 + offset);
      const std::vector<double> x = random_values(kMaxLength, 1000 + length);
      std::copy(start.begin(), start.end(), ours);
      std::copy(start.begin(), start.end(), theirs);
      // The whole array, guards and untouched parts included, goes into the memcmp, so any write
      // outside [offset, offset + length) shows up; there is a guard before the vector only when
      // offset leaves room for one.
      ours[offset + length] = theirs[offset + length] = kGuard;
      if (offset > 0) ours[offset - 1] = theirs[offset - 1] = kGuard;
      kernels().add_scaled(ours + offset, x.data(), length, 0.7071);
      reference().add_scaled(theirs + offset, x.data(), length, 0.7071);
      ASSERT_EQ(std::memcmp(ours, theirs, sizeof ours), 0)
          << "length " << length << ", offset " << offset;
      // Checked on ours alone: equal arrays with the guard intact mean neither kernel wrote past
      // the end.
      ASSERT_EQ(ours[offset + length], kGuard);
    }
  }
}

TEST_P(EliminationKernelsTest, NegateScaledMatchesAtEveryLengthAndAlignment) {
  for (int offset = 0; offset < 8; ++offset) {
    for (int length = 0; length <= kMaxLength; ++length) {
      alignas(64) double ours[kMaxLength + 16];
      alignas(64) double theirs[kMaxLength + 16];
      const std::vector<double> start = random_values(kMaxLength + 16, 77 + length * 8 + offset);
      std::copy(start.begin(), start.end(), ours);
      std::copy(start.begin(), start.end(), theirs);
      ours[offset + length] = theirs[offset + length] = kGuard;
      kernels().negate_scaled(ours + offset, length, 1.0 / 3.0);
      reference().negate_scaled(theirs + offset, length, 1.0 / 3.0);
      ASSERT_EQ(std::memcmp(ours, theirs, sizeof ours), 0)
          << "length " << length << ", offset " << offset;
      ASSERT_EQ(ours[offset + length], kGuard);
    }
  }
}

TEST_P(EliminationKernelsTest, FindPivotTakesTheFirstLargestMagnitudeAtEveryLength) {
  for (int length = 1; length <= kMaxLength; ++length) {
    for (int seed = 0; seed < 20; ++seed) {
      // Few distinct magnitudes with both signs, so most columns have ties for the largest;
      // a guard past the end is larger than all of them.
      std::vector<double> column = random_values(length + 1, length * 100 + seed);
      // Rounding v * 3 leaves the integers -3 to 3, so magnitudes 0 to 3 tie often, testing that
      // the first largest wins.
      for (double& v : column) v = std::round(v * 3.0);
      column[length] = 1e300;
      ASSERT_EQ(kernels().find_pivot(column.data(), length),
                reference().find_pivot(column.data(), length))
          << "length " << length << ", seed " << seed;
    }
    // An all-zero column must give index 0, the first of the tied entries.
    const std::vector<double> zeros(length, 0.0);
    ASSERT_EQ(kernels().find_pivot(zeros.data(), length), 0) << "length " << length;
  }
}

TEST_P(EliminationKernelsTest, FindPivotLeavesColumnsWithANaNToTheRowOrderRule) {
  for (int length = 1; length <= kMaxLength; ++length) {
    for (int at = 0; at < length; ++at) {
      std::vector<double> column = random_values(length, length * 131 + at);
      column[at] = std::numeric_limits<double>::quiet_NaN();
      const std::int64_t found = kernels().find_pivot(column.data(), length);
      // -1 is allowed from a vector kernel for a column holding a NaN; any other answer must equal
      // the reference's.
      if (found != -1) {
        ASSERT_EQ(found, reference().find_pivot(column.data(), length))
            << "length " << length << ", NaN at " << at;
      }
    }
  }
}

// Orders up to 80 reach the vectors of 32 with every misalignment of the multipliers against
// the column.
TEST_P(EliminationKernelsTest, EliminateBlockMatchesAtEveryStepOfSmallOrders) {
  // k runs over each step from 0 to n - 2 of an order-n matrix, each from fresh random contents.
  for (int n = 2; n <= 80; ++n) {
    for (int k = 0; k < n - 1; ++k) {
      const std::vector<double> start = random_values(std::size_t(n) * n, n * 64 + k);
      std::vector<double> ours = start, theirs = start;
      kernels().eliminate_block(ours.data(), n, k);
      reference().eliminate_block(theirs.data(), n, k);
      ASSERT_TRUE(same_bits(ours, theirs)) << "n " << n << ", step " << k;
    }
  }
}

// The test names come from each table's own name field.
INSTANTIATE_TEST_SUITE_P(AllVariants, EliminationKernelsTest,
                         ::testing::Values(&kEliminationAvx512, &kEliminationAvx2,
                                           &kEliminationSse2),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
