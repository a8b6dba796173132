// The arithmetic of the CPU-clock readings at its edges, and the live clock.
#include "driver/platform/platform.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockArithmetic, LinuxMicrosecondsAreNotCarriedBeforeConversion) {
  // 1 s 999,999 µs user plus 0 s 1 µs system: a microsecond sum of 1,000,000.
  EXPECT_EQ(cpu_reading_from_rusage(1, 999'999, 0, 1), 2.0);
  EXPECT_EQ(cpu_reading_from_rusage(0, 0, 0, 0), 0.0);
  EXPECT_EQ(cpu_reading_from_rusage(3, 250'000, 1, 500'000), 4.0 + 750'000 * 1e-6);
}

TEST(ClockArithmetic, WindowsTimesLoseTheirSubMicrosecondPartsSeparately) {
  // 1.9999999 s each: 2 s and 1,999,998 µs, so 3.999998 rather than 3.9999998.
  EXPECT_EQ(cpu_reading_from_filetimes(19'999'999, 19'999'999), 1'999'998 * 1e-6 + 2.0);
  EXPECT_EQ(cpu_reading_from_filetimes(0, 0), 0.0);
  EXPECT_EQ(cpu_reading_from_filetimes(9, 9), 0.0);
  EXPECT_EQ(cpu_reading_from_filetimes(10'000'000, 5), 1.0);
}

TEST(Clock, ReadingsGrowWithWork) {
  const double start = read_cpu_clock();
  ASSERT_GE(start, 0.0);
  volatile double sink = 0.0;
  double later = start;
  for (long i = 0; later <= start && i < 2'000'000'000L; ++i) {
    sink = sink + 1.0;
    if ((i & 0xFFFFF) == 0) later = read_cpu_clock();
  }
  EXPECT_GT(later, start);
}

TEST(Entropy, TwoGatheringsDiffer) {
  EXPECT_NE(gather_seed_entropy(), gather_seed_entropy());
}

}  // namespace
