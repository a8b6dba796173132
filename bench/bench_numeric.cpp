// Benchmarks of the module sub per variant: asg1d against a streaming bound, qsort_reals against
// std::sort. Each sort runs in a child process of its own, so that its peak resident memory is
// its alone.
#include <immintrin.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "driver/kernels/cpu_features.h"
#include "driver/platform/heap.h"
#include "numeric/sub.h"
#include "numeric/sub_variants.h"

namespace {

constexpr std::int32_t kOrder = 2500;
constexpr std::int32_t kSortCount = 30'000'000;
constexpr int kRuns = 3;

// Uniform values in [0, 1), the same for every run and every child from one seed.
void fill_uniform(double* values, std::size_t count, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  for (std::size_t i = 0; i < count; ++i) values[i] = double(generator() >> 11) * 0x1p-53;
}

struct Spread {
  double best = 1e300;
  double worst = 0.0;
  void add(double seconds) {
    best = std::min(best, seconds);
    worst = std::max(worst, seconds);
  }
};

// ---- asg1d ---------------------------------------------------------------------------------

// The streaming bound: the same bytes read and written as the elimination moves, but in one
// contiguous run per step, with the widest vectors the processor has. Kept here with function
// target attributes: it measures the machine, it is no part of the program.
__attribute__((target("avx512f"))) void stream_avx512(double* a, std::int64_t length, double c) {
  const __m512d add = _mm512_set1_pd(c);
  std::int64_t i = 0;
  for (; i + 32 <= length; i += 32) {
    _mm512_store_pd(a + i, _mm512_add_pd(_mm512_load_pd(a + i), add));
    _mm512_store_pd(a + i + 8, _mm512_add_pd(_mm512_load_pd(a + i + 8), add));
    _mm512_store_pd(a + i + 16, _mm512_add_pd(_mm512_load_pd(a + i + 16), add));
    _mm512_store_pd(a + i + 24, _mm512_add_pd(_mm512_load_pd(a + i + 24), add));
  }
  for (; i < length; ++i) a[i] = a[i] + c;
}

__attribute__((target("avx2"))) void stream_avx2(double* a, std::int64_t length, double c) {
  const __m256d add = _mm256_set1_pd(c);
  std::int64_t i = 0;
  for (; i + 16 <= length; i += 16) {
    _mm256_store_pd(a + i, _mm256_add_pd(_mm256_load_pd(a + i), add));
    _mm256_store_pd(a + i + 4, _mm256_add_pd(_mm256_load_pd(a + i + 4), add));
    _mm256_store_pd(a + i + 8, _mm256_add_pd(_mm256_load_pd(a + i + 8), add));
    _mm256_store_pd(a + i + 12, _mm256_add_pd(_mm256_load_pd(a + i + 12), add));
  }
  for (; i < length; ++i) a[i] = a[i] + c;
}

void stream_sse2(double* a, std::int64_t length, double c) {
  const __m128d add = _mm_set1_pd(c);
  std::int64_t i = 0;
  for (; i + 8 <= length; i += 8) {
    _mm_store_pd(a + i, _mm_add_pd(_mm_load_pd(a + i), add));
    _mm_store_pd(a + i + 2, _mm_add_pd(_mm_load_pd(a + i + 2), add));
    _mm_store_pd(a + i + 4, _mm_add_pd(_mm_load_pd(a + i + 4), add));
    _mm_store_pd(a + i + 6, _mm_add_pd(_mm_load_pd(a + i + 6), add));
  }
  for (; i < length; ++i) a[i] = a[i] + c;
}

// For every step k: the trailing block of (n-k)² read and written, the multipliers' (n-k)
// read and written and the pivot search's n-k+1 read.
double streaming_bound(double* a, std::int64_t n) {
  void (*stream)(double*, std::int64_t, double) = stream_sse2;
  if (cpu_supports(IsaLevel::avx2)) stream = stream_avx2;
  if (cpu_supports(IsaLevel::avx512)) stream = stream_avx512;
  double read_sum = 0.0;
  const BenchTiming timing = time_once([&] {
    for (std::int64_t k = 1; k < n; ++k) {
      stream(a, (n - k) * (n - k) + (n - k), 1e-300);
      for (std::int64_t i = 0; i <= n - k; ++i) read_sum = read_sum + a[i];
    }
  });
  if (read_sum == 42.0) std::printf("(unlikely sum)\n");
  return timing.cpu_seconds;
}

void bench_asg1d() {
  const std::int64_t n = kOrder;
  const std::size_t elements = std::size_t(n) * std::size_t(n);
  std::vector<double> original(elements), rhs(n), mat(elements + 8), x(n);
  std::vector<std::int32_t> ipvt(n);
  fill_uniform(original.data(), elements, 1);
  fill_uniform(rhs.data(), n, 2);
  // 64-byte aligned start for the bound's aligned vectors.
  double* block = mat.data() + ((64 - reinterpret_cast<std::uintptr_t>(mat.data()) % 64) % 64) / 8;

  const std::vector<std::string> variants = asg1d_variants();
  std::vector<Spread> spreads(variants.size());
  std::vector<std::vector<double>> solutions(variants.size());
  Spread bound;
  // The bound and the variants take turns in every round, so that a busy moment of the machine
  // hits them alike.
  for (int run = 0; run < kRuns; ++run) {
    std::copy(original.begin(), original.end(), block);
    bound.add(streaming_bound(block, n));
    for (std::size_t v = 0; v < variants.size(); ++v) {
      std::copy(original.begin(), original.end(), block);
      const BenchTiming timing = time_once([&] {
        asg1d_with_variant(variants[v], block, rhs.data(), x.data(), ipvt.data(), kOrder, 1);
      });
      spreads[v].add(timing.cpu_seconds);
      solutions[v] = x;
    }
  }

  // Checked after the timing: every variant gave the same bits, and they solve the system.
  double worst = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    double lhs = 0.0;
    for (std::int64_t j = 0; j < n; ++j) lhs += original[i + j * n] * solutions[0][j];
    worst = std::max(worst, std::fabs(lhs - rhs[i]));
  }
  bool identical = true;
  for (const auto& solution : solutions) {
    identical = identical && std::memcmp(solution.data(), solutions[0].data(), n * 8) == 0;
  }
  std::printf("asg1d n = %d, key 1, uniform [0,1) matrix; best of %d runs (spread in brackets),"
              " process CPU seconds\n", kOrder, kRuns);
  std::printf("streaming bound: %.1f GB read and written in one contiguous run per step:"
              " best %.3f s [%.3f]\n",
              16.0 * (double(n) * n * n / 3.0) / 1e9, bound.best, bound.worst - bound.best);
  for (std::size_t v = 0; v < variants.size(); ++v) {
    print_comparison("asg1d n=2500 [" + variants[v] + "] spread " +
                         std::to_string(spreads[v].worst - spreads[v].best).substr(0, 5) + " s",
                     spreads[v].best, "streaming bound", bound.best);
  }
  std::printf("check: variants bit-identical: %s; largest residual |A x - b|: %.3g\n\n",
              identical ? "yes" : "NO", worst);
}

// ---- qsort_reals ---------------------------------------------------------------------------

// What a child reports back about one timed sort.
struct SortReport {
  double cpu_seconds;
  double user_seconds;
  double system_seconds;
  long long page_faults;
  long long blocks_taken;
  long long resident_before;  // bytes resident when the timed part starts (input and result)
  long long peak_resident;    // the child's peak, from wait4
  double page_seconds;        // a fresh page's cost, measured in the child right after the sort
  bool sorted_correctly;
};

long long resident_bytes_now() {
  long long pages_total = 0, pages_resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lld %lld", &pages_total, &pages_resident) != 2) pages_resident = 0;
    std::fclose(statm);
  }
  return pages_resident * sysconf(_SC_PAGESIZE);
}

// An order-independent digest of the values' bits, to check that a result is a permutation.
std::uint64_t digest(const double* values, std::size_t count) {
  std::uint64_t sum = 0, mixed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &values[i], 8);
    sum += bits;
    mixed ^= bits * 0x9E3779B97F4A7C15ull;
  }
  return sum ^ (mixed << 1);
}

// What a fresh page costs here: CPU seconds per 4 KiB page to write one byte into each page of
// a freshly taken block (the first touch of each page faults it in), less the same writes
// again. On a virtual machine this can be far more than the few hundred nanoseconds of bare
// metal, and the sort's time then follows its page faults.
double fresh_page_seconds() {
  const std::size_t size = std::size_t{256} << 20;
  auto* bytes = static_cast<volatile char*>(heap_take(size));
  const BenchTiming first = time_once([&] {
    for (std::size_t i = 0; i < size; i += 4096) bytes[i] = 1;
  });
  const BenchTiming again = time_once([&] {
    for (std::size_t i = 0; i < size; i += 4096) bytes[i] = 2;
  });
  heap_release(const_cast<char*>(bytes));
  return (first.cpu_seconds - again.cpu_seconds) / double(size / 4096);
}

// Runs one timed sort in a child: `variant` names a qsort_reals variant, or "std::sort" for the
// reference (the values copied into the result block and sorted there, descending).
SortReport run_sort_in_child(const std::string& variant) {
  int channel[2];
  SortReport report{};
  if (pipe(channel) != 0) return report;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::size_t n = kSortCount;
    double* c = static_cast<double*>(heap_take(8 * n));
    fill_uniform(c, n, 3);
    double* result = static_cast<double*>(heap_take(8 * n));
    std::memset(result, 0, 8 * n);
    SortReport mine{};
    mine.resident_before = resident_bytes_now();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const long long taken = heap_blocks_taken();
    const BenchTiming timing = time_once([&] {
      if (variant == "std::sort") {
        std::memcpy(result, c, 8 * n);
        std::sort(result, result + n, std::greater<double>());
      } else {
        qsort_reals_with_variant(variant, c, 1, kSortCount, result, 1);
      }
    });
    getrusage(RUSAGE_SELF, &after);
    mine.cpu_seconds = timing.cpu_seconds;
    mine.blocks_taken = heap_blocks_taken() - taken;
    mine.user_seconds = double(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                        double(after.ru_utime.tv_usec - before.ru_utime.tv_usec) * 1e-6;
    mine.system_seconds = double(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                          double(after.ru_stime.tv_usec - before.ru_stime.tv_usec) * 1e-6;
    mine.page_faults = after.ru_minflt - before.ru_minflt;
    bool descending = true;
    for (std::size_t i = 1; i < n; ++i) descending = descending && result[i - 1] >= result[i];
    mine.sorted_correctly = descending && digest(result, n) == digest(c, n);
    heap_release(result);
    heap_release(c);
    if (variant != "std::sort") mine.page_seconds = fresh_page_seconds();
    if (write(channel[1], &mine, sizeof mine) != sizeof mine) _exit(3);
    _exit(0);
  }
  close(channel[1]);
  if (read(channel[0], &report, sizeof report) != sizeof report) report.sorted_correctly = false;
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  report.peak_resident = static_cast<long long>(usage.ru_maxrss) * 1024;
  return report;
}

// The recursion's shape on the same values, from a model that allocates nothing per call: the
// same first-element pivot and the same two comparisons, with stable partitions through one
// scratch buffer. Counts every call (also those on parts of 0 or 1 element) and the deepest
// nesting, the outermost call being 1.
struct RecursionShape {
  long long calls = 0;
  long long calls_with_two_or_more = 0;
  int deepest = 0;
};

void model_recursion(double* values, double* scratch, std::int64_t n, int depth,
                     RecursionShape& shape) {
  ++shape.calls;
  shape.deepest = std::max(shape.deepest, depth);
  if (n <= 1) return;
  ++shape.calls_with_two_or_more;
  const double pivot = values[0];
  std::int64_t upper = 0;
  for (std::int64_t i = 1; i < n; ++i) {
    if (values[i] > pivot) scratch[upper++] = values[i];
  }
  std::int64_t lower = upper;
  for (std::int64_t i = 1; i < n; ++i) {
    if (values[i] <= pivot) scratch[lower++] = values[i];
  }
  std::copy(scratch, scratch + lower, values);
  model_recursion(values, scratch, upper, depth + 1, shape);
  model_recursion(values + upper, scratch + upper, lower - upper, depth + 1, shape);
}

void bench_qsort_reals() {
  std::printf("qsort_reals of %d uniform [0,1) values, each run in a fresh child process;"
              " best of %d (spread), process CPU seconds\n", kSortCount, kRuns);
  RecursionShape shape;
  {
    std::vector<double> values(kSortCount), scratch(kSortCount);
    fill_uniform(values.data(), values.size(), 3);
    model_recursion(values.data(), scratch.data(), kSortCount, 1, shape);
  }
  std::printf("recursion (model of the same values): deepest nesting %d calls; %lld calls,"
              " %lld with two or more elements (7 blocks each: %lld blocks)\n",
              shape.deepest, shape.calls, shape.calls_with_two_or_more,
              7 * shape.calls_with_two_or_more);

  Spread reference;
  std::vector<std::string> variants = qsort_reals_variants();
  std::vector<Spread> spreads(variants.size());
  std::vector<SortReport> best(variants.size());
  SortReport reference_best{};
  for (int run = 0; run < kRuns; ++run) {
    const SortReport r = run_sort_in_child("std::sort");
    reference.add(r.cpu_seconds);
    if (r.cpu_seconds <= reference.best) reference_best = r;
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const SortReport s = run_sort_in_child(variants[v]);
      spreads[v].add(s.cpu_seconds);
      if (s.cpu_seconds <= spreads[v].best) best[v] = s;
    }
  }
  const double mib = 1024.0 * 1024.0;
  std::printf("std::sort (copy into the result block, then sort descending): best %.3f s [%.3f],"
              " peak resident %.0f MiB, sorted %s\n",
              reference.best, reference.worst - reference.best,
              reference_best.peak_resident / mib, reference_best.sorted_correctly ? "yes" : "NO");
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const SortReport& s = best[v];
    print_comparison("qsort_reals 30M [" + variants[v] + "] spread " +
                         std::to_string(spreads[v].worst - spreads[v].best).substr(0, 5) + " s",
                     spreads[v].best, "std::sort", reference.best);
    std::printf("    user %.3f s, system %.3f s, %lld page faults; blocks taken %lld (model %lld);"
                " peak resident %.0f MiB, %.0f MiB above input and result; sorted %s\n",
                s.user_seconds, s.system_seconds, s.page_faults, s.blocks_taken,
                7 * shape.calls_with_two_or_more, s.peak_resident / mib,
                (s.peak_resident - s.resident_before) / mib, s.sorted_correctly ? "yes" : "NO");
    // The faults are the heap's and the kernel's, not the sort's loops: the same blocks in the
    // same order fault the same pages on any machine, at that machine's price per page.
    const double fault_seconds = s.page_seconds * double(s.page_faults);
    std::printf("    a fresh page cost %.2f us in this child just after (one byte written per"
                " page); at that cost its page faults took %.1f s, and the rest, %.2f s, is"
                " %.2f times std::sort\n",
                s.page_seconds * 1e6, fault_seconds, s.cpu_seconds - fault_seconds,
                (s.cpu_seconds - fault_seconds) / reference.best);
  }
}

void run_numeric() {
  std::printf("(the machine may be shared: compare the ratios, which are measured in the same"
              " run)\n");
  bench_asg1d();
  bench_qsort_reals();
}

BenchRegistration numeric_suite({"numeric",
                                 "asg1d n=2500 vs a streaming bound; qsort_reals 30M vs std::sort",
                                 run_numeric});

}  // namespace
