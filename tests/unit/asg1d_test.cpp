// asg1d on every kernel variant the processor runs: the short paths, the pivot rule with its
// ties and NaNs, the moved multipliers, the solve-only calls, and bit-for-bit agreement with a
// plain scalar elimination written out here step by step.
#include "numeric/sub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/sub_variants.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The elimination in its plainest form, 1-based as it is usually written down: the bits every
// variant must reproduce.
void reference_asg1d(std::vector<double>& mat, const std::vector<double>& rhs,
                     std::vector<double>& x, std::vector<std::int32_t>& ipvt, std::int64_t n) {
  auto a = [&](std::int64_t i, std::int64_t j) -> double& { return mat[(i - 1) + (j - 1) * n]; };
  for (std::int64_t k = 1; k <= n - 1; ++k) {
    double m = 0.0;
    std::int64_t p = k;
    for (std::int64_t i = k; i <= n; ++i) {
      const double t = std::fabs(a(i, k));
      if (!(m >= t)) {
        m = t;
        p = i;
      }
    }
    for (std::int64_t j = 1; j <= n; ++j) std::swap(a(k, j), a(p, j));
    ipvt[k - 1] = static_cast<std::int32_t>(p);
    const double d = 1.0 / a(k, k);
    for (std::int64_t i = k + 1; i <= n; ++i) a(i, k) = -(a(i, k) * d);
    for (std::int64_t j = k + 1; j <= n; ++j) {
      for (std::int64_t i = k + 1; i <= n; ++i) a(i, j) = a(i, k) * a(k, j) + a(i, j);
    }
  }
  for (std::int64_t i = 1; i <= n; ++i) x[i - 1] = rhs[i - 1];
  for (std::int64_t i = 1; i <= n - 1; ++i) std::swap(x[i - 1], x[ipvt[i - 1] - 1]);
  for (std::int64_t k = 1; k <= n - 1; ++k) {
    for (std::int64_t i = k + 1; i <= n; ++i) x[i - 1] = a(i, k) * x[k - 1] + x[i - 1];
  }
  x[n - 1] = x[n - 1] / a(n, n);
  for (std::int64_t r = n - 1; r >= 1; --r) {
    double s = 0.0;
    for (std::int64_t j = r + 1; j <= n; ++j) s = x[j - 1] * a(r, j) + s;
    x[r - 1] = (x[r - 1] - s) / a(r, r);
  }
}

// The same bits, or NaN on both sides: which NaN an operation returns is the processor's
// business, not part of the result.
bool same_value(double expected, double actual) {
  if (std::isnan(expected)) return std::isnan(actual);
  return std::memcmp(&expected, &actual, sizeof expected) == 0;
}

::testing::AssertionResult same_values(const std::vector<double>& expected,
                                       const std::vector<double>& actual) {
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!same_value(expected[i], actual[i])) {
      return ::testing::AssertionFailure()
             << "element " << i << ": expected " << expected[i] << ", got " << actual[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<double> random_values(std::int64_t count, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> values(static_cast<std::size_t>(count));
  for (double& v : values) v = uniform(generator);
  return values;
}

constexpr std::int32_t kUntouchedPivot = -77;
constexpr double kUntouchedValue = -1234.5;

// One system and what a call leaves; the pivot vector starts with a value no call writes.
struct System {
  std::vector<double> mat, rhs, x;
  std::vector<std::int32_t> ipvt;

  System(std::vector<double> matrix, std::vector<double> right_side)
      : mat(std::move(matrix)), rhs(std::move(right_side)), x(rhs.size(), kUntouchedValue),
        ipvt(rhs.size(), kUntouchedPivot) {}
};

class Asg1dVariant : public ::testing::TestWithParam<std::string> {
 protected:
  void call(System& run, std::int32_t n, std::int32_t key) {
    ASSERT_TRUE(asg1d_with_variant(GetParam(), run.mat.data(), run.rhs.data(), run.x.data(),
                                   run.ipvt.data(), n, key));
  }

  // Factorises and solves with this variant and with the reference, and expects the same bits
  // in the factors, the exchanges and the solution.
  void expect_reference_bits(const std::vector<double>& matrix, const std::vector<double>& rhs) {
    const auto n = static_cast<std::int32_t>(rhs.size());
    System ours(matrix, rhs);
    call(ours, n, 1);
    System reference(matrix, rhs);
    reference_asg1d(reference.mat, reference.rhs, reference.x, reference.ipvt, n);
    EXPECT_TRUE(same_values(reference.mat, ours.mat)) << "factors, n = " << n;
    EXPECT_TRUE(same_values(reference.x, ours.x)) << "solution, n = " << n;
    EXPECT_EQ(reference.ipvt, ours.ipvt) << "exchanges, n = " << n;
  }
};

TEST_P(Asg1dVariant, OrdersBelowOneReadAndWriteNothing) {
  for (const std::int32_t n : {0, -1, -2147483647 - 1}) {
    System run({5.0, 6.0}, {7.0, 8.0});
    call(run, n, 1);
    EXPECT_EQ(run.mat, (std::vector<double>{5.0, 6.0}));
    EXPECT_EQ(run.x, (std::vector<double>{kUntouchedValue, kUntouchedValue}));
    EXPECT_EQ(run.ipvt, (std::vector<std::int32_t>{kUntouchedPivot, kUntouchedPivot}));
  }
}

TEST_P(Asg1dVariant, OrderOneDividesWhateverTheKey) {
  for (const std::int32_t key : {1, 0, 2, -1}) {
    System run({4.0}, {3.0});
    call(run, 1, key);
    EXPECT_EQ(run.x[0], 3.0 / 4.0) << "key " << key;
    EXPECT_EQ(run.mat[0], 4.0);
    EXPECT_EQ(run.ipvt[0], kUntouchedPivot);
  }
}

TEST_P(Asg1dVariant, LargerSecondRowIsExchangedOverBothColumns) {
  // Column-major: mat = [1 2; 3 4].
  System run({1.0, 3.0, 2.0, 4.0}, {5.0, 6.0});
  call(run, 2, 1);
  EXPECT_EQ(run.ipvt[0], 2);
  EXPECT_EQ(run.ipvt[1], kUntouchedPivot);
  const double d = 1.0 / 3.0;
  const double multiplier = -(1.0 * d);
  EXPECT_EQ(run.mat, (std::vector<double>{3.0, multiplier, 4.0, multiplier * 4.0 + 2.0}));
  // 3·x1 + 4·x2 = 6 and x1 + 2·x2 = 5: x = (-4, 4.5) up to rounding.
  EXPECT_NEAR(run.x[0], -4.0, 1e-14);
  EXPECT_NEAR(run.x[1], 4.5, 1e-14);
}

TEST_P(Asg1dVariant, EqualMagnitudesKeepTheEarlierRow) {
  // Column 1 is (-3, 3, 1): row 2 does not beat row 1's magnitude.
  System run({-3.0, 3.0, 1.0, 1.0, 2.0, 0.5, 2.0, 1.0, 4.0}, {1.0, 2.0, 3.0});
  call(run, 3, 1);
  EXPECT_EQ(run.ipvt[0], 1);
  EXPECT_EQ(run.mat[0], -3.0);
  EXPECT_EQ(run.ipvt[2], kUntouchedPivot);
}

TEST_P(Asg1dVariant, LaterExchangeMovesTheEarlierMultipliers) {
  // Step 1 keeps row 1 (magnitude 4); after it, column 2 is largest in row 3, so step 2
  // exchanges rows 2 and 3 together with their multipliers in column 1.
  const std::vector<double> matrix = {4.0, 2.0, 1.0, 2.0, 1.0, 3.0, 1.0, 5.0, 2.0};
  const std::vector<double> rhs = {1.0, 2.0, 3.0};
  System run(matrix, rhs);
  call(run, 3, 1);
  EXPECT_EQ(run.ipvt[0], 1);
  EXPECT_EQ(run.ipvt[1], 3);
  EXPECT_EQ(run.mat[1], -(1.0 * (1.0 / 4.0)));  // row 3's multiplier, now in row 2
  EXPECT_EQ(run.mat[2], -(2.0 * (1.0 / 4.0)));  // row 2's multiplier, now in row 3
  for (int i = 0; i < 3; ++i) {
    double lhs = 0.0;
    for (int j = 0; j < 3; ++j) lhs += matrix[i + 3 * j] * run.x[j];
    EXPECT_NEAR(lhs, rhs[i], 1e-14) << "row " << i + 1;
  }
  expect_reference_bits(matrix, rhs);
}

TEST_P(Asg1dVariant, ZeroFirstColumnGivesNaNsAndReturns) {
  System run({0.0, 0.0, 1.0, 2.0}, {1.0, 1.0});
  call(run, 2, 1);
  EXPECT_EQ(run.ipvt[0], 1);
  EXPECT_TRUE(std::isnan(run.mat[1]));
  EXPECT_TRUE(std::isnan(run.mat[3]));
  EXPECT_TRUE(std::isnan(run.x[0]));
  EXPECT_TRUE(std::isnan(run.x[1]));
}

TEST_P(Asg1dVariant, AllNaNTrailingBlockMakesEveryLaterStepPickTheLastRow) {
  // A zero first column turns rows 2 … 6 of columns 2 … 6 into NaN.
  const std::int32_t n = 6;
  std::vector<double> matrix = random_values(n * n, 3);
  for (int i = 0; i < n; ++i) matrix[i] = 0.0;
  System run(matrix, random_values(n, 4));
  call(run, n, 1);
  EXPECT_EQ(run.ipvt[0], 1);
  for (int k = 2; k <= n - 1; ++k) EXPECT_EQ(run.ipvt[k - 1], n) << "step " << k;
  EXPECT_EQ(run.ipvt[n - 1], kUntouchedPivot);
  expect_reference_bits(matrix, run.rhs);
}

// A first column with NaNs and the pivot row that the rule in row order picks in it.
struct NaNColumnCase {
  const char* name;
  std::vector<double> column;
  std::int32_t pivot_row;
};

const NaNColumnCase kNaNColumnCases[] = {
    {"row after the NaN beats a larger earlier row", {4.0, kNaN, 0.1, 0.05}, 3},
    {"magnitude after the NaN is the bar for the rest", {kNaN, 5.0, 0.1, 3.0}, 2},
    {"larger row later beats the row after the NaN", {kNaN, 5.0, 0.1, 7.0}, 4},
    {"NaN in the last row makes it the pivot", {1.0, 2.0, kNaN}, 3},
    {"last of two NaNs counts", {kNaN, 9.0, kNaN, 0.5, 0.25}, 4},
    {"NaN past the first vectors", {1, 2, 3, 9, 4, 5, 6, 7, 8, 1, 2, kNaN, 0.5, 0.75, 0.25, 0.1, 0.2, 0.3}, 14},
    {"NaN in a column's tail", {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, kNaN}, 19},
};

TEST_P(Asg1dVariant, NaNInTheSearchedColumnMovesTheChoice) {
  for (const NaNColumnCase& c : kNaNColumnCases) {
    const auto n = static_cast<std::int32_t>(c.column.size());
    std::vector<double> matrix = random_values(std::int64_t{n} * n, 5);
    std::copy(c.column.begin(), c.column.end(), matrix.begin());
    System run(matrix, random_values(n, 6));
    call(run, n, 1);
    EXPECT_EQ(run.ipvt[0], c.pivot_row) << c.name;
    expect_reference_bits(matrix, run.rhs);
  }
}

TEST_P(Asg1dVariant, MatchesTheScalarEliminationBitForBit) {
  // Sizes around every vector width and unroll, so that heads and tails of all kinds occur.
  for (const std::int32_t n : {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 65, 100, 129}) {
    expect_reference_bits(random_values(std::int64_t{n} * n, 100 + n), random_values(n, 200 + n));
  }
}

TEST_P(Asg1dVariant, TiedMagnitudesPickTheEarliestRowAsTheScalarRuleDoes) {
  // Magnitudes from a handful of values with both signs: ties in every column and every step.
  const std::int32_t n = 41;
  std::vector<double> matrix = random_values(std::int64_t{n} * n, 7);
  for (double& v : matrix) v = std::floor(v * 6.0) - 2.5;
  expect_reference_bits(matrix, random_values(n, 8));
}

TEST_P(Asg1dVariant, RandomSystemOfAFewHundredIsSolvedToASmallResidual) {
  const std::int32_t n = 300;
  const std::vector<double> matrix = random_values(std::int64_t{n} * n, 9);
  const std::vector<double> rhs = random_values(n, 10);
  System run(matrix, rhs);
  call(run, n, 1);
  double worst = 0.0, norm_a = 0.0, norm_x = 0.0;
  for (int i = 0; i < n; ++i) {
    double lhs = 0.0, row_sum = 0.0;
    for (int j = 0; j < n; ++j) {
      lhs += matrix[i + std::int64_t{n} * j] * run.x[j];
      row_sum += std::fabs(matrix[i + std::int64_t{n} * j]);
    }
    worst = std::max(worst, std::fabs(lhs - rhs[i]));
    norm_a = std::max(norm_a, row_sum);
    norm_x = std::max(norm_x, std::fabs(run.x[i]));
  }
  EXPECT_LT(worst / (norm_a * norm_x), 1e-14);
}

TEST_P(Asg1dVariant, SolveOnlyCallsRepeatTheFactorisingCallsSolution) {
  const std::int32_t n = 37;
  System run(random_values(std::int64_t{n} * n, 11), random_values(n, 12));
  call(run, n, 1);
  const std::vector<double> factors = run.mat;
  const std::vector<double> solution = run.x;
  const std::vector<std::int32_t> exchanges = run.ipvt;
  for (const std::int32_t key : {0, 2, -1}) {
    // What x holds on entry plays no part.
    std::fill(run.x.begin(), run.x.end(), kNaN);
    call(run, n, key);
    EXPECT_TRUE(same_values(solution, run.x)) << "key " << key;
    EXPECT_EQ(run.mat, factors) << "key " << key;
    EXPECT_EQ(run.ipvt, exchanges) << "key " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(RunnableVariants, Asg1dVariant, ::testing::ValuesIn(asg1d_variants()),
                         [](const auto& info) { return info.param; });

TEST(Asg1d, TakesTheWidestVariantTheProcessorRuns) {
  const std::int32_t n = 23;
  const std::vector<double> matrix = random_values(std::int64_t{n} * n, 13);
  const std::vector<double> rhs = random_values(n, 14);
  System ours(matrix, rhs);
  asg1d(ours.mat.data(), ours.rhs.data(), ours.x.data(), ours.ipvt.data(), n, 1);
  System widest(matrix, rhs);
  ASSERT_TRUE(asg1d_with_variant(asg1d_variants().front(), widest.mat.data(), widest.rhs.data(),
                                 widest.x.data(), widest.ipvt.data(), n, 1));
  EXPECT_TRUE(same_values(widest.mat, ours.mat));
  EXPECT_TRUE(same_values(widest.x, ours.x));
}

TEST(Asg1d, UnknownVariantTouchesNothing) {
  System run({2.0, 1.0, 1.0, 3.0}, {1.0, 2.0});
  EXPECT_FALSE(asg1d_with_variant("avx1024", run.mat.data(), run.rhs.data(), run.x.data(),
                                  run.ipvt.data(), 2, 1));
  EXPECT_EQ(run.x[0], kUntouchedValue);
  EXPECT_EQ(run.ipvt[0], kUntouchedPivot);
}

}  // namespace
