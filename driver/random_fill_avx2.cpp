// The random lanes with AVX2: two 256-bit registers per state word, lanes 0-3 and lanes 4-7.
#include <immintrin.h>

#include "driver/random_stream.h"

namespace {

struct HalfLanes {
  __m256i s0, s1, s2, s3;
};

HalfLanes load_half(const RandomLanes& lanes, int first) {
  auto word = [&](int w) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&lanes.word[w][first]));
  };
  return HalfLanes{word(0), word(1), word(2), word(3)};
}

void store_half(const HalfLanes& h, RandomLanes& lanes, int first) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.word[0][first]), h.s0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.word[1][first]), h.s1);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.word[2][first]), h.s2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.word[3][first]), h.s3);
}

// AVX2 has no 64-bit integer conversion. k < 2^53 is split into its high 21 and low 32 bits,
// each placed in the significand of a double whose exponent already carries the factor 2^-53:
// hi as 2^31 + hi·2^-21, lo as 2^-1 + lo·2^-53. (hi part - (2^31 + 2^-1)) + lo part is then
// k·2^-53 with no rounding, since every intermediate is a multiple of 2^-53 below 2^53 of them.
__m256d exact_value(__m256i k) {
  const __m256i lo_exponent = _mm256_set1_epi64x(0x3fe0000000000000);
  const __m256i hi_exponent = _mm256_set1_epi64x(0x41e0000000000000);
  const __m256d both_offsets = _mm256_set1_pd(0x1.00000001p31);
  const __m256i lo = _mm256_blend_epi32(k, lo_exponent, 0b10101010);
  const __m256i hi = _mm256_or_si256(_mm256_srli_epi64(k, 32), hi_exponent);
  return _mm256_add_pd(_mm256_sub_pd(_mm256_castsi256_pd(hi), both_offsets),
                       _mm256_castsi256_pd(lo));
}

__m256d value_and_step(HalfLanes& h) {
  const __m256i k = _mm256_srli_epi64(_mm256_add_epi64(h.s0, h.s3), 11);
  const __m256i t = _mm256_slli_epi64(h.s1, 17);
  h.s2 = _mm256_xor_si256(h.s2, h.s0);
  h.s3 = _mm256_xor_si256(h.s3, h.s1);
  h.s1 = _mm256_xor_si256(h.s1, h.s2);
  h.s0 = _mm256_xor_si256(h.s0, h.s3);
  h.s2 = _mm256_xor_si256(h.s2, t);
  h.s3 = _mm256_or_si256(_mm256_slli_epi64(h.s3, 45), _mm256_srli_epi64(h.s3, 19));
  return exact_value(k);
}

}  // namespace

void random_lanes_avx2(RandomLanes& lanes, double* out, std::size_t steps) {
  HalfLanes low = load_half(lanes, 0);
  HalfLanes high = load_half(lanes, 4);
  for (std::size_t step = 0; step < steps; ++step, out += kRandomLanes) {
    _mm256_storeu_pd(out, value_and_step(low));
    _mm256_storeu_pd(out + 4, value_and_step(high));
  }
  store_half(low, lanes, 0);
  store_half(high, lanes, 4);
}
