// The AVX2 + FMA micro-kernel of the matrix product: 8 × 6 tiles in twelve ymm accumulators.
#include <immintrin.h>

#include "driver/kernels/product_kernels.h"

namespace {
constexpr int kRows = 8;
constexpr int kColumns = 6;

// Writes one 8-row column of a tile, adding it to what the column holds when `add` is set.
__attribute__((always_inline)) inline void store_column(double* column, __m256d lo, __m256d hi,
                                                        bool add) {
  if (add) {
    lo = _mm256_add_pd(lo, _mm256_loadu_pd(column));
    hi = _mm256_add_pd(hi, _mm256_loadu_pd(column + 4));
  }
  _mm256_storeu_pd(column, lo);
  _mm256_storeu_pd(column + 4, hi);
}
}  // namespace

// Per step of k: two loads of the left panel's column, six broadcasts of the right panel's row,
// twelve FMAs; 12 + 2 + 1 of the 16 ymm registers stay busy, so nothing spills.
void gemm_kernel_avx2_8x6(std::int64_t kc, const double* left_panel, const double* right_panel,
                          double* result, std::int64_t ld, int rows, int cols, bool accumulate) {
  __m256d c00 = _mm256_setzero_pd(), c10 = _mm256_setzero_pd();
  __m256d c01 = _mm256_setzero_pd(), c11 = _mm256_setzero_pd();
  __m256d c02 = _mm256_setzero_pd(), c12 = _mm256_setzero_pd();
  __m256d c03 = _mm256_setzero_pd(), c13 = _mm256_setzero_pd();
  __m256d c04 = _mm256_setzero_pd(), c14 = _mm256_setzero_pd();
  __m256d c05 = _mm256_setzero_pd(), c15 = _mm256_setzero_pd();
  const double* a = left_panel;
  const double* b = right_panel;
  for (std::int64_t k = 0; k < kc; ++k) {
    const __m256d a0 = _mm256_loadu_pd(a);
    const __m256d a1 = _mm256_loadu_pd(a + 4);
    __m256d s = _mm256_broadcast_sd(b);
    c00 = _mm256_fmadd_pd(a0, s, c00);
    c10 = _mm256_fmadd_pd(a1, s, c10);
    s = _mm256_broadcast_sd(b + 1);
    c01 = _mm256_fmadd_pd(a0, s, c01);
    c11 = _mm256_fmadd_pd(a1, s, c11);
    s = _mm256_broadcast_sd(b + 2);
    c02 = _mm256_fmadd_pd(a0, s, c02);
    c12 = _mm256_fmadd_pd(a1, s, c12);
    s = _mm256_broadcast_sd(b + 3);
    c03 = _mm256_fmadd_pd(a0, s, c03);
    c13 = _mm256_fmadd_pd(a1, s, c13);
    s = _mm256_broadcast_sd(b + 4);
    c04 = _mm256_fmadd_pd(a0, s, c04);
    c14 = _mm256_fmadd_pd(a1, s, c14);
    s = _mm256_broadcast_sd(b + 5);
    c05 = _mm256_fmadd_pd(a0, s, c05);
    c15 = _mm256_fmadd_pd(a1, s, c15);
    a += kRows;
    b += kColumns;
  }

  // Full tiles go straight to the result. Edge tiles go through a buffer of plain doubles (no
  // vector-typed locals: the Windows stack is not kept 32-byte aligned) and only their valid
  // corner is written.
  const bool full = rows == kRows && cols == kColumns;
  double buffer[kColumns * kRows];
  double* target = full ? result : buffer;
  const std::int64_t step = full ? ld : kRows;
  const bool add = full && accumulate;
  store_column(target, c00, c10, add);
  store_column(target + step, c01, c11, add);
  store_column(target + 2 * step, c02, c12, add);
  store_column(target + 3 * step, c03, c13, add);
  store_column(target + 4 * step, c04, c14, add);
  store_column(target + 5 * step, c05, c15, add);
  if (full) return;
  for (int j = 0; j < cols; ++j) {
    double* column = result + j * ld;
    const double* values = buffer + j * kRows;
    for (int i = 0; i < rows; ++i) column[i] = accumulate ? column[i] + values[i] : values[i];
  }
}
