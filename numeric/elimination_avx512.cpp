// The solver's column loops with 512-bit vectors (AVX-512 F and DQ), separate multiply and add.
#include <immintrin.h>

#include "numeric/elimination_kernels.h"

namespace {

// Lanes of [0, count) for count < 8.
__mmask8 first_lanes(std::int64_t count) {
  return static_cast<__mmask8>((1u << count) - 1u);
}

std::int64_t find_pivot_avx512(const double* column, std::int64_t length) {
  __m512d largest = _mm512_setzero_pd();
  __m512i where = _mm512_setzero_si512();
  __m512i index = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i step = _mm512_set1_epi64(8);
  __mmask8 unordered = 0;
  for (std::int64_t i = 0; i < length; i += 8) {
    const __mmask8 lanes = length - i >= 8 ? __mmask8(0xFF) : first_lanes(length - i);
    // Lanes past the end load as zero, which never beats a magnitude.
    const __m512d magnitude = _mm512_abs_pd(_mm512_maskz_loadu_pd(lanes, column + i));
    unordered |= _mm512_cmp_pd_mask(magnitude, magnitude, _CMP_UNORD_Q);
    // Only a strictly larger magnitude moves a lane's choice, so each lane keeps its first.
    const __mmask8 larger = _mm512_cmp_pd_mask(magnitude, largest, _CMP_GT_OQ);
    largest = _mm512_mask_mov_pd(largest, larger, magnitude);
    where = _mm512_mask_mov_epi64(where, larger, index);
    index = _mm512_add_epi64(index, step);
  }
  if (unordered != 0) return -1;
  double lane_largest[8];
  std::int64_t lane_where[8];
  _mm512_storeu_pd(lane_largest, largest);
  _mm512_storeu_si512(lane_where, where);
  double top = lane_largest[0];
  std::int64_t pivot = lane_where[0];
  for (int lane = 1; lane < 8; ++lane) {
    if (lane_largest[lane] > top || (lane_largest[lane] == top && lane_where[lane] < pivot)) {
      top = lane_largest[lane];
      pivot = lane_where[lane];
    }
  }
  return pivot;
}

void negate_scaled_avx512(double* column, std::int64_t length, double reciprocal) {
  const __m512d scale = _mm512_set1_pd(reciprocal);
  const __m512d sign = _mm512_set1_pd(-0.0);
  std::int64_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const __m512d product = _mm512_mul_pd(_mm512_loadu_pd(column + i), scale);
    _mm512_storeu_pd(column + i, _mm512_xor_pd(product, sign));
  }
  if (i < length) {
    const __mmask8 lanes = first_lanes(length - i);
    const __m512d product = _mm512_mul_pd(_mm512_maskz_loadu_pd(lanes, column + i), scale);
    _mm512_mask_storeu_pd(column + i, lanes, _mm512_xor_pd(product, sign));
  }
}

// y[i] = x[i] · scale + y[i]. The stores are what the memory sees most of, so y is brought to a
// 64-byte boundary first: a head of up to 7 elements under a lane mask. With kPrefetch, the line
// of `upcoming` at the same offset is asked for as each line of y is reached: the next column of
// the trailing block then arrives while this one is worked on, instead of the hardware
// prefetcher starting cold at every column.
template <bool kPrefetch>
void update_column(double* y, const double* x, std::int64_t length, double scale,
                   const double* upcoming) {
  const __m512d s = _mm512_set1_pd(scale);
  std::int64_t i = 0;
  const std::int64_t misaligned = (reinterpret_cast<std::uintptr_t>(y) / 8) & 7;
  if (misaligned != 0 && length > 0) {
    const std::int64_t head = 8 - misaligned < length ? 8 - misaligned : length;
    const __mmask8 lanes = first_lanes(head);
    const __m512d product = _mm512_mul_pd(_mm512_maskz_loadu_pd(lanes, x), s);
    _mm512_mask_storeu_pd(y, lanes, _mm512_add_pd(product, _mm512_maskz_loadu_pd(lanes, y)));
    i = head;
  }
  for (; i + 32 <= length; i += 32) {
    if (kPrefetch) {
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + i + 8), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + i + 16), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + i + 24), _MM_HINT_T0);
    }
    const __m512d p0 = _mm512_mul_pd(_mm512_loadu_pd(x + i), s);
    const __m512d p1 = _mm512_mul_pd(_mm512_loadu_pd(x + i + 8), s);
    const __m512d p2 = _mm512_mul_pd(_mm512_loadu_pd(x + i + 16), s);
    const __m512d p3 = _mm512_mul_pd(_mm512_loadu_pd(x + i + 24), s);
    _mm512_store_pd(y + i, _mm512_add_pd(p0, _mm512_load_pd(y + i)));
    _mm512_store_pd(y + i + 8, _mm512_add_pd(p1, _mm512_load_pd(y + i + 8)));
    _mm512_store_pd(y + i + 16, _mm512_add_pd(p2, _mm512_load_pd(y + i + 16)));
    _mm512_store_pd(y + i + 24, _mm512_add_pd(p3, _mm512_load_pd(y + i + 24)));
  }
  for (; i + 8 <= length; i += 8) {
    if (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
    const __m512d product = _mm512_mul_pd(_mm512_loadu_pd(x + i), s);
    _mm512_store_pd(y + i, _mm512_add_pd(product, _mm512_load_pd(y + i)));
  }
  if (i < length) {
    const __mmask8 lanes = first_lanes(length - i);
    const __m512d product = _mm512_mul_pd(_mm512_maskz_loadu_pd(lanes, x + i), s);
    _mm512_mask_storeu_pd(y + i, lanes,
                          _mm512_add_pd(product, _mm512_maskz_loadu_pd(lanes, y + i)));
  }
}

void add_scaled_avx512(double* y, const double* x, std::int64_t length, double scale) {
  update_column<false>(y, x, length, scale, nullptr);
}

void eliminate_block_avx512(double* mat, std::int64_t n, std::int64_t k) {
  const double* multipliers = mat + k * n + k + 1;
  for (std::int64_t j = k + 1; j < n; ++j) {
    double* column = mat + j * n;
    // The last column has no successor; it prefetches itself, harmlessly.
    const double* upcoming = j + 1 < n ? column + n : column;
    update_column<true>(column + k + 1, multipliers, n - k - 1, column[k], upcoming + k + 1);
  }
}

}  // namespace

const EliminationKernels kEliminationAvx512 = {
    "avx512", IsaLevel::avx512, find_pivot_avx512, negate_scaled_avx512, add_scaled_avx512,
    eliminate_block_avx512,
};
