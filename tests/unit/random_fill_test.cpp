// The random stream: one sequence whatever the variant and however it is split into fills,
// exact values k × 2^-53, and entropy taken once.
#include "driver/random_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/random_stream.h"

namespace {

// An independent statement of the stream: element t is lane t mod 8 at its step t / 8, each lane
// a plain xoshiro256+ whose value is its top 53 bits times 2^-53.
std::vector<double> reference_stream(const RandomLanes& start, std::size_t count) {
  // Lanes share no state, so the vector is filled one whole lane at a time: lane L writes
  // positions L, L + kRandomLanes, L + 2·kRandomLanes and so on before the next lane starts.
  std::vector<double> values(count);
  for (int lane = 0; lane < kRandomLanes; ++lane) {
    std::uint64_t s[4];
    for (int w = 0; w < 4; ++w) s[w] = start.word[w][lane];
    for (std::size_t t = static_cast<std::size_t>(lane); t < count; t += kRandomLanes) {
      // The value is read before the state advances; shifting right by 11 keeps 53 bits, which
      // convert to a double exactly, and ldexp scales by 2^-53 without rounding, so every value
      // lies in [0, 1).
      values[t] = std::ldexp(static_cast<double>((s[0] + s[3]) >> 11), -53);
      // s[1] << 17 is kept before s[1] is overwritten below; each xor step then reads words that
      // the steps above it have already updated, so their order matters.
      const std::uint64_t shifted = s[1] << 17;
      s[2] ^= s[0];
      s[3] ^= s[1];
      s[1] ^= s[2];
      s[0] ^= s[3];
      s[2] ^= shifted;
      // A left rotation by 45, written as two shifts whose counts add up to 64.
      s[3] = (s[3] << 45) | (s[3] >> 19);
    }
  }
  return values;
}

RandomLanes arbitrary_state() {
  RandomLanes lanes;
  // A fixed start gives every run the same state; the multiply and add wrap modulo 2^64 because
  // the arithmetic is unsigned.
  std::uint64_t x = 0x0123456789abcdefULL;
  for (auto& word : lanes.word) {
    for (std::uint64_t& v : word) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      v = x ^ (x >> 29);
    }
  }
  return lanes;
}

// The first value of a lane is (s0 + s3) >> 11: with s3 = 0 and s0 = k << 11 it is exactly k.
RandomLanes state_giving_first(const std::uint64_t (&k)[kRandomLanes]) {
  RandomLanes lanes = arbitrary_state();
  for (int lane = 0; lane < kRandomLanes; ++lane) {
    // k must stay below 2^53 so that k << 11 loses no bits; for example, k = 3 gives s0 = 6144 and
    // (6144 + 0) >> 11 = 3. Words 1 and 2 keep their arbitrary values, so only each lane's first
    // value is fixed.
    lanes.word[0][lane] = k[lane] << 11;
    lanes.word[3][lane] = 0;
  }
  return lanes;
}

bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
  // memcmp compares bit patterns, so -0.0 and 0.0 count as different and a NaN matches itself,
  // unlike with ==.
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

std::vector<std::string> runnable_variants() {
  std::vector<std::string> names;
  for (const RandomLanesVariant& v : random_lanes_variants()) {
    // Variants that need an instruction set this processor lacks are left out, so the suite
    // instantiates only those it can run.
    if (cpu_supports(v.needs)) names.emplace_back(v.name);
  }
  return names;
}

class RandomFillVariant : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_TRUE(random_fill_use_variant(GetParam().c_str())); }
  // Passing nullptr after each test keeps the variant chosen here from carrying into later tests.
  void TearDown() override { random_fill_use_variant(nullptr); }
};

TEST_P(RandomFillVariant, OneFillIsTheStreamInStorageOrder) {
  const RandomLanes start = arbitrary_state();
  random_stream_set_state(start);
  // Not a whole number of steps, so the fill ends inside one.
  std::vector<double> filled(8 * 61 + 5);
  // 8 × 61 + 5 = 493 values: 61 whole steps of every lane, then lanes 0 to 4 on their 62nd step.
  fill_random(filled.data(), filled.size());
  EXPECT_TRUE(same_bits(filled, reference_stream(start, filled.size())));
}

TEST_P(RandomFillVariant, FillsSplitAnywhereContinueTheSameStream) {
  const RandomLanes start = arbitrary_state();
  // The pieces include an empty one, single values, sizes on both sides of one step and large
  // ones, 3556 in all. The reference ignores the splits, so a value dropped or repeated at a
  // boundary shows up as a mismatch.
  const std::size_t pieces[] = {1, 3, 7, 2500, 0, 13, 8, 16, 5, 1000, 2, 1};
  std::size_t total = 0;
  for (std::size_t p : pieces) total += p;

  random_stream_set_state(start);
  std::vector<double> split(total);
  double* at = split.data();
  for (std::size_t p : pieces) {
    fill_random(at, p);
    at += p;
  }
  EXPECT_TRUE(same_bits(split, reference_stream(start, total)));
}

TEST_P(RandomFillVariant, ValuesAreExactMultiplesOfTwoToTheMinus53) {
  // The extremes of k and the edges of the 32-bit halves that a split conversion works with.
  const std::uint64_t firsts[][kRandomLanes] = {
      {0, 1, (1ULL << 53) - 1, 1ULL << 52, (1ULL << 52) - 1, (1ULL << 52) + 1, 3, 2},
      {(1ULL << 32) - 1, 1ULL << 32, (1ULL << 32) + 1, 0x1fffff00000000ULL, 0x1fffffffffffffULL - 2,
       0x155555555555555ULL >> 4, 0xaaaaaaaaaaaaaULL, 0x100000ffffffffULL},
  };
  for (const auto& k : firsts) {
    random_stream_set_state(state_giving_first(k));
    double values[kRandomLanes];
    // Exactly one step of every lane is read, so each lane gives only its first value.
    fill_random(values, kRandomLanes);
    for (int lane = 0; lane < kRandomLanes; ++lane) {
      // This is equality, not nearness: the value must be exactly k × 2^-53.
      EXPECT_EQ(values[lane], std::ldexp(static_cast<double>(k[lane]), -53)) << "k = " << k[lane];
    }
  }
}

TEST_P(RandomFillVariant, ValuesCoverTheUnitIntervalEvenly) {
  random_stream_seed(0x5eed);
  std::vector<double> values(1 << 20);
  fill_random(values.data(), values.size());
  double sum = 0.0;
  std::size_t low_bit_set = 0, top_bit_set = 0;
  for (double v : values) {
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    // Scaling back by 2^53 must give a whole number; bits 0 and 52 of it are the lowest and
    // highest of the 53 bits that are kept.
    const double k = std::ldexp(v, 53);
    ASSERT_EQ(k, std::floor(k));
    const auto bits = static_cast<std::uint64_t>(k);
    low_bit_set += bits & 1;
    top_bit_set += (bits >> 52) & 1;
    sum += v;
  }
  // 2^20 draws: the standard error of the mean is 2.8e-4, that of a bit's share 4.9e-4.
  const double n = static_cast<double>(values.size());
  // Each tolerance is about ten standard errors: 0.003 against 2.8e-4, and 0.005 against 4.9e-4.
  EXPECT_NEAR(sum / n, 0.5, 0.003);
  EXPECT_NEAR(static_cast<double>(low_bit_set) / n, 0.5, 0.005);
  EXPECT_NEAR(static_cast<double>(top_bit_set) / n, 0.5, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Runnable, RandomFillVariant, ::testing::ValuesIn(runnable_variants()),
                         [](const auto& info) { return info.param; });

TEST(RandomFill, VariantsAgreeWhenSwitchedInsideTheStream) {
  const std::vector<std::string> names = runnable_variants();
  const RandomLanes start = arbitrary_state();
  random_stream_set_state(start);
  std::vector<double> values(9 * 101);
  // Nine pieces of 101 values each, the variants taken in turn by index modulo their count. 101 is
  // not a multiple of 8, so each switch falls partway through a step.
  for (std::size_t at = 0, piece = 0; at < values.size(); at += 101, ++piece) {
    ASSERT_TRUE(random_fill_use_variant(names[piece % names.size()].c_str()));
    fill_random(values.data() + at, 101);
  }
  random_fill_use_variant(nullptr);
  EXPECT_TRUE(same_bits(values, reference_stream(start, values.size())));
}

TEST(RandomFill, EveryProcessorRunsThePortableVariant) {
  EXPECT_TRUE(random_fill_use_variant("portable"));
  EXPECT_FALSE(random_fill_use_variant("no such variant"));
  random_fill_use_variant(nullptr);
}

TEST(RandomFill, EntropyIsTakenAtTheFirstFillOnly) {
  // With the seed forgotten, the next fill must request entropy once, and the five fills after it
  // none.
  random_stream_forget_seed();
  const long long before = random_stream_entropy_requests();
  std::vector<double> values(2500);
  fill_random(values.data(), values.size());
  EXPECT_EQ(random_stream_entropy_requests(), before + 1);
  for (int i = 0; i < 5; ++i) fill_random(values.data(), values.size());
  EXPECT_EQ(random_stream_entropy_requests(), before + 1);
}

TEST(RandomFill, FreshEntropyGivesOtherValues) {
  std::vector<double> first(64), second(64);
  random_stream_forget_seed();
  fill_random(first.data(), first.size());
  random_stream_forget_seed();
  fill_random(second.data(), second.size());
  // Two separate entropy draws should differ in at least one of the 64 values, compared bit for
  // bit.
  EXPECT_FALSE(same_bits(first, second));
}

TEST(RandomFill, SeedDeterminesTheStreamAndLanesDiffer) {
  std::vector<double> first(800), again(800), other(800);
  random_stream_seed(42);
  fill_random(first.data(), first.size());
  random_stream_seed(42);
  fill_random(again.data(), again.size());
  random_stream_seed(43);
  fill_random(other.data(), other.size());
  EXPECT_TRUE(same_bits(first, again));
  EXPECT_FALSE(same_bits(first, other));
  // No two lanes run the same sequence: compare each lane's first hundred steps.
  for (int x = 0; x < kRandomLanes; ++x) {
    for (int y = x + 1; y < kRandomLanes; ++y) {
      int equal = 0;
      for (int step = 0; step < 100; ++step) {
        // Element step × kRandomLanes + x is lane x at that step, the same layout reference_stream
        // builds.
        equal += first[step * kRandomLanes + x] == first[step * kRandomLanes + y];
      }
      EXPECT_EQ(equal, 0) << "lanes " << x << " and " << y;
    }
  }
}

}  // namespace
