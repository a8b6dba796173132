// Tests of the matrix product: every variant the processor runs against a plain triple loop.
#include "driver/kernels/product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "driver/kernels/cpu_features.h"
#include "driver/kernels/product_variants.h"
#include "driver/platform/heap.h"

namespace {

using Matrix = std::vector<double>;

Matrix random_matrix(std::int32_t n, std::uint32_t seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Matrix m(static_cast<std::size_t>(n) * n);
  for (double& x : m) x = value(engine);
  return m;
}

// Small whole numbers, so every product and every partial sum is exact in any order.
Matrix integer_matrix(std::int32_t n, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> value(-4, 4);
  Matrix m(static_cast<std::size_t>(n) * n);
  for (double& x : m) x = value(engine);
  return m;
}

Matrix naive_product(const Matrix& left, const Matrix& right, std::int32_t n) {
  Matrix result(static_cast<std::size_t>(n) * n, 0.0);
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t k = 0; k < n; ++k) {
      const double scale = right[k + j * n];
      for (std::int64_t i = 0; i < n; ++i) result[i + j * n] += left[i + k * n] * scale;
    }
  }
  return result;
}

double max_magnitude(const Matrix& m) {
  double largest = 0.0;
  for (double x : m) largest = std::fmax(largest, std::fabs(x));
  return largest;
}

Matrix nan_filled(std::int32_t n) {
  return Matrix(static_cast<std::size_t>(n) * n, std::numeric_limits<double>::quiet_NaN());
}

bool same_bits(const Matrix& x, const Matrix& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

// Runs the variant or skips the test when this processor lacks its instruction set.
#define RUN_VARIANT_OR_SKIP(index, ...)                                                   \
  do {                                                                                    \
    if (!cpu_supports(product_variant_level(index))) {                                    \
      GTEST_SKIP() << product_variant_name(index) << " needs "                            \
                   << isa_level_name(product_variant_level(index));                      \
    }                                                                                     \
    ASSERT_TRUE(matrix_product_with_variant(product_variant_name(index), __VA_ARGS__));   \
  } while (0)

const std::int32_t kSizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 40, 63, 65, 100, 520};

std::string case_name(const testing::TestParamInfo<std::tuple<int, std::int32_t>>& info) {
  return std::string(product_variant_name(std::get<0>(info.param))) + "_n" +
         std::to_string(std::get<1>(info.param));
}

class ProductBySize : public testing::TestWithParam<std::tuple<int, std::int32_t>> {};

// Random operands: every element within the rounding bound of the sum, every element written
// over the NaNs it started with, and both operands left as they were.
TEST_P(ProductBySize, MatchesTripleLoopOnRandomValues) {
  const auto [variant, n] = GetParam();
  const Matrix left = random_matrix(n, 11u + n);
  const Matrix right = random_matrix(n, 97u + n);
  const Matrix left_before = left, right_before = right;
  Matrix result = nan_filled(n);
  RUN_VARIANT_OR_SKIP(variant, left.data(), right.data(), result.data(), n);

  const Matrix expected = naive_product(left, right, n);
  const double tolerance = 4.0 * n * max_magnitude(left) * max_magnitude(right) *
                           std::numeric_limits<double>::epsilon();
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t i = 0; i < n; ++i) {
      const double got = result[i + j * n];
      ASSERT_TRUE(std::isfinite(got)) << "(" << i << ", " << j << ") not written";
      ASSERT_NEAR(got, expected[i + j * n], tolerance) << "at (" << i << ", " << j << ")";
    }
  }
  EXPECT_TRUE(same_bits(left, left_before));
  EXPECT_TRUE(same_bits(right, right_before));
}

// Whole numbers: the product is exact, so it must equal the triple loop bit for bit.
TEST_P(ProductBySize, IsExactOnSmallIntegers) {
  const auto [variant, n] = GetParam();
  const Matrix left = integer_matrix(n, 5u + n);
  const Matrix right = integer_matrix(n, 71u + n);
  Matrix result = nan_filled(n);
  RUN_VARIANT_OR_SKIP(variant, left.data(), right.data(), result.data(), n);
  EXPECT_TRUE(same_bits(result, naive_product(left, right, n)));
}

INSTANTIATE_TEST_SUITE_P(Variants, ProductBySize,
                         testing::Combine(testing::Range(0, product_variant_count()),
                                          testing::ValuesIn(kSizes)),
                         case_name);

struct BlockingCase {
  std::int32_t n;
  ProductBlocking blocking;
};

// Blocks far below the real ones, uneven against the order, so every blocking loop runs several
// times with a short last block and tiles cut at every edge of a block.
const BlockingCase kBlockingCases[] = {
    {37, {1, 1, 1}},       // one tile per block, one step of k per block
    {61, {25, 7, 13}},     // bounds that are no multiple of any tile size
    {97, {48, 16, 24}},    // several blocks in each dimension, thin last ones
    {130, {64, 40, 50}},
};

class ProductByBlocking : public testing::TestWithParam<std::tuple<int, BlockingCase>> {};

TEST_P(ProductByBlocking, IsExactWithSmallBlocks) {
  const auto [variant, c] = GetParam();
  const Matrix left = integer_matrix(c.n, 3u);
  const Matrix right = integer_matrix(c.n, 4u);
  Matrix result = nan_filled(c.n);
  RUN_VARIANT_OR_SKIP(variant, left.data(), right.data(), result.data(), c.n, &c.blocking);
  EXPECT_TRUE(same_bits(result, naive_product(left, right, c.n)));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, ProductByBlocking,
    testing::Combine(testing::Range(0, product_variant_count()), testing::ValuesIn(kBlockingCases)),
    [](const testing::TestParamInfo<std::tuple<int, BlockingCase>>& info) {
      const BlockingCase& c = std::get<1>(info.param);
      return std::string(product_variant_name(std::get<0>(info.param))) + "_n" +
             std::to_string(c.n) + "_mc" + std::to_string(c.blocking.mc) + "_kc" +
             std::to_string(c.blocking.kc) + "_nc" + std::to_string(c.blocking.nc);
    });

// The product the program calls: the variant it picks for this processor, checked at the order
// of the test-only programs, and its packing storage handed back before it returns.
TEST(MatrixProduct, ChosenVariantMatchesTripleLoopAndReleasesItsStorage) {
  const std::int32_t n = 40;
  const Matrix left = integer_matrix(n, 21u);
  const Matrix right = integer_matrix(n, 22u);
  Matrix result = nan_filled(n);
  const long long live_before = heap_live_blocks();
  const long long taken_before = heap_blocks_taken();
  matrix_product(left.data(), right.data(), result.data(), n);
  EXPECT_EQ(heap_live_blocks(), live_before);
  EXPECT_GT(heap_blocks_taken(), taken_before);
  EXPECT_TRUE(same_bits(result, naive_product(left, right, n)));
}

TEST(MatrixProduct, PicksTheFirstVariantThisProcessorRuns) {
  int first = 0;
  while (!cpu_supports(product_variant_level(first))) ++first;
  EXPECT_STREQ(product_variant_chosen(), product_variant_name(first));
  EXPECT_EQ(product_variant_level(product_variant_count() - 1), IsaLevel::portable);
}

TEST(MatrixProduct, RefusesAnUnknownVariantAndLeavesTheResultAlone) {
  const Matrix left(4, 1.0), right(4, 1.0);
  Matrix result(4, 7.0);
  EXPECT_FALSE(matrix_product_with_variant("no_such_variant", left.data(), right.data(),
                                           result.data(), 2));
  EXPECT_TRUE(same_bits(result, Matrix(4, 7.0)));
}

}  // namespace
