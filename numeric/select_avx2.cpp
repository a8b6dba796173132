// Masks and the masked selection with 256-bit vectors (AVX2): compares, byte masks from a table
// of four-bit patterns, and the selection by a permutation table.
#include <immintrin.h>

#include <cstring>

#include "numeric/select.h"

namespace {

// The four mask bytes (1 or 0) of each four-bit compare result, as one little-endian word.
constexpr std::uint32_t kBytesOfBits[16] = {
    0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001, 0x00010100,
    0x00010101, 0x01000000, 0x01000001, 0x01000100, 0x01000101, 0x01010000, 0x01010001,
    0x01010100, 0x01010101,
};

// For each four-bit pattern, the 32-bit lanes that bring the selected doubles to the front.
alignas(32) constexpr std::int32_t kPackToFront[16][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, {2, 3, 0, 1, 0, 1, 0, 1},
    {0, 1, 2, 3, 0, 1, 0, 1}, {4, 5, 0, 1, 0, 1, 0, 1}, {0, 1, 4, 5, 0, 1, 0, 1},
    {2, 3, 4, 5, 0, 1, 0, 1}, {0, 1, 2, 3, 4, 5, 0, 1}, {6, 7, 0, 1, 0, 1, 0, 1},
    {0, 1, 6, 7, 0, 1, 0, 1}, {2, 3, 6, 7, 0, 1, 0, 1}, {0, 1, 2, 3, 6, 7, 0, 1},
    {4, 5, 6, 7, 0, 1, 0, 1}, {0, 1, 4, 5, 6, 7, 0, 1}, {2, 3, 4, 5, 6, 7, 0, 1},
    {0, 1, 2, 3, 4, 5, 6, 7},
};

template <MaskTest kTest>
bool passes(double x, double pivot) {
  if constexpr (kTest == MaskTest::above) return x > pivot;
  if constexpr (kTest == MaskTest::at_or_below) return x <= pivot || x != x;
  if constexpr (kTest == MaskTest::number) return x == x;
  return x != x;
}

template <MaskTest kTest>
int test_lanes(__m256d x, __m256d pivot) {
  if constexpr (kTest == MaskTest::above) {
    return _mm256_movemask_pd(_mm256_cmp_pd(x, pivot, _CMP_GT_OQ));
  }
  if constexpr (kTest == MaskTest::at_or_below) {
    return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(x, pivot, _CMP_LE_OQ),
                                           _mm256_cmp_pd(x, x, _CMP_UNORD_Q)));
  }
  if constexpr (kTest == MaskTest::number) {
    return _mm256_movemask_pd(_mm256_cmp_pd(x, x, _CMP_ORD_Q));
  }
  return _mm256_movemask_pd(_mm256_cmp_pd(x, x, _CMP_UNORD_Q));
}

template <MaskTest kTest>
void build_mask_for(const double* values, std::int32_t count, double pivot, std::uint8_t* mask) {
  const __m256d p = _mm256_set1_pd(pivot);
  std::int64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const std::uint32_t words[4] = {
        kBytesOfBits[test_lanes<kTest>(_mm256_loadu_pd(values + i), p)],
        kBytesOfBits[test_lanes<kTest>(_mm256_loadu_pd(values + i + 4), p)],
        kBytesOfBits[test_lanes<kTest>(_mm256_loadu_pd(values + i + 8), p)],
        kBytesOfBits[test_lanes<kTest>(_mm256_loadu_pd(values + i + 12), p)],
    };
    std::memcpy(mask + i, words, sizeof words);
  }
  for (; i < count; ++i) mask[i] = passes<kTest>(values[i], pivot) ? 1 : 0;
}

void build_mask_avx2(const double* values, std::int32_t count, double pivot, MaskTest test,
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
std::int32_t count_true_avx2(const std::uint8_t* mask, std::int32_t count) {
  const __m256i ones = _mm256_set1_epi8(1);
  __m256i sums = _mm256_setzero_si256();
  std::int64_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_min_epu8(bytes, ones),
                                                  _mm256_setzero_si256()));
  }
  std::int64_t lane_sums[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lane_sums), sums);
  std::int64_t selected = lane_sums[0] + lane_sums[1] + lane_sums[2] + lane_sums[3];
  for (; i < count; ++i) selected += mask[i] != 0 ? 1 : 0;
  return static_cast<std::int32_t>(selected);
}

// Four values at a time are permuted to the front and stored whole, which writes up to three
// places past the selected ones; so the vector loop runs only while four places remain in the
// block. The last few selected values are placed one by one, stepping over runs of false
// entries eight at a time.
void compress_avx2(const double* values, std::int32_t count, const std::uint8_t* mask,
                   double* selected, std::int32_t selected_count) {
  const __m128i zero = _mm_setzero_si128();
  std::int64_t placed = 0;
  std::int64_t i = 0;
  for (; i + 4 <= count && placed + 4 <= selected_count; i += 4) {
    std::int32_t word;
    std::memcpy(&word, mask + i, sizeof word);
    const int bits =
        ~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_cvtsi32_si128(word), zero)) & 0xF;
    const __m256i order =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kPackToFront[bits]));
    const __m256i packed =
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_loadu_pd(values + i)), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(selected + placed), packed);
    placed += _mm_popcnt_u32(static_cast<unsigned>(bits));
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

const SelectKernels kSelectAvx2 = {
    "avx2", IsaLevel::avx2, build_mask_avx2, count_true_avx2, compress_avx2,
};
