// Reads the processor's feature flags with CPUID and checks with XGETBV that the operating
// system saves the wide registers, so a variant is chosen only when it can really run.
#include "driver/kernels/cpu_features.h"

#include <cpuid.h>
#include <cstdint>

namespace {

std::uint64_t read_xcr0() {
  std::uint32_t lo = 0, hi = 0;
  // xgetbv with ecx = 0; encoded as bytes so the baseline build needs no -mxsave.
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

CpuFeatures detect() {
  CpuFeatures f;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
  f.sse2 = (edx >> 26) & 1;
  const bool osxsave = (ecx >> 27) & 1;
  const bool avx = (ecx >> 28) & 1;
  const bool fma = (ecx >> 12) & 1;
  if (!osxsave || !avx) return f;
  const std::uint64_t xcr0 = read_xcr0();
  const bool ymm_saved = (xcr0 & 0x6) == 0x6;     // SSE and AVX state
  const bool zmm_saved = (xcr0 & 0xE6) == 0xE6;   // plus opmask, ZMM_Hi256, Hi16_ZMM
  if (__get_cpuid_max(0, nullptr) < 7) return f;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  if (ymm_saved) {
    f.avx2 = (ebx >> 5) & 1;
    f.fma = f.avx2 && fma;
  }
  if (ymm_saved && zmm_saved) {
    f.avx512f = (ebx >> 16) & 1;
    f.avx512dq = (ebx >> 17) & 1;
    f.avx512bw = (ebx >> 30) & 1;
    f.avx512vl = (ebx >> 31) & 1;
  }
  return f;
}

}  // namespace

const CpuFeatures& cpu_features() {
  static const CpuFeatures features = detect();
  return features;
}

bool cpu_supports(IsaLevel level) {
  const CpuFeatures& f = cpu_features();
  switch (level) {
    case IsaLevel::portable: return true;
    case IsaLevel::sse2: return f.sse2;
    case IsaLevel::avx2: return f.avx2;
    case IsaLevel::avx2_fma: return f.avx2 && f.fma;
    case IsaLevel::avx512:
      return f.avx512f && f.avx512dq && f.avx512bw && f.avx512vl && f.fma;
  }
  return false;
}

const char* isa_level_name(IsaLevel level) {
  switch (level) {
    case IsaLevel::portable: return "portable";
    case IsaLevel::sse2: return "sse2";
    case IsaLevel::avx2: return "avx2";
    case IsaLevel::avx2_fma: return "avx2_fma";
    case IsaLevel::avx512: return "avx512";
  }
  return "?";
}
