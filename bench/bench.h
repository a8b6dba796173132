// Shared pieces of the benchmark program: suites register themselves and are run by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct BenchSuite {
  const char* name;
  const char* what;          // one line: what the suite measures against what
  void (*run)();
};

// Adds a suite to the program's list; use through a namespace-scope BenchRegistration.
void register_bench_suite(const BenchSuite& suite);

struct BenchRegistration {
  explicit BenchRegistration(const BenchSuite& suite) { register_bench_suite(suite); }
};

// Seconds of wall-clock time and of process CPU time for one call of `work`.
struct BenchTiming {
  double wall_seconds;
  double cpu_seconds;
};
BenchTiming time_once(const std::function<void()>& work);

// Peak resident memory of the process so far, in bytes.
long long peak_resident_bytes();

// Prints one result line: the work, our time, the reference's time and their ratio.
void print_comparison(const std::string& work, double ours_seconds, const std::string& reference,
                      double reference_seconds);
