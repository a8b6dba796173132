// Entry points for tests and benchmarks that run the routines of sub with a named kernel variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The variants of asg1d's column kernels that this processor runs, widest first ("avx512",
// "avx2", "sse2", "portable"); asg1d itself always takes the first.
std::vector<std::string> asg1d_variants();

// asg1d with the named variant; false (and nothing touched) when the name is unknown or the
// processor cannot run it.
bool asg1d_with_variant(const std::string& variant, double* mat, const double* rhs, double* x,
                        std::int32_t* ipvt, std::int32_t n, std::int32_t key);

// The variants of the sort's mask and selection kernels that this processor runs, widest first;
// qsort_reals itself always takes the first.
std::vector<std::string> qsort_reals_variants();

// qsort_reals with the named variant; false (and nothing touched) when the name is unknown or
// the processor cannot run it.
bool qsort_reals_with_variant(const std::string& variant, const double* data,
                              std::ptrdiff_t data_stride, std::int32_t n, double* sorted,
                              std::ptrdiff_t sorted_stride);
