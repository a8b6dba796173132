// The masks and the masked selection of every instruction set: the four tests with NaNs and
// signed zeros, counts and order, blocks of exactly the selected size, strided views, and the
// vector kernels against the portable ones at every length.
#include "numeric/select.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "driver/platform/heap.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Every length from 0 through 140 inclusive is tried, so each test loop below runs 141 lengths.
constexpr int kMaxLength = 140;

// The same seed always gives the same row, so a vector kernel and the portable kernel can be
// compared on identical input.
std::vector<double> mixed_values(std::size_t count, std::uint64_t seed) {
  // Few distinct values, so that many equal the pivot; NaNs, infinities and both zeros mixed in.
  const double palette[] = {0.0, -0.0, 1.0, -1.0, 0.5, 2.0, kInf, -kInf, kNaN, 0.5, 1.0, 2.0};
  std::mt19937_64 generator(seed);
  std::vector<double> values(count);
  // The palette has 12 entries and 0.5, 1.0 and 2.0 appear twice each, so each of them comes out
  // twice as often as any other value.
  for (double& v : values) v = palette[generator() % (sizeof palette / sizeof palette[0])];
  return values;
}

// One extra byte set to 0xEE sits past the mask as a sentinel; it is checked after the call and
// then dropped, so the returned mask has exactly values.size() entries.
std::vector<std::uint8_t> mask_of(const SelectKernels& kernels, const std::vector<double>& values,
                                  double pivot, MaskTest test) {
  std::vector<std::uint8_t> mask(values.size() + 1, 0xEE);
  build_mask(kernels, values.data(), 1, static_cast<std::int32_t>(values.size()), pivot, test,
             mask.data());
  // EXPECT rather than ASSERT, so a write past the end is reported and the mask is still returned
  // for the caller's comparison.
  EXPECT_EQ(mask.back(), 0xEE) << "written past the mask";
  mask.pop_back();
  return mask;
}

// Copies count doubles out of the block and then releases it, so every selection passed here is
// freed exactly once; the live-block checks in the tests rely on this.
std::vector<double> take_selection(const Selection& selection) {
  std::vector<double> values(selection.block, selection.block + selection.count);
  heap_release(selection.block);
  return values;
}

// Compares raw bytes, so -0.0 differs from 0.0 and a NaN matches a NaN with the same bits, neither
// of which operator== would give.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class SelectVariant : public ::testing::TestWithParam<std::string> {
 protected:
  // Dereferences the looked-up kernels without a null check, so the suite is instantiated only
  // with names from runnable_select_variants.
  const SelectKernels& kernels() const { return *runnable_select_kernels(GetParam()); }
};

// A mask test on a row of values and the entries it must give.
struct MaskCase {
  const char* name;
  MaskTest test;
  double pivot;
  std::vector<double> values;
  std::vector<std::uint8_t> expected;
};

// Above and at-or-below on the same row are complements, NaNs included: with pivot 1.0,
// {1,0,0,0,1,0} and {0,1,1,1,0,1}.
const MaskCase kMaskCases[] = {
    {"above is strict and ordered", MaskTest::above, 1.0,
     {2.0, 1.0, 0.5, kNaN, kInf, -kInf}, {1, 0, 0, 0, 1, 0}},
    {"zeros are equal, so neither is above the other", MaskTest::above, 0.0,
     {-0.0, 0.0, 1e-300, -1e-300}, {0, 0, 1, 0}},
    {"at or below takes equals and NaNs", MaskTest::at_or_below, 1.0,
     {2.0, 1.0, 0.5, kNaN, kInf, -kInf}, {0, 1, 1, 1, 0, 1}},
    {"at or below a negative zero takes both zeros", MaskTest::at_or_below, -0.0,
     {0.0, -0.0, 1e-300}, {1, 1, 0}},
    {"numbers under a NaN pivot", MaskTest::number, kNaN, {kNaN, 1.0, -kInf, kNaN}, {0, 1, 1, 0}},
    {"NaNs under a NaN pivot", MaskTest::nan, kNaN, {kNaN, 1.0, -kInf, kNaN}, {1, 0, 0, 1}},
};

TEST_P(SelectVariant, MasksHoldOneOrZeroPerTest) {
  for (const MaskCase& c : kMaskCases) {
    EXPECT_EQ(mask_of(kernels(), c.values, c.pivot, c.test), c.expected) << c.name;
  }
}

// The seed is the length itself; ASSERT stops at the first length, test and pivot where the
// kernels disagree with the portable ones.
TEST_P(SelectVariant, MasksMatchThePortableOnesAtEveryLength) {
  for (int length = 0; length <= kMaxLength; ++length) {
    const std::vector<double> values = mixed_values(length, length);
    for (const MaskTest test :
         {MaskTest::above, MaskTest::at_or_below, MaskTest::number, MaskTest::nan}) {
      for (const double pivot : {0.5, 0.0, -kInf, kInf, kNaN}) {
        ASSERT_EQ(mask_of(kernels(), values, pivot, test),
                  mask_of(kSelectPortable, values, pivot, test))
            << "length " << length << ", test " << int(test) << ", pivot " << pivot;
      }
    }
  }
}

TEST_P(SelectVariant, SelectionKeepsTheOrderAndTakesExactlyTheSelected) {
  for (int length = 0; length <= kMaxLength; ++length) {
    // An entry is set when generator() % 4 is below density, so density 0 gives an empty mask, 4 a
    // full one, and 2 about half.
    for (int density = 0; density <= 4; ++density) {
      const std::vector<double> values = mixed_values(length, 1000 + length);
      std::mt19937_64 generator(length * 5 + density);
      // Any byte other than 0 counts as true, not only 1.
      std::vector<std::uint8_t> mask(length);
      for (std::uint8_t& entry : mask) {
        // A set entry is any byte from 1 to 255.
        entry = int(generator() % 4) < density ? std::uint8_t(1 + generator() % 255) : 0;
      }
      std::vector<double> expected;
      for (int i = 0; i < length; ++i) {
        if (mask[i] != 0) expected.push_back(values[i]);
      }
      // select_reals must take exactly one block, and take_selection must bring the count back to
      // where it started.
      const long long live = heap_live_blocks();
      const Selection selection = select_reals(kernels(), values.data(), 1, length, mask.data());
      EXPECT_EQ(heap_live_blocks(), live + 1);
      ASSERT_NE(selection.block, nullptr);
      ASSERT_TRUE(same_bits(take_selection(selection), expected))
          << "length " << length << ", density " << density;
      EXPECT_EQ(heap_live_blocks(), live);
    }
  }
}

// Even an empty selection takes a block, so it must still be released here.
TEST_P(SelectVariant, SelectionOfNothingStillHandsOverABlock) {
  const std::vector<double> values = {1.0, 2.0, 3.0};
  const std::vector<std::uint8_t> mask = {0, 0, 0};
  const long long taken = heap_blocks_taken();
  const Selection selection = select_reals(kernels(), values.data(), 1, 3, mask.data());
  EXPECT_EQ(selection.count, 0);
  EXPECT_NE(selection.block, nullptr);
  EXPECT_EQ(heap_blocks_taken(), taken + 1);
  heap_release(selection.block);
}

TEST_P(SelectVariant, StridedViewsReadOnlyTheirOwnElements) {
  // Every third element belongs to the view; the ones between are NaNs that would show up in
  // any mask or selection that read them.
  const std::vector<double> view = {3.0, -1.0, 0.5, 7.0, 0.5, -0.0};
  // spread holds 18 doubles; view[i] sits at spread[i * 3], so stride 3 with count 6 reaches
  // indices 0, 3, …, 15.
  std::vector<double> spread(view.size() * 3, kNaN);
  for (std::size_t i = 0; i < view.size(); ++i) spread[i * 3] = view[i];
  const auto count = static_cast<std::int32_t>(view.size());
  std::vector<std::uint8_t> mask(view.size());
  build_mask(kernels(), spread.data(), 3, count, 0.5, MaskTest::at_or_below, mask.data());
  // With pivot 0.5: 3.0 and 7.0 are above it, while -1.0, both 0.5s and -0.0 are at or below it.
  EXPECT_EQ(mask, (std::vector<std::uint8_t>{0, 1, 1, 0, 1, 1}));
  const Selection selection = select_reals(kernels(), spread.data(), 3, count, mask.data());
  // same_bits also checks that the selected -0.0 keeps its sign.
  EXPECT_TRUE(same_bits(take_selection(selection), {-1.0, 0.5, 0.5, -0.0}));
}

INSTANTIATE_TEST_SUITE_P(RunnableVariants, SelectVariant,
                         ::testing::ValuesIn(runnable_select_variants()),
                         [](const auto& info) { return info.param; });

// The chosen kernels must be the first runnable variant, an unknown name gives nullptr, and the
// portable variant always comes last.
TEST(SelectDispatch, TakesTheWidestRunnableVariant) {
  EXPECT_STREQ(chosen_select_kernels().name, runnable_select_variants().front().c_str());
  EXPECT_EQ(runnable_select_kernels("avx1024"), nullptr);
  EXPECT_EQ(runnable_select_variants().back(), "portable");
}

}  // namespace
