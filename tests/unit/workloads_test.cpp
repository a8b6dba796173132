// What the timed bodies leave in the arrays, on small matrices, and the heap blocks they take.
#include "driver/workloads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/platform/heap.h"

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

}  // namespace
