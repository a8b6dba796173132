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

// The rest of a column after the vectors of 32: y[i] = x[i] · scale + y[i], eight at a time,
// the last few under a lane mask.
void update_rest(double* y, const double* x, std::int64_t i, std::int64_t length, __m512d s,
                 const double* upcoming) {
  for (; i + 8 <= length; i += 8) {
    if (upcoming != nullptr) {
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
    }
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

// One vector of x from the aligned lines `low` and `high` it spans, kShift elements into `low`.
template <int kShift>
__m512d spanning(__m512d low, __m512d high) {
  // The all-lanes zero-masking form: the same instruction, without the unmasked intrinsic's
  // undefined pass-through operand.
  return _mm512_castsi512_pd(_mm512_maskz_alignr_epi64(0xFF, _mm512_castpd_si512(high),
                                                       _mm512_castpd_si512(low), kShift));
}

// y[i] = x[i] · scale + y[i] for y on a 64-byte boundary and x kShift elements past one. Every
// vector of x is put together from the two aligned lines it spans, so no load splits a cache
// line: in an order of 4 mod 8, as 2500 is, half the columns lie 32 bytes off the multipliers.
// The line after the last multiplier is read whole; it lies within the matrix (the next
// column), and only its first kShift elements are used. With `upcoming`, the line of it at the
// same offset is asked for as each line of y is reached, so the next column arrives while this
// one is worked on instead of the hardware prefetcher starting cold at every column.
template <int kShift>
void update_aligned(double* y, const double* x, std::int64_t length, __m512d s,
                    const double* upcoming) {
  const double* lines = x - kShift;
  std::int64_t i = 0;
  __m512d low = _mm512_load_pd(lines);
  for (; i + 32 <= length; i += 32) {
    _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(upcoming + i + 8), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(upcoming + i + 16), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(upcoming + i + 24), _MM_HINT_T0);
    __m512d x0, x1, x2, x3;
    if constexpr (kShift == 0) {
      x0 = _mm512_load_pd(x + i);
      x1 = _mm512_load_pd(x + i + 8);
      x2 = _mm512_load_pd(x + i + 16);
      x3 = _mm512_load_pd(x + i + 24);
    } else {
      const __m512d l1 = _mm512_load_pd(lines + i + 8);
      const __m512d l2 = _mm512_load_pd(lines + i + 16);
      const __m512d l3 = _mm512_load_pd(lines + i + 24);
      const __m512d l4 = _mm512_load_pd(lines + i + 32);
      x0 = spanning<kShift>(low, l1);
      x1 = spanning<kShift>(l1, l2);
      x2 = spanning<kShift>(l2, l3);
      x3 = spanning<kShift>(l3, l4);
      low = l4;
    }
    _mm512_store_pd(y + i, _mm512_add_pd(_mm512_mul_pd(x0, s), _mm512_load_pd(y + i)));
    _mm512_store_pd(y + i + 8, _mm512_add_pd(_mm512_mul_pd(x1, s), _mm512_load_pd(y + i + 8)));
    _mm512_store_pd(y + i + 16,
                    _mm512_add_pd(_mm512_mul_pd(x2, s), _mm512_load_pd(y + i + 16)));
    _mm512_store_pd(y + i + 24,
                    _mm512_add_pd(_mm512_mul_pd(x3, s), _mm512_load_pd(y + i + 24)));
  }
  update_rest(y, x, i, length, s, upcoming);
}

// y[i] = x[i] · scale + y[i]. The stores are what the memory sees most of, so y is brought to a
// 64-byte boundary first: a head of up to 7 elements under a lane mask.
// In the sweep (`upcoming` given), x is read in aligned lines from there on, unless the line
// holding its first element begins before `lowest`, the first element that may be read; the
// plain loop that takes the other cases (the solve, short columns, and the first step over a
// matrix not on a 64-byte boundary) asks for upcoming lines only in its last few vectors.
void update_column(double* y, const double* x, std::int64_t length, double scale,
                   const double* upcoming, const double* lowest) {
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
  const std::uintptr_t first_line = reinterpret_cast<std::uintptr_t>(x + i) & ~std::uintptr_t{63};
  const std::int64_t shift = (reinterpret_cast<std::uintptr_t>(x + i) / 8) & 7;
  if (upcoming == nullptr || length - i < 32 ||
      first_line < reinterpret_cast<std::uintptr_t>(lowest)) {
    for (; i + 32 <= length; i += 32) {
      const __m512d p0 = _mm512_mul_pd(_mm512_loadu_pd(x + i), s);
      const __m512d p1 = _mm512_mul_pd(_mm512_loadu_pd(x + i + 8), s);
      const __m512d p2 = _mm512_mul_pd(_mm512_loadu_pd(x + i + 16), s);
      const __m512d p3 = _mm512_mul_pd(_mm512_loadu_pd(x + i + 24), s);
      _mm512_store_pd(y + i, _mm512_add_pd(p0, _mm512_load_pd(y + i)));
      _mm512_store_pd(y + i + 8, _mm512_add_pd(p1, _mm512_load_pd(y + i + 8)));
      _mm512_store_pd(y + i + 16, _mm512_add_pd(p2, _mm512_load_pd(y + i + 16)));
      _mm512_store_pd(y + i + 24, _mm512_add_pd(p3, _mm512_load_pd(y + i + 24)));
    }
    update_rest(y, x, i, length, s, upcoming);
    return;
  }
  double* const yy = y + i;
  const double* const xx = x + i;
  const double* const next = upcoming + i;
  switch (shift) {
    case 0: return update_aligned<0>(yy, xx, length - i, s, next);
    case 1: return update_aligned<1>(yy, xx, length - i, s, next);
    case 2: return update_aligned<2>(yy, xx, length - i, s, next);
    case 3: return update_aligned<3>(yy, xx, length - i, s, next);
    case 4: return update_aligned<4>(yy, xx, length - i, s, next);
    case 5: return update_aligned<5>(yy, xx, length - i, s, next);
    case 6: return update_aligned<6>(yy, xx, length - i, s, next);
    default: return update_aligned<7>(yy, xx, length - i, s, next);
  }
}

void add_scaled_avx512(double* y, const double* x, std::int64_t length, double scale) {
  update_column(y, x, length, scale, nullptr, nullptr);
}

void eliminate_block_avx512(double* mat, std::int64_t n, std::int64_t k) {
  const double* multipliers = mat + k * n + k + 1;
  for (std::int64_t j = k + 1; j < n; ++j) {
    double* column = mat + j * n;
    // The last column asks for the first one of this sweep, where the next step's pivot search
    // begins.
    const double* upcoming = j + 1 < n ? column + n : mat + (k + 1) * n;
    update_column(column + k + 1, multipliers, n - k - 1, column[k], upcoming + k + 1, mat);
  }
}

}  // namespace

const EliminationKernels kEliminationAvx512 = {
    "avx512", IsaLevel::avx512, find_pivot_avx512, negate_scaled_avx512, add_scaled_avx512,
    eliminate_block_avx512,
};
