// Suite "memory": the shift iterations, the random fills and the trigonometry sweep, each against
// the plain library operation doing the same work, measured in the same run.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "driver/platform/heap.h"
#include "driver/random_fill.h"
#include "driver/random_stream.h"
#include "driver/workloads.h"

namespace {

constexpr int kOrder = 2500;
constexpr std::size_t kElements = static_cast<std::size_t>(kOrder) * kOrder;
constexpr std::size_t kBytes = kElements * sizeof(double);

// Static like the program's own matrices, so both sides work on memory that is already mapped.
alignas(64) double a[kElements];
alignas(64) double b[kElements];

struct Spread {
  std::vector<double> seconds;
  double best() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double worst() const { return *std::max_element(seconds.begin(), seconds.end()); }
};

// Runs ours and the reference alternately, so that both see the same state of a shared machine;
// `prepare` runs untimed before every measurement. CPU time, as the benchmark itself measures.
void compare(const std::string& work, const std::string& reference, int runs,
             const std::function<void()>& prepare, const std::function<void()>& ours,
             const std::function<void()>& theirs) {
  Spread ours_times, reference_times;
  for (int run = 0; run < runs; ++run) {
    prepare();
    ours_times.seconds.push_back(time_once(ours).cpu_seconds);
    prepare();
    reference_times.seconds.push_back(time_once(theirs).cpu_seconds);
  }
  print_comparison(work, ours_times.best(), reference, reference_times.best());
  std::printf("    best of %d; ours %.4f … %.4f s, reference %.4f … %.4f s\n", runs,
              ours_times.best(), ours_times.worst(), reference_times.best(),
              reference_times.worst());
  std::fflush(stdout);
}

void fill_both_unscaled() {
  fill_random(a, kElements);
  fill_random(b, kElements);
}

// The same iterations with memcpy in place of the shift: fresh blocks, the same takes and
// releases, the same copies back.
void memcpy_iterations(int iterations) {
  for (int iter = 1; iter <= iterations; ++iter) {
    auto* block = static_cast<double*>(heap_take(kBytes));
    std::memcpy(block, a, kBytes);
    std::memcpy(a, block, kBytes);
    heap_release(block);
    block = static_cast<double*>(heap_take(kBytes));
    std::memcpy(block, b, kBytes);
    std::memcpy(b, block, kBytes);
    heap_release(block);
  }
}

void bench_shift() {
  const int iterations = 300;
  compare("300 iterations of test 3 (600 shifts, 2500x2500)", "the same with memcpy", 3,
          fill_both_unscaled, [&] { test3_memory_movement(a, b, kOrder, iterations); },
          [&] { memcpy_iterations(iterations); });
}

void bench_fill() {
  fill_random(a, kElements);  // the seeding, outside every measurement
  std::vector<std::string> variants = {""};
  for (const RandomLanesVariant& v : random_lanes_variants()) {
    if (cpu_supports(v.needs)) variants.emplace_back(v.name);
  }
  for (const std::string& name : variants) {
    random_fill_use_variant(name.empty() ? nullptr : name.c_str());
    const std::string work =
        "10 fills of a (6,250,000 values), " + (name.empty() ? "as chosen" : name);
    compare(work, "10 memsets of 50,000,000 bytes", 7, [] {},
            [] {
              for (int i = 0; i < 10; ++i) fill_random(a, kElements);
            },
            [] {
              for (int i = 0; i < 10; ++i) std::memset(a, i, kBytes);
            });
  }
  random_fill_use_variant(nullptr);
}

// The pass-start values: a in [0, 20), b in [0, 10); every measurement starts from them.
std::vector<double> a_start, b_start;

void restore_trig_inputs() {
  std::memcpy(a, a_start.data(), kBytes);
  std::memcpy(b, b_start.data(), kBytes);
}

void bare_trig_sweep() {
  for (std::size_t k = 0; k < kElements; ++k) a[k] = std::sin(a[k]);
  for (std::size_t k = 0; k < kElements; ++k) b[k] = std::tan(b[k]);
}

void bench_trig() {
  fill_random(a, kElements);
  fill_random(b, kElements);
  a_start.resize(kElements);
  b_start.resize(kElements);
  for (std::size_t k = 0; k < kElements; ++k) a_start[k] = 20.0 * a[k];
  for (std::size_t k = 0; k < kElements; ++k) b_start[k] = 10.0 * b[k];
  compare("1 sweep of test 1 (sin over a, tan over b)", "a bare loop of sin and tan", 9,
          restore_trig_inputs, [] { test1_trigonometry(a, b, kOrder, 1); }, bare_trig_sweep);
}

void run_memory_suite() {
  bench_fill();
  bench_trig();
  bench_shift();
}

BenchRegistration memory_suite({"memory",
                                "test 3's shifts vs memcpy, random fills vs memset, test 1's "
                                "sweep vs a bare loop",
                                run_memory_suite});

}  // namespace
