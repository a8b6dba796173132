// The benchmark program: runs every registered suite, or the ones named on the command line.
#include "bench/bench.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
std::vector<BenchSuite>& suites() {
  static std::vector<BenchSuite> all;
  return all;
}
}  // namespace

void register_bench_suite(const BenchSuite& suite) { suites().push_back(suite); }

BenchTiming time_once(const std::function<void()>& work) {
  timespec cpu_start, cpu_end;
  // A function-local static, so the list exists on first use; suites register from namespace-scope
  // objects in other files during static initialization, whose order across files is unspecified.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_start);
  // The CPU clock is read before the wall clock starts and after it stops, so the CPU interval
  // encloses the wall interval.
  const auto wall_start = std::chrono::steady_clock::now();
  work();
  const auto wall_end = std::chrono::steady_clock::now();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_end);
  // The nanosecond difference may be negative, and adding it still gives the right total: from 2.9
  // s to 3.1 s that is 1 + (-800000000 × 1e-9) = 0.2 s.
  return BenchTiming{
      std::chrono::duration<double>(wall_end - wall_start).count(),
      static_cast<double>(cpu_end.tv_sec - cpu_start.tv_sec) +
          static_cast<double>(cpu_end.tv_nsec - cpu_start.tv_nsec) * 1e-9,
  };
}

long long peak_resident_bytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kibibytes, hence the factor 1024.
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

void print_comparison(const std::string& work, double ours_seconds, const std::string& reference,
                      double reference_seconds) {
  // A ratio above 1 means ours was slower.
  std::printf("%-52s ours %9.4f s   %-28s %9.4f s   ratio %6.3f\n", work.c_str(), ours_seconds,
              reference.c_str(), reference_seconds, ours_seconds / reference_seconds);
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
    for (const BenchSuite& s : suites()) std::printf("%-12s %s\n", s.name, s.what);
    return 0;
  }
  for (const BenchSuite& s : suites()) {
    // With no arguments every suite runs. Otherwise a suite runs when any argument equals its name
    // exactly. Suites run in registration order, a name given twice runs once, and unknown names
    // are ignored.
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], s.name) == 0;
    if (!wanted) continue;
    std::printf("== %s: %s\n", s.name, s.what);
    // The header is flushed before the suite runs, so it is printed once and first, even if the
    // suite forks a process.
    std::fflush(stdout);
    s.run();
  }
  return 0;
}
