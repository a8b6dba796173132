// Masks and the masked selection with 512-bit vectors: compares into mask registers, byte masks
// from them, and the selection by the compress instruction (AVX-512 F, BW and VL).
#include <immintrin.h>

#include "numeric/select.h"

namespace {

__mmask8 first_lanes(std::int64_t count) {
  return static_cast<__mmask8>((1u << count) - 1u);
}

template <MaskTest kTest>
__mmask8 test_lanes(__m512d x, __m512d pivot) {
  if constexpr (kTest == MaskTest::above) return _mm512_cmp_pd_mask(x, pivot, _CMP_GT_OQ);
  if constexpr (kTest == MaskTest::at_or_below) {
    return _mm512_cmp_pd_mask(x, pivot, _CMP_LE_OQ) | _mm512_cmp_pd_mask(x, x, _CMP_UNORD_Q);
  }
  if constexpr (kTest == MaskTest::number) return _mm512_cmp_pd_mask(x, x, _CMP_ORD_Q);
  return _mm512_cmp_pd_mask(x, x, _CMP_UNORD_Q);
}

template <MaskTest kTest>
void build_mask_for(const double* values, std::int32_t count, double pivot, std::uint8_t* mask) {
  const __m512d p = _mm512_set1_pd(pivot);
  std::int64_t i = 0;
  // 32 elements give 32 mask bits, turned into 32 bytes of 1 or 0 by one masked move.
  for (; i + 32 <= count; i += 32) {
    const std::uint32_t bits =
        static_cast<std::uint32_t>(test_lanes<kTest>(_mm512_loadu_pd(values + i), p)) |
        static_cast<std::uint32_t>(test_lanes<kTest>(_mm512_loadu_pd(values + i + 8), p)) << 8 |
        static_cast<std::uint32_t>(test_lanes<kTest>(_mm512_loadu_pd(values + i + 16), p)) << 16 |
        static_cast<std::uint32_t>(test_lanes<kTest>(_mm512_loadu_pd(values + i + 24), p)) << 24;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask + i),
                        _mm256_maskz_set1_epi8(bits, 1));
  }
  for (; i < count; i += 8) {
    const __mmask8 lanes = count - i >= 8 ? __mmask8(0xFF) : first_lanes(count - i);
    const __mmask8 bits = test_lanes<kTest>(_mm512_maskz_loadu_pd(lanes, values + i), p) & lanes;
    _mm_mask_storeu_epi8(mask + i, lanes, _mm_maskz_set1_epi8(bits, 1));
  }
}

void build_mask_avx512(const double* values, std::int32_t count, double pivot, MaskTest test,
                       std::uint8_t* mask) {
  switch (test) {
    case MaskTest::above: return build_mask_for<MaskTest::above>(values, count, pivot, mask);
    case MaskTest::at_or_below:
      return build_mask_for<MaskTest::at_or_below>(values, count, pivot, mask);
    case MaskTest::number: return build_mask_for<MaskTest::number>(values, count, pivot, mask);
    case MaskTest::nan: return build_mask_for<MaskTest::nan>(values, count, pivot, mask);
  }
}

std::int32_t count_true_avx512(const std::uint8_t* mask, std::int32_t count) {
  std::int64_t selected = 0;
  std::int64_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i bytes = _mm512_loadu_si512(mask + i);
    selected += _mm_popcnt_u64(_mm512_test_epi8_mask(bytes, bytes));
  }
  if (i < count) {
    const __mmask64 lanes = (std::uint64_t{1} << (count - i)) - 1;
    const __m512i bytes = _mm512_maskz_loadu_epi8(lanes, mask + i);
    selected += _mm_popcnt_u64(_mm512_test_epi8_mask(bytes, bytes));
  }
  return static_cast<std::int32_t>(selected);
}

// Eight values at a time are packed to the front of a register by the compress instruction and
// stored under a mask of as many lanes as were selected, so nothing beyond the selection's
// block is ever written. The compress into a register, not into memory, is the fast form.
void compress_avx512(const double* values, std::int32_t count, const std::uint8_t* mask,
                     double* selected, std::int32_t) {
  std::int64_t placed = 0;
  std::int64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
    const std::uint32_t bits = _mm_test_epi8_mask(bytes, bytes);
    const __mmask8 low = static_cast<__mmask8>(bits);
    const __mmask8 high = static_cast<__mmask8>(bits >> 8);
    const std::int64_t low_count = _mm_popcnt_u32(low);
    const std::int64_t high_count = _mm_popcnt_u32(high);
    _mm512_mask_storeu_pd(selected + placed, first_lanes(low_count),
                          _mm512_maskz_compress_pd(low, _mm512_loadu_pd(values + i)));
    placed += low_count;
    _mm512_mask_storeu_pd(selected + placed, first_lanes(high_count),
                          _mm512_maskz_compress_pd(high, _mm512_loadu_pd(values + i + 8)));
    placed += high_count;
  }
  for (; i < count; i += 8) {
    const __mmask8 lanes = count - i >= 8 ? __mmask8(0xFF) : first_lanes(count - i);
    const __m128i bytes = _mm_maskz_loadu_epi8(lanes, mask + i);
    const __mmask8 bits = static_cast<__mmask8>(_mm_test_epi8_mask(bytes, bytes));
    const std::int64_t bits_count = _mm_popcnt_u32(bits);
    _mm512_mask_storeu_pd(selected + placed, first_lanes(bits_count),
                          _mm512_maskz_compress_pd(bits, _mm512_maskz_loadu_pd(lanes, values + i)));
    placed += bits_count;
  }
}

}  // namespace

const SelectKernels kSelectAvx512 = {
    "avx512", IsaLevel::avx512, build_mask_avx512, count_true_avx512, compress_avx512,
};
