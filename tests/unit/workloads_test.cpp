// What the timed bodies leave in the arrays, on small matrices, and the heap blocks they take.
#include "driver/workloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "driver/platform/heap.h"
#include "driver/random_fill.h"
#include "driver/random_stream.h"

namespace {

std::int64_t wrapped(std::int64_t index, std::int64_t n) {
  const std::int64_t r = index % n;
  return r < 0 ? r + n : r;
}

// A value that names its 0-based row and column.
double origin_code(std::int64_t i, std::int64_t j) { return static_cast<double>(i * 100000 + j); }

std::vector<double> coded_matrix(std::int32_t n) {
  std::vector<double> m(static_cast<std::size_t>(n) * n);
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t i = 0; i < n; ++i) m[i + j * n] = origin_code(i, j);
  }
  return m;
}

struct ShiftRun {
  std::int32_t n;
  std::int32_t iterations;
};

class MemoryMovement : public ::testing::TestWithParam<ShiftRun> {};

// After k iterations a(i, j) holds the old a((i + k) mod n, j) and b(i, j) the old
// b(i, (j - k) mod n); each iteration takes and releases two blocks.
TEST_P(MemoryMovement, EachIterationShiftsBothMatricesOnce) {
  const auto [n, iterations] = GetParam();
  std::vector<double> a = coded_matrix(n);
  std::vector<double> b = coded_matrix(n);
  const long long live = heap_live_blocks();
  const long long taken = heap_blocks_taken();
  test3_memory_movement(a.data(), b.data(), n, iterations);
  EXPECT_EQ(heap_live_blocks(), live);
  EXPECT_EQ(heap_blocks_taken(), taken + 2LL * iterations);
  std::size_t wrong = 0;
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t i = 0; i < n; ++i) {
      wrong += a[i + j * n] != origin_code(wrapped(i + iterations, n), j);
      wrong += b[i + j * n] != origin_code(i, wrapped(j - iterations, n));
    }
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, MemoryMovement,
                         ::testing::Values(ShiftRun{2500, 1}, ShiftRun{7, 1}, ShiftRun{7, 300},
                                           ShiftRun{401, 300}, ShiftRun{300, 300},
                                           ShiftRun{1, 300}));

TEST(Trigonometry, EveryIterationWorksOnTheResultOfTheOneBefore) {
  const std::int32_t n = 5;
  std::vector<double> a(n * n), b(n * n);
  for (int k = 0; k < n * n; ++k) {
    a[k] = 0.7 * k;   // 0 … 16.8, as in [0, 20)
    b[k] = 0.35 * k;  // 0 … 8.4, as in [0, 10)
  }
  const std::vector<double> a_start = a, b_start = b;
  test1_trigonometry(a.data(), b.data(), n, 100);
  for (int k = 0; k < n * n; ++k) {
    double sine = a_start[k], tangent = b_start[k];
    for (int iter = 0; iter < 100; ++iter) {
      sine = std::sin(sine);
      tangent = std::tan(tangent);
    }
    EXPECT_EQ(a[k], sine) << k;
    EXPECT_EQ(b[k], tangent) << k;
  }
}

std::vector<double> random_values(std::size_t count) {
  std::vector<double> v(count);
  fill_random(v.data(), v.size());
  return v;
}

TEST(LinearSystem, SolvesWithAFactorisationOfItsOwnAndLeavesRhsAndTheLastPivot) {
  const std::int32_t n = 60;
  random_stream_seed(2);
  std::vector<double> a = random_values(static_cast<std::size_t>(n) * n);
  const std::vector<double> a_start = a;
  const std::vector<double> rhs = random_values(n);
  const std::vector<double> rhs_start = rhs;
  std::vector<double> x(n, 0.0);
  // Whatever ipvt held before is no factorisation of a: the call must make its own.
  std::vector<std::int32_t> ipvt(n, -7);
  test2_linear_system(a.data(), rhs.data(), x.data(), ipvt.data(), n);
  EXPECT_EQ(rhs, rhs_start);
  EXPECT_EQ(ipvt[n - 1], -7);
  double worst = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    double row = 0.0;
    for (std::int32_t j = 0; j < n; ++j) row += a_start[i + j * n] * x[j];
    worst = std::max(worst, std::fabs(row - rhs[i]));
  }
  EXPECT_LT(worst, 1e-9);
}

std::vector<double> naive_product(const std::vector<double>& left, const std::vector<double>& right,
                                  std::int32_t n) {
  std::vector<double> result(left.size());
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t i = 0; i < n; ++i) {
      double sum = 0.0;
      for (std::int32_t k = 0; k < n; ++k) sum += left[i + k * n] * right[k + j * n];
      result[i + j * n] = sum;
    }
  }
  return result;
}

TEST(MatrixProducts, LeaveTheProductOfTheLastRefillWithAnUnchangedB) {
  const std::int32_t n = 37;
  const std::int32_t iterations = 10;
  const std::size_t count = static_cast<std::size_t>(n) * n;
  random_stream_seed(4);
  const std::vector<double> b = random_values(count);
  std::vector<double> b_used = b;
  std::vector<double> a(count, 0.0);
  const long long live = heap_live_blocks();
  const long long taken = heap_blocks_taken();
  test4_matrix_products(a.data(), b_used.data(), n, iterations);
  EXPECT_EQ(heap_live_blocks(), live);
  // The product may take working storage of its own besides the driver's block.
  EXPECT_GE(heap_blocks_taken(), taken + iterations);
  EXPECT_EQ(b_used, b);

  // The same stream again: b, then ten refills of a, of which the last is the left operand.
  random_stream_seed(4);
  random_values(count);
  std::vector<double> tenth;
  for (std::int32_t iter = 1; iter <= iterations; ++iter) tenth = random_values(count);
  const std::vector<double> expected = naive_product(tenth, b, n);
  for (std::size_t k = 0; k < count; ++k) {
    ASSERT_NEAR(a[k], expected[k], 1e-12 * n) << k;
  }
}

TEST(Sort, LeavesTheSameValuesInNonIncreasingOrder) {
  const std::int32_t length = 20011;
  random_stream_seed(5);
  std::vector<double> c = random_values(length);
  std::vector<double> expected = c;
  std::sort(expected.begin(), expected.end(), std::greater<double>());
  const long long live = heap_live_blocks();
  test5_sort(c.data(), length);
  EXPECT_EQ(heap_live_blocks(), live);
  EXPECT_EQ(c, expected);
}

}  // namespace
