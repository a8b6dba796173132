// qsort_reals on every mask and selection variant the processor runs: the small cases with ties,
// signed zeros and infinities, NaN placement, strided views, random input against a stable sort,
// the heap's blocks, ordered input deep enough to need the depth guard on a small stack, and
// the allocation-failure stop.
#include "numeric/sub.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/platform/heap.h"
#include "numeric/sub_variants.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// NaNs told apart by their payloads, so that their order in the result can be checked.
double nan_with_payload(std::uint64_t payload) {
  const std::uint64_t bits = 0x7FF8000000000000ull | payload;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The expected order, as a comparator for std::stable_sort: largest number first, NaN last.
bool ranks_above(double a, double b) { return a > b || (std::isnan(b) && !std::isnan(a)); }

std::vector<double> stably_sorted(std::vector<double> values) {
  std::stable_sort(values.begin(), values.end(), ranks_above);
  return values;
}

::testing::AssertionResult same_bits(const std::vector<double>& expected,
                                     const std::vector<double>& actual) {
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::memcmp(&expected[i], &actual[i], sizeof(double)) != 0) {
      return ::testing::AssertionFailure()
             << "element " << i << ": expected " << expected[i] << ", got " << actual[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<double> random_values(std::size_t count, std::uint64_t seed, int distinct) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) {
    v = distinct > 0 ? double(generator() % distinct) : uniform(generator);
  }
  return values;
}

// Calls with two or more elements, each of which takes seven blocks, counted on a model of the
// recursion: the first element splits the rest into the greater ones and the others.
long long calls_that_take_blocks(const std::vector<double>& values) {
  if (values.size() < 2) return 0;
  std::vector<double> upper, lower;
  for (std::size_t i = 1; i < values.size(); ++i) {
    (values[i] > values[0] ? upper : lower).push_back(values[i]);
  }
  return 1 + calls_that_take_blocks(upper) + calls_that_take_blocks(lower);
}

class QsortRealsVariant : public ::testing::TestWithParam<std::string> {
 protected:
  // Sorts contiguously and checks that the heap holds the same blocks afterwards.
  std::vector<double> sort(const std::vector<double>& values) {
    std::vector<double> sorted(values.size(), -12345.0);
    const long long live = heap_live_blocks();
    EXPECT_TRUE(qsort_reals_with_variant(GetParam(), values.data(), 1,
                                         static_cast<std::int32_t>(values.size()), sorted.data(),
                                         1));
    EXPECT_EQ(heap_live_blocks(), live);
    return sorted;
  }
};

struct SortCase {
  const char* name;
  std::vector<double> data;
  std::vector<double> expected;
  long long blocks_taken;
};

const SortCase kSortCases[] = {
    {"no elements", {}, {}, 0},
    {"one element", {4.5}, {4.5}, 0},
    {"two ascending", {1.0, 2.0}, {2.0, 1.0}, 7},
    {"two descending", {2.0, 1.0}, {2.0, 1.0}, 7},
    {"ties keep their order", {1.0, 2.0, 1.0, 2.0}, {2.0, 2.0, 1.0, 1.0}, 14},
    {"positive zero first", {0.0, -0.0}, {0.0, -0.0}, 7},
    {"negative zero first", {-0.0, 0.0}, {-0.0, 0.0}, 7},
    {"zeros in input order among numbers", {0.0, -0.0, 1.0, -0.0, 0.0, -1.0},
     {1.0, 0.0, -0.0, -0.0, 0.0, -1.0}, 28},
    {"infinities are ordinary values", {-kInf, 0.0, kInf}, {kInf, 0.0, -kInf}, 14},
};

TEST_P(QsortRealsVariant, SmallCases) {
  for (const SortCase& c : kSortCases) {
    const long long taken = heap_blocks_taken();
    EXPECT_TRUE(same_bits(c.expected, sort(c.data))) << c.name;
    EXPECT_EQ(heap_blocks_taken() - taken, c.blocks_taken) << c.name;
  }
}

// NaNs rank below every number: they come last, in their input order, and every element of
// the result is written.
struct NaNCase {
  const char* name;
  std::vector<double> data;
  std::vector<double> expected;
};

const NaNCase kNaNCases[] = {
    {"NaN among numbers", {0.5, nan_with_payload(1), 2.0, -1.0}, {2.0, 0.5, -1.0, nan_with_payload(1)}},
    {"NaN pivot", {nan_with_payload(1), 3.0, nan_with_payload(2), -kInf, 3.0},
     {3.0, 3.0, -kInf, nan_with_payload(1), nan_with_payload(2)}},
    {"only NaNs", {nan_with_payload(3), nan_with_payload(1), nan_with_payload(2)},
     {nan_with_payload(3), nan_with_payload(1), nan_with_payload(2)}},
    {"NaNs around zeros", {-0.0, nan_with_payload(5), 0.0, nan_with_payload(4), kInf},
     {kInf, -0.0, 0.0, nan_with_payload(5), nan_with_payload(4)}},
};

TEST_P(QsortRealsVariant, NaNsComeLastInTheirInputOrder) {
  for (const NaNCase& c : kNaNCases) EXPECT_TRUE(same_bits(c.expected, sort(c.data))) << c.name;
  std::vector<double> many = random_values(3000, 17, 50);
  for (std::size_t i = 0; i < many.size(); i += 7) many[i] = nan_with_payload(i + 1);
  EXPECT_TRUE(same_bits(stably_sorted(many), sort(many)));
}

TEST_P(QsortRealsVariant, StridedViewsReadAndWriteOnlyTheirOwnElements) {
  const std::vector<double> values = {3.0, -0.0, 7.0, 0.0, 3.0, -2.0, 9.0};
  // The elements between the view's are NaNs: read, they would turn up in the result.
  std::vector<double> every_second(values.size() * 2, nan_with_payload(9));
  for (std::size_t i = 0; i < values.size(); ++i) every_second[2 * i] = values[i];
  std::vector<double> result(values.size() * 3, -55.0);
  ASSERT_TRUE(qsort_reals_with_variant(GetParam(), every_second.data(), 2,
                                       static_cast<std::int32_t>(values.size()), result.data(),
                                       3));
  std::vector<double> at_stride;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (i % 3 == 0) {
      at_stride.push_back(result[i]);
    } else {
      EXPECT_EQ(result[i], -55.0) << "written between the result's elements at " << i;
    }
  }
  EXPECT_TRUE(same_bits(sort(values), at_stride));
  EXPECT_TRUE(same_bits(stably_sorted(values), at_stride));
}

TEST_P(QsortRealsVariant, RandomInputMatchesAStableDescendingSort) {
  for (std::size_t n = 0; n <= 70; ++n) {
    const std::vector<double> values = random_values(n, n, 5);
    ASSERT_TRUE(same_bits(stably_sorted(values), sort(values))) << "n " << n;
  }
  for (const int distinct : {0, 20'000}) {
    const std::vector<double> values = random_values(100'000, 99 + distinct, distinct);
    EXPECT_TRUE(same_bits(stably_sorted(values), sort(values))) << "distinct " << distinct;
  }
  // Four values only: runs of equal values nest one call each, deep enough for the depth guard
  // to take over.
  const std::vector<double> few_values = random_values(5'000, 4, 4);
  EXPECT_TRUE(same_bits(stably_sorted(few_values), sort(few_values)));
}

TEST_P(QsortRealsVariant, EveryCallWithTwoOrMoreElementsTakesSevenBlocks) {
  // Ties, but few of each value: equal values nest one call each, so long runs of them would
  // reach the depth guard.
  for (const int distinct : {0, 1000}) {
    const std::vector<double> values = random_values(5'000, 7 + distinct, distinct);
    const long long taken = heap_blocks_taken();
    sort(values);
    EXPECT_EQ(heap_blocks_taken() - taken, 7 * calls_that_take_blocks(values));
  }
}

INSTANTIATE_TEST_SUITE_P(RunnableVariants, QsortRealsVariant,
                         ::testing::ValuesIn(qsort_reals_variants()),
                         [](const auto& info) { return info.param; });

// Runs qsort_reals on a thread whose stack is far too small for one nested call per element.
struct SmallStackSort {
  const std::vector<double>* data;
  std::vector<double>* sorted;

  static void* run(void* argument) {
    auto* job = static_cast<SmallStackSort*>(argument);
    qsort_reals(job->data->data(), 1, static_cast<std::int32_t>(job->data->size()),
                job->sorted->data(), 1);
    return nullptr;
  }
};

std::vector<double> sort_on_small_stack(const std::vector<double>& values) {
  std::vector<double> sorted(values.size());
  SmallStackSort job{&values, &sorted};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, SmallStackSort::run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return sorted;
}

// 10,000 elements in order would nest 10,000 calls, over a megabyte of stack; the thread has
// 256 KiB.
TEST(QsortRealsDepth, OrderedInputSortsOnASmallStack) {
  const std::size_t n = 10'000;
  std::vector<double> ascending(n), descending(n), equal(n, 0.25), zeros(n);
  for (std::size_t i = 0; i < n; ++i) {
    ascending[i] = double(i);
    descending[i] = double(n - i);
    zeros[i] = i % 3 == 0 ? -0.0 : 0.0;
  }
  std::vector<double> with_nans = descending;
  for (std::size_t i = 5; i < n; i += 1'000) with_nans[i] = nan_with_payload(i);
  for (const auto* values : {&ascending, &descending, &equal, &zeros, &with_nans}) {
    const long long live = heap_live_blocks();
    EXPECT_TRUE(same_bits(stably_sorted(*values), sort_on_small_stack(*values)));
    EXPECT_EQ(heap_live_blocks(), live);
  }
}

TEST(QsortRealsVariants, TheDeliverableTakesTheWidestVariant) {
  const std::vector<double> values = random_values(1'000, 3, 0);
  std::vector<double> ours(values.size()), widest(values.size());
  qsort_reals(values.data(), 1, 1'000, ours.data(), 1);
  ASSERT_TRUE(qsort_reals_with_variant(qsort_reals_variants().front(), values.data(), 1, 1'000,
                                       widest.data(), 1));
  EXPECT_TRUE(same_bits(widest, ours));
  EXPECT_FALSE(qsort_reals_with_variant("avx1024", values.data(), 1, 1'000, ours.data(), 1));
}

#if GTEST_HAS_DEATH_TEST
// The first call takes the work block as its first request, the upper part (through the
// selection) as its third and the lower part's sorted part as its seventh.
TEST(QsortRealsDeathTest, ABlockThatCannotBeHadEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<double> values = {1.0, 2.0};
  std::vector<double> sorted(2);
  for (const long long request : {1, 3, 7}) {
    EXPECT_EXIT(
        {
          heap_fail_request(request);
          qsort_reals(values.data(), 1, 2, sorted.data(), 1);
        },
        ::testing::ExitedWithCode(1), "Memory allocation failed")
        << "request " << request;
  }
}
#endif

}  // namespace
