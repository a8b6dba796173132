// The AVX-512 + FMA micro-kernel of the matrix product: 24 × 8 tiles in 24 zmm accumulators.
#include <immintrin.h>

#include "driver/kernels/product_kernels.h"

namespace {
constexpr int kRows = 24;
constexpr int kColumns = 8;

// Writes one 24-row column of a tile, adding it to what the column holds when `add` is set.
__attribute__((always_inline)) inline void store_column(double* column, __m512d r0, __m512d r1,
                                                        __m512d r2, bool add) {
  if (add) {
    r0 = _mm512_add_pd(r0, _mm512_loadu_pd(column));
    r1 = _mm512_add_pd(r1, _mm512_loadu_pd(column + 8));
    r2 = _mm512_add_pd(r2, _mm512_loadu_pd(column + 16));
  }
  _mm512_storeu_pd(column, r0);
  _mm512_storeu_pd(column + 8, r1);
  _mm512_storeu_pd(column + 16, r2);
}
}  // namespace

void gemm_kernel_avx512_24x8(std::int64_t kc, const double* left_panel, const double* right_panel,
                             double* result, std::int64_t ld, int rows, int cols,
                             bool accumulate) {
  __m512d c00 = _mm512_setzero_pd(), c10 = _mm512_setzero_pd(), c20 = _mm512_setzero_pd();
  __m512d c01 = _mm512_setzero_pd(), c11 = _mm512_setzero_pd(), c21 = _mm512_setzero_pd();
  __m512d c02 = _mm512_setzero_pd(), c12 = _mm512_setzero_pd(), c22 = _mm512_setzero_pd();
  __m512d c03 = _mm512_setzero_pd(), c13 = _mm512_setzero_pd(), c23 = _mm512_setzero_pd();
  __m512d c04 = _mm512_setzero_pd(), c14 = _mm512_setzero_pd(), c24 = _mm512_setzero_pd();
  __m512d c05 = _mm512_setzero_pd(), c15 = _mm512_setzero_pd(), c25 = _mm512_setzero_pd();
  __m512d c06 = _mm512_setzero_pd(), c16 = _mm512_setzero_pd(), c26 = _mm512_setzero_pd();
  __m512d c07 = _mm512_setzero_pd(), c17 = _mm512_setzero_pd(), c27 = _mm512_setzero_pd();
  const double* a = left_panel;
  const double* b = right_panel;

  // The tile of the result is read or written only at the end; fetch its 8 columns of 3 lines
  // while the k loop runs.
  for (int j = 0; j < kColumns && j < cols; ++j) {
    const char* column = reinterpret_cast<const char*>(result + j * ld);
    _mm_prefetch(column, _MM_HINT_T0);
    _mm_prefetch(column + 64, _MM_HINT_T0);
    _mm_prefetch(column + 128, _MM_HINT_T0);
    _mm_prefetch(column + 191, _MM_HINT_T0);
  }

  // Per step of k: the three zmm of the left panel's column times each of the eight values of
  // the right panel's row, broadcast from memory. 24 accumulators + 3 operands + 1 broadcast use
  // 28 of the 32 zmm registers; two FMA pipes with a latency of 4 need at least 8 independent
  // chains, and 24 leave room to hide the loads. One step per trip: unrolling by hand made the
  // compiler shuffle and spill accumulators, and the loop overhead hides behind the 24 FMAs.
  for (std::int64_t k = 0; k < kc; ++k) {
    const __m512d a0 = _mm512_loadu_pd(a);
    const __m512d a1 = _mm512_loadu_pd(a + 8);
    const __m512d a2 = _mm512_loadu_pd(a + 16);
    __m512d s = _mm512_set1_pd(b[0]);
    c00 = _mm512_fmadd_pd(a0, s, c00);
    c10 = _mm512_fmadd_pd(a1, s, c10);
    c20 = _mm512_fmadd_pd(a2, s, c20);
    s = _mm512_set1_pd(b[1]);
    c01 = _mm512_fmadd_pd(a0, s, c01);
    c11 = _mm512_fmadd_pd(a1, s, c11);
    c21 = _mm512_fmadd_pd(a2, s, c21);
    s = _mm512_set1_pd(b[2]);
    c02 = _mm512_fmadd_pd(a0, s, c02);
    c12 = _mm512_fmadd_pd(a1, s, c12);
    c22 = _mm512_fmadd_pd(a2, s, c22);
    s = _mm512_set1_pd(b[3]);
    c03 = _mm512_fmadd_pd(a0, s, c03);
    c13 = _mm512_fmadd_pd(a1, s, c13);
    c23 = _mm512_fmadd_pd(a2, s, c23);
    s = _mm512_set1_pd(b[4]);
    c04 = _mm512_fmadd_pd(a0, s, c04);
    c14 = _mm512_fmadd_pd(a1, s, c14);
    c24 = _mm512_fmadd_pd(a2, s, c24);
    s = _mm512_set1_pd(b[5]);
    c05 = _mm512_fmadd_pd(a0, s, c05);
    c15 = _mm512_fmadd_pd(a1, s, c15);
    c25 = _mm512_fmadd_pd(a2, s, c25);
    s = _mm512_set1_pd(b[6]);
    c06 = _mm512_fmadd_pd(a0, s, c06);
    c16 = _mm512_fmadd_pd(a1, s, c16);
    c26 = _mm512_fmadd_pd(a2, s, c26);
    s = _mm512_set1_pd(b[7]);
    c07 = _mm512_fmadd_pd(a0, s, c07);
    c17 = _mm512_fmadd_pd(a1, s, c17);
    c27 = _mm512_fmadd_pd(a2, s, c27);
    a += kRows;
    b += kColumns;
  }

  // Full tiles go straight to the result. Edge tiles go through a buffer of plain doubles (no
  // vector-typed locals: the Windows stack is not kept 64-byte aligned) and only their valid
  // corner is written.
  const bool full = rows == kRows && cols == kColumns;
  double buffer[kColumns * kRows];
  double* target = full ? result : buffer;
  const std::int64_t step = full ? ld : kRows;
  const bool add = full && accumulate;
  store_column(target, c00, c10, c20, add);
  store_column(target + step, c01, c11, c21, add);
  store_column(target + 2 * step, c02, c12, c22, add);
  store_column(target + 3 * step, c03, c13, c23, add);
  store_column(target + 4 * step, c04, c14, c24, add);
  store_column(target + 5 * step, c05, c15, c25, add);
  store_column(target + 6 * step, c06, c16, c26, add);
  store_column(target + 7 * step, c07, c17, c27, add);
  if (full) return;
  for (int j = 0; j < cols; ++j) {
    double* column = result + j * ld;
    const double* values = buffer + j * kRows;
    for (int i = 0; i < rows; ++i) column[i] = accumulate ? column[i] + values[i] : values[i];
  }
}
