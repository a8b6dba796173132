// Instruction-set features of the processor we run on, read once from CPUID and XGETBV.
#pragma once

struct CpuFeatures {
  bool sse2 = false;
  bool avx2 = false;     // AVX2 with the OS saving the 256-bit registers
  bool fma = false;      // FMA3, usable only where avx2 is usable too
  bool avx512f = false;  // AVX-512 Foundation with the OS saving opmask and 512-bit state
  bool avx512dq = false;
  bool avx512bw = false;
  bool avx512vl = false;
};

// The features of this processor, detected on the first call and kept for the process.
const CpuFeatures& cpu_features();

// What a kernel variant needs; a dispatch table lists one of these per variant.
enum class IsaLevel { portable, sse2, avx2, avx2_fma, avx512 };

// True when the processor can run code built for `level` (avx512 means F, DQ, BW and VL).
bool cpu_supports(IsaLevel level);

// A short name for reports and test names: "portable", "sse2", "avx2", "avx2_fma", "avx512".
const char* isa_level_name(IsaLevel level);
