// The solver's column loops with 256-bit vectors (AVX2, no FMA), separate multiply and add.
#include <immintrin.h>

#include <cmath>

#include "numeric/elimination_kernels.h"

namespace {

std::int64_t find_pivot_avx2(const double* column, std::int64_t length) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d step = _mm256_set1_pd(4.0);
  __m256d largest = _mm256_setzero_pd();
  // Row offsets are held as doubles (exact far beyond any column length), so that one blend
  // moves them with the magnitudes.
  __m256d where = _mm256_setzero_pd();
  __m256d index = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
  __m256d unordered = _mm256_setzero_pd();
  std::int64_t i = 0;
  for (; i + 4 <= length; i += 4) {
    const __m256d magnitude = _mm256_andnot_pd(sign, _mm256_loadu_pd(column + i));
    unordered = _mm256_or_pd(unordered, _mm256_cmp_pd(magnitude, magnitude, _CMP_UNORD_Q));
    // Only a strictly larger magnitude moves a lane's choice, so each lane keeps its first.
    const __m256d larger = _mm256_cmp_pd(magnitude, largest, _CMP_GT_OQ);
    largest = _mm256_blendv_pd(largest, magnitude, larger);
    where = _mm256_blendv_pd(where, index, larger);
    index = _mm256_add_pd(index, step);
  }
  if (_mm256_movemask_pd(unordered) != 0) return -1;
  double lane_largest[4], lane_where[4];
  _mm256_storeu_pd(lane_largest, largest);
  _mm256_storeu_pd(lane_where, where);
  double top = lane_largest[0];
  std::int64_t pivot = static_cast<std::int64_t>(lane_where[0]);
  for (int lane = 1; lane < 4; ++lane) {
    const std::int64_t at = static_cast<std::int64_t>(lane_where[lane]);
    if (lane_largest[lane] > top || (lane_largest[lane] == top && at < pivot)) {
      top = lane_largest[lane];
      pivot = at;
    }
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

void negate_scaled_avx2(double* column, std::int64_t length, double reciprocal) {
  const __m256d scale = _mm256_set1_pd(reciprocal);
  const __m256d sign = _mm256_set1_pd(-0.0);
  std::int64_t i = 0;
  for (; i + 4 <= length; i += 4) {
    const __m256d product = _mm256_mul_pd(_mm256_loadu_pd(column + i), scale);
    _mm256_storeu_pd(column + i, _mm256_xor_pd(product, sign));
  }
  for (; i < length; ++i) column[i] = -(column[i] * reciprocal);
}

// y[i] = x[i] · scale + y[i], with y brought to a 32-byte boundary first so no store splits a
// cache line. With kPrefetch, the line of `upcoming` at the same offset is asked for as each
// line of y is reached: the next column of the trailing block then arrives while this one is
// worked on, instead of the hardware prefetcher starting cold at every column.
template <bool kPrefetch>
void update_column(double* y, const double* x, std::int64_t length, double scale,
                   const double* upcoming) {
  const __m256d s = _mm256_set1_pd(scale);
  std::int64_t i = 0;
  for (; i < length && (reinterpret_cast<std::uintptr_t>(y + i) & 31) != 0; ++i) {
    y[i] = x[i] * scale + y[i];
  }
  for (; i + 16 <= length; i += 16) {
    if (kPrefetch) {
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + i + 8), _MM_HINT_T0);
    }
    const __m256d p0 = _mm256_mul_pd(_mm256_loadu_pd(x + i), s);
    const __m256d p1 = _mm256_mul_pd(_mm256_loadu_pd(x + i + 4), s);
    const __m256d p2 = _mm256_mul_pd(_mm256_loadu_pd(x + i + 8), s);
    const __m256d p3 = _mm256_mul_pd(_mm256_loadu_pd(x + i + 12), s);
    _mm256_store_pd(y + i, _mm256_add_pd(p0, _mm256_load_pd(y + i)));
    _mm256_store_pd(y + i + 4, _mm256_add_pd(p1, _mm256_load_pd(y + i + 4)));
    _mm256_store_pd(y + i + 8, _mm256_add_pd(p2, _mm256_load_pd(y + i + 8)));
    _mm256_store_pd(y + i + 12, _mm256_add_pd(p3, _mm256_load_pd(y + i + 12)));
  }
  for (; i + 4 <= length; i += 4) {
    if (kPrefetch) _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
    const __m256d product = _mm256_mul_pd(_mm256_loadu_pd(x + i), s);
    _mm256_store_pd(y + i, _mm256_add_pd(product, _mm256_load_pd(y + i)));
  }
  for (; i < length; ++i) y[i] = x[i] * scale + y[i];
}

void add_scaled_avx2(double* y, const double* x, std::int64_t length, double scale) {
  update_column<false>(y, x, length, scale, nullptr);
}

void eliminate_block_avx2(double* mat, std::int64_t n, std::int64_t k) {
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

const EliminationKernels kEliminationAvx2 = {
    "avx2", IsaLevel::avx2, find_pivot_avx2, negate_scaled_avx2, add_scaled_avx2,
    eliminate_block_avx2,
};
