// The circular shift against the element-by-element rule, for both indices and any shift.
#include "driver/kernels/shift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

struct ShiftCase {
  std::int32_t n;
  std::int32_t shift;
  std::int32_t dim;
};

std::int64_t wrapped(std::int64_t index, std::int64_t n) {
  const std::int64_t r = index % n;
  return r < 0 ? r + n : r;
}

// result(i, j) = source(i', j) or source(i, j') with 0-based i' = (i + shift) mod n, likewise j'.
std::vector<double> expected_shift(const std::vector<double>& source, const ShiftCase& c) {
  std::vector<double> result(source.size());
  for (std::int64_t j = 0; j < c.n; ++j) {
    for (std::int64_t i = 0; i < c.n; ++i) {
      const std::int64_t from_i = c.dim == 1 ? wrapped(i + c.shift, c.n) : i;
      const std::int64_t from_j = c.dim == 2 ? wrapped(j + c.shift, c.n) : j;
      result[i + j * c.n] = source[from_i + from_j * c.n];
    }
  }
  return result;
}

// Each value names its place, so any misplaced value shows where it came from.
std::vector<double> numbered_matrix(std::int32_t n) {
  std::vector<double> m(static_cast<std::size_t>(n) * n);
  for (std::size_t k = 0; k < m.size(); ++k) m[k] = static_cast<double>(k) + 0.25;
  return m;
}

class CircularShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(CircularShift, MatchesTheRuleAndLeavesTheSourceAlone) {
  const ShiftCase c = GetParam();
  const std::vector<double> original = numbered_matrix(c.n);
  std::vector<double> source = original;
  // NaN everywhere first: an element the shift fails to write cannot pass for a right one.
  std::vector<double> result(source.size(), std::numeric_limits<double>::quiet_NaN());
  circular_shift(source.data(), result.data(), c.n, c.shift, c.dim);
  const std::vector<double> expected = expected_shift(original, c);
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < result.size(); ++k) wrong += !(result[k] == expected[k]);
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(source, original);
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::vector<ShiftCase> shift_cases() {
  std::vector<ShiftCase> cases;
  for (std::int32_t dim : {1, 2}) {
    for (std::int32_t n : {1, 2, 7, 13}) {
      for (std::int32_t shift : {1, -1, n - 1, -(n - 1), 0, n, -n, n / 2, n / 2 + 1, 1000003,
                                 -1000003, kMin, kMax}) {
        bool seen = false;
        for (const ShiftCase& c : cases) seen = seen || (c.n == n && c.shift == shift && c.dim == dim);
        if (!seen) cases.push_back({n, shift, dim});
      }
    }
  }
  // The two shifts of the benchmark at its own order.
  cases.push_back({2500, 1, 1});
  cases.push_back({2500, -1, 2});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, CircularShift, ::testing::ValuesIn(shift_cases()),
                         [](const auto& info) {
                           const ShiftCase& c = info.param;
                           return "n" + std::to_string(c.n) + "_dim" + std::to_string(c.dim) +
                                  "_shift" + (c.shift < 0 ? "m" : "") +
                                  std::to_string(c.shift < 0 ? -static_cast<std::int64_t>(c.shift)
                                                             : c.shift);
                         });

TEST(CircularShift, MinusOneAlongColumnsIsTheSameBlockAs2499) {
  const std::int32_t n = 2500;
  const std::vector<double> source = numbered_matrix(n);
  std::vector<double> minus_one(source.size()), plus_2499(source.size());
  circular_shift(source.data(), minus_one.data(), n, -1, 2);
  circular_shift(source.data(), plus_2499.data(), n, 2499, 2);
  EXPECT_EQ(minus_one, plus_2499);
  // The last column becomes the first; every other column moves one to the right.
  EXPECT_EQ(minus_one[7], source[7 + 2499 * n]);
  EXPECT_EQ(minus_one[7 + 1 * n], source[7]);
}

TEST(CircularShift, OrderZeroTouchesNothing) {
  double source = 1.0, result = 2.0;
  circular_shift(&source, &result, 0, 1, 1);
  circular_shift(&source, &result, -3, 1, 2);
  EXPECT_EQ(result, 2.0);
}

}  // namespace
