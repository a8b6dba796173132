// Masks and the masked selection with 128-bit vectors (SSE2): compares, byte masks from a table
// of two-bit patterns, and the selection two values at a time.
#include <emmintrin.h>

#include <cstring>

#include "numeric/select.h"

namespace {

// The two mask bytes (1 or 0) of each two-bit compare result, as one little-endian half-word.
constexpr std::uint16_t kBytesOfBits[4] = {0x0000, 0x0001, 0x0100, 0x0101};

template <MaskTest kTest>
bool passes(double x, double pivot) {
  if constexpr (kTest == MaskTest::above) return x > pivot;
  if constexpr (kTest == MaskTest::at_or_below) return x <= pivot || x != x;
  if constexpr (kTest == MaskTest::number) return x == x;
  return x != x;
}

template <MaskTest kTest>
int test_lanes(__m128d x, __m128d pivot) {
  if constexpr (kTest == MaskTest::above) return _mm_movemask_pd(_mm_cmpgt_pd(x, pivot));
  if constexpr (kTest == MaskTest::at_or_below) {
    return _mm_movemask_pd(_mm_or_pd(_mm_cmple_pd(x, pivot), _mm_cmpunord_pd(x, x)));
  }
  if constexpr (kTest == MaskTest::number) return _mm_movemask_pd(_mm_cmpord_pd(x, x));
  return _mm_movemask_pd(_mm_cmpunord_pd(x, x));
}

template <MaskTest kTest>
void build_mask_for(const double* values, std::int32_t count, double pivot, std::uint8_t* mask) {
  const __m128d p = _mm_set1_pd(pivot);
  std::int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const std::uint16_t halves[4] = {
        kBytesOfBits[test_lanes<kTest>(_mm_loadu_pd(values + i), p)],
        kBytesOfBits[test_lanes<kTest>(_mm_loadu_pd(values + i + 2), p)],
        kBytesOfBits[test_lanes<kTest>(_mm_loadu_pd(values + i + 4), p)],
        kBytesOfBits[test_lanes<kTest>(_mm_loadu_pd(values + i + 6), p)],
    };
    std::memcpy(mask + i, halves, sizeof halves);
  }
  for (; i < count; ++i) mask[i] = passes<kTest>(values[i], pivot) ? 1 : 0;
}

void build_mask_sse2(const double* values, std::int32_t count, double pivot, MaskTest test,
                     std::uint8_t* mask) {
  switch (test) {
    case MaskTest::above: return build_mask_for<MaskTest::above>(values, count, pivot, mask);
    case MaskTest::at_or_below:
      return build_mask_for<MaskTest::at_or_below>(values, count, pivot, mask);
    case MaskTest::number: return build_mask_for<MaskTest::number>(values, count, pivot, mask);
    case MaskTest::nan: return build_mask_for<MaskTest::nan>(values, count, pivot, mask);
  }
}

// Entries are clamped to 1 (any nonzero byte is true) and summed eight bytes to a lane.
std::int32_t count_true_sse2(const std::uint8_t* mask, std::int32_t count) {
  const __m128i ones = _mm_set1_epi8(1);
  __m128i sums = _mm_setzero_si128();
  std::int64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_min_epu8(bytes, ones), _mm_setzero_si128()));
  }
  std::int64_t lane_sums[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lane_sums), sums);
  std::int64_t selected = lane_sums[0] + lane_sums[1];
  for (; i < count; ++i) selected += mask[i] != 0 ? 1 : 0;
  return static_cast<std::int32_t>(selected);
}

// Two values at a time: when only the second is selected the pair is swapped, then stored whole,
// which may write one place past the selected ones; so the vector loop runs only while two
// places remain in the block, and the last value is placed on its own.
void compress_sse2(const double* values, std::int32_t count, const std::uint8_t* mask,
                   double* selected, std::int32_t selected_count) {
  std::int64_t placed = 0;
  std::int64_t i = 0;
  for (; i + 2 <= count && placed + 2 <= selected_count; i += 2) {
    const int first = mask[i] != 0 ? 1 : 0;
    const int second = mask[i + 1] != 0 ? 1 : 0;
    const __m128d pair = _mm_loadu_pd(values + i);
    const __m128d swapped = _mm_shuffle_pd(pair, pair, 1);
    const __m128d take_swapped = _mm_castsi128_pd(_mm_set1_epi64x(-std::int64_t(second & ~first)));
    _mm_storeu_pd(selected + placed, _mm_or_pd(_mm_and_pd(take_swapped, swapped),
                                               _mm_andnot_pd(take_swapped, pair)));
    placed += first + second;
  }
  while (i < count && placed < selected_count) {
    std::uint64_t eight = 0;
    if (i + 8 <= count) std::memcpy(&eight, mask + i, sizeof eight);
    if (i + 8 <= count && eight == 0) {
      i += 8;
      continue;
    }
    selected[placed] = values[i];
    placed += mask[i] != 0 ? 1 : 0;
    ++i;
  }
}

}  // namespace

const SelectKernels kSelectSse2 = {
    "sse2", IsaLevel::sse2, build_mask_sse2, count_true_sse2, compress_sse2,
};
