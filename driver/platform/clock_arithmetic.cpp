// The arithmetic that turns the system's CPU-time fields into one reading in seconds.
#include "driver/platform/platform.h"

double cpu_reading_from_rusage(std::int64_t user_sec, std::int64_t user_usec,
                               std::int64_t system_sec, std::int64_t system_usec) {
  // The microsecond fields are summed on their own and never carried into the seconds; 700000 plus
  // 600000 gives 1300000, which the scale turns into 1.3 seconds added to the second sum.
  const std::int64_t usec = user_usec + system_usec;
  const std::int64_t sec = user_sec + system_sec;
  return static_cast<double>(usec) * 1e-6 + static_cast<double>(sec);
}

double cpu_reading_from_filetimes(std::uint64_t user_100ns, std::uint64_t kernel_100ns) {
  const std::uint64_t units_per_second = 10'000'000;
  // Each time is split into whole seconds and a remainder that drops its last digit: 15000007
  // units give 1 second here and 500000 microseconds below, the final 7 hundred-nanosecond units
  // lost.
  const std::int32_t sec = static_cast<std::int32_t>(user_100ns / units_per_second +
                                                     kernel_100ns / units_per_second);
  const std::int32_t usec = static_cast<std::int32_t>((user_100ns % units_per_second) / 10 +
                                                      (kernel_100ns % units_per_second) / 10);
  return static_cast<double>(usec) * 1e-6 + static_cast<double>(sec);
}
