// Benchmark of the matrix product: each of our kernels against OpenBLAS's single-threaded dgemm.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "driver/kernels/cpu_features.h"
#include "driver/kernels/product_variants.h"

// The three entry points of the reference library that the benchmark uses, declared here so no
// header of it enters the project. 102 = column-major, 111 = no transpose.
extern "C" void cblas_dgemm(int order, int trans_a, int trans_b, int m, int n, int k,
                            double alpha, const double* a, int lda, const double* b, int ldb,
                            double beta, double* c, int ldc);
// Called first in run(), so the reference runs on one thread.
extern "C" void openblas_set_num_threads(int threads);
extern "C" char* openblas_get_corename();

namespace {

constexpr std::int32_t kOrder = 2500;
constexpr int kRuns = 5;

// best starts huge so that the first recorded time replaces it.
struct RunStats {
  double best = 1e300;
  double worst = 0.0;
};

void record(RunStats& stats, double seconds) {
  stats.best = std::min(stats.best, seconds);
  stats.worst = std::max(stats.worst, seconds);
}

// Takes 2n³ operations (one multiply and one add per inner step). For n = 2500 that is 3.125e10,
// so a run of 1 s gives 31.25 GFLOP/s.
double gflops(double seconds) {
  return 2.0 * kOrder * static_cast<double>(kOrder) * kOrder / seconds * 1e-9;
}

void run() {
  openblas_set_num_threads(1);
  const std::size_t elements = static_cast<std::size_t>(kOrder) * kOrder;
  std::vector<double> left(elements), right(elements), ours(elements), reference(elements);
  // A fixed seed gives the same matrices on every run of the program.
  std::mt19937_64 engine(2500);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  for (double& x : left) x = value(engine);
  for (double& x : right) x = value(engine);

  std::printf("order %d, %d runs each, ours and the reference alternating; process CPU time, "
              "best (worst); OpenBLAS core: %s\n",
              kOrder, kRuns, openblas_get_corename());
  for (int index = 0; index < product_variant_count(); ++index) {
    const char* name = product_variant_name(index);
    // Portable variants are not measured here. Variants the processor lacks are named and skipped
    // rather than run.
    if (product_variant_level(index) == IsaLevel::portable) continue;
    if (!cpu_supports(product_variant_level(index))) {
      std::printf("%s: not supported by this processor\n", name);
      continue;
    }
    RunStats our_stats, reference_stats;
    // Ours and the reference alternate within each round, so a busy moment of the machine tends to
    // hit both.
    for (int r = 0; r < kRuns; ++r) {
      record(our_stats, time_once([&] {
                          matrix_product_with_variant(name, left.data(), right.data(),
                                                      ours.data(), kOrder);
                        }).cpu_seconds);
      record(reference_stats, time_once([&] {
                                // With beta 0 the reference result is overwritten each run. All
                                // leading dimensions are kOrder because the matrices are square
                                // and packed.
                                cblas_dgemm(102, 111, 111, kOrder, kOrder, kOrder, 1.0,
                                            left.data(), kOrder, right.data(), kOrder, 0.0,
                                            reference.data(), kOrder);
                              }).cpu_seconds);
    }
    // Compares only the outputs of the last round. Both were computed from the same inputs, so a
    // small value shows agreement with the reference.
    double largest_difference = 0.0;
    for (std::size_t e = 0; e < elements; ++e) {
      largest_difference = std::max(largest_difference, std::fabs(ours[e] - reference[e]));
    }
    // Ratios use the best time of each side over kRuns runs.
    print_comparison(std::string("product 2500 x 2500, ") + name, our_stats.best,
                     std::string("OpenBLAS dgemm ") + openblas_get_corename(),
                     reference_stats.best);
    std::printf("    ours %.1f GFLOP/s (worst run %.1f), OpenBLAS %.1f GFLOP/s (worst run %.1f); "
                "largest |difference| %.3g\n",
                gflops(our_stats.best), gflops(our_stats.worst), gflops(reference_stats.best),
                gflops(reference_stats.worst), largest_difference);
  }
}

// Registered during static initialization under the name "product", so bench_main can run it by
// that name.
const BenchRegistration registration(
    {"product", "matrix product of order 2500, each of our kernels vs OpenBLAS dgemm (1 thread)",
     run});

}  // namespace
