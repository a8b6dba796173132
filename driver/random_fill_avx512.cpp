// The random lanes with AVX-512: one 512-bit register holds one state word of all eight lanes.
// GCC 12's AVX-512 shift and rotate intrinsics pass an intentionally undefined vector as the
// unused merge operand, which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "driver/random_stream.h"

void random_lanes_avx512(RandomLanes& lanes, double* out, std::size_t steps) {
  __m512i s0 = _mm512_loadu_si512(lanes.word[0]);
  __m512i s1 = _mm512_loadu_si512(lanes.word[1]);
  __m512i s2 = _mm512_loadu_si512(lanes.word[2]);
  __m512i s3 = _mm512_loadu_si512(lanes.word[3]);
  const __m512d unit = _mm512_set1_pd(0x1.0p-53);
  for (std::size_t step = 0; step < steps; ++step, out += kRandomLanes) {
    // The 53 top bits are below 2^53, so the signed conversion is exact.
    const __m512i k = _mm512_srli_epi64(_mm512_add_epi64(s0, s3), 11);
    _mm512_storeu_pd(out, _mm512_mul_pd(_mm512_cvtepi64_pd(k), unit));
    const __m512i t = _mm512_slli_epi64(s1, 17);
    s2 = _mm512_xor_si512(s2, s0);
    s3 = _mm512_xor_si512(s3, s1);
    s1 = _mm512_xor_si512(s1, s2);
    s0 = _mm512_xor_si512(s0, s3);
    s2 = _mm512_xor_si512(s2, t);
    s3 = _mm512_rol_epi64(s3, 45);
  }
  _mm512_storeu_si512(lanes.word[0], s0);
  _mm512_storeu_si512(lanes.word[1], s1);
  _mm512_storeu_si512(lanes.word[2], s2);
  _mm512_storeu_si512(lanes.word[3], s3);
}

#pragma GCC diagnostic pop
