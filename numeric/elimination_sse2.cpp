// The solver's column loops with 128-bit vectors (SSE2), separate multiply and add.
#include <emmintrin.h>

#include <cmath>

#include "numeric/elimination_kernels.h"

namespace {

__m128d select_lanes(__m128d chosen, __m128d when_true, __m128d when_false) {
  return _mm_or_pd(_mm_and_pd(chosen, when_true), _mm_andnot_pd(chosen, when_false));
}

std::int64_t find_pivot_sse2(const double* column, std::int64_t length) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d step = _mm_set1_pd(2.0);
  __m128d largest = _mm_setzero_pd();
  // Row offsets are held as doubles (exact far beyond any column length), so that one blend
  // moves them with the magnitudes.
  __m128d where = _mm_setzero_pd();
  __m128d index = _mm_setr_pd(0.0, 1.0);
  __m128d unordered = _mm_setzero_pd();
  std::int64_t i = 0;
  for (; i + 2 <= length; i += 2) {
    const __m128d magnitude = _mm_andnot_pd(sign, _mm_loadu_pd(column + i));
    unordered = _mm_or_pd(unordered, _mm_cmpunord_pd(magnitude, magnitude));
    // Only a strictly larger magnitude moves a lane's choice, so each lane keeps its first.
    const __m128d larger = _mm_cmpgt_pd(magnitude, largest);
    largest = select_lanes(larger, magnitude, largest);
    where = select_lanes(larger, index, where);
    index = _mm_add_pd(index, step);
  }
  if (_mm_movemask_pd(unordered) != 0) return -1;
  double lane_largest[2], lane_where[2];
  _mm_storeu_pd(lane_largest, largest);
  _mm_storeu_pd(lane_where, where);
  double top = lane_largest[0];
  std::int64_t pivot = static_cast<std::int64_t>(lane_where[0]);
  const std::int64_t at = static_cast<std::int64_t>(lane_where[1]);
  if (lane_largest[1] > top || (lane_largest[1] == top && at < pivot)) {
    top = lane_largest[1];
    pivot = at;
  }
  // The rows after the last full vector come later than every row above, so again only a
  // strictly larger magnitude moves the choice.
  for (; i < length; ++i) {
    const double magnitude = std::fabs(column[i]);
    if (magnitude != magnitude) return -1;
    if (magnitude > top) {
      top = magnitude;
      pivot = i;
    }
  }
  return pivot;
}

void negate_scaled_sse2(double* column, std::int64_t length, double reciprocal) {
  const __m128d scale = _mm_set1_pd(reciprocal);
  const __m128d sign = _mm_set1_pd(-0.0);
  std::int64_t i = 0;
  for (; i + 2 <= length; i += 2) {
    const __m128d product = _mm_mul_pd(_mm_loadu_pd(column + i), scale);
    _mm_storeu_pd(column + i, _mm_xor_pd(product, sign));
  }
  for (; i < length; ++i) column[i] = -(column[i] * reciprocal);
}

// y[i] = x[i] · scale + y[i], with y brought to a 16-byte boundary first for aligned stores.
// With kPrefetch, the line of `upcoming` at the same offset is asked for as each line of y is
// reached: the next column of the trailing block then arrives while this one is worked on,
// instead of the hardware prefetcher starting cold at every column.
template <bool kPrefetch>
void update_column(double* y, const double* x, std::int64_t length, double scale,
                   const double* upcoming) {
  const __m128d s = _mm_set1_pd(scale);
  std::int64_t i = 0;
  if (length > 0 && (reinterpret_cast<std::uintptr_t>(y) & 15) != 0) {
    y[0] = x[0] * scale + y[0];
    i = 1;
  }
  for (; i + 8 <= length; i += 8) {
    if (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
    const __m128d p0 = _mm_mul_pd(_mm_loadu_pd(x + i), s);
    const __m128d p1 = _mm_mul_pd(_mm_loadu_pd(x + i + 2), s);
    const __m128d p2 = _mm_mul_pd(_mm_loadu_pd(x + i + 4), s);
    const __m128d p3 = _mm_mul_pd(_mm_loadu_pd(x + i + 6), s);
    _mm_store_pd(y + i, _mm_add_pd(p0, _mm_load_pd(y + i)));
    _mm_store_pd(y + i + 2, _mm_add_pd(p1, _mm_load_pd(y + i + 2)));
    _mm_store_pd(y + i + 4, _mm_add_pd(p2, _mm_load_pd(y + i + 4)));
    _mm_store_pd(y + i + 6, _mm_add_pd(p3, _mm_load_pd(y + i + 6)));
  }
  for (; i + 2 <= length; i += 2) {
    const __m128d product = _mm_mul_pd(_mm_loadu_pd(x + i), s);
    _mm_store_pd(y + i, _mm_add_pd(product, _mm_load_pd(y + i)));
  }
  for (; i < length; ++i) y[i] = x[i] * scale + y[i];
}

void add_scaled_sse2(double* y, const double* x, std::int64_t length, double scale) {
  update_column<false>(y, x, length, scale, nullptr);
}

void eliminate_block_sse2(double* mat, std::int64_t n, std::int64_t k) {
  const double* multipliers = mat + k * n + k + 1;
  for (std::int64_t j = k + 1; j < n; ++j) {
    double* column = mat + j * n;
    // The last column asks for the first one of this sweep, where the next step's pivot search
    // begins.
    const double* upcoming = j + 1 < n ? column + n : mat + (k + 1) * n;
    update_column<true>(column + k + 1, multipliers, n - k - 1, column[k], upcoming + k + 1);
  }
}

}  // namespace

const EliminationKernels kEliminationSse2 = {
    "sse2", IsaLevel::sse2, find_pivot_sse2, negate_scaled_sse2, add_scaled_sse2,
    eliminate_block_sse2,
};
