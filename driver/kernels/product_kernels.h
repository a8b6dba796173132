// The micro-kernels of the matrix product: one shared signature, one file per instruction set.
#pragma once

#include <cstdint>

// One micro-kernel call multiplies a packed micro-panel of the left operand (kc steps of
// `tile_rows` values each, one column of the tile per step) by a packed micro-panel of the right
// operand (kc steps of `tile_columns` values each, one row of the tile per step) and stores the
// rows × cols corner of that tile into `result` (columns `ld` elements apart), or adds it to what
// is there when `accumulate` is set. Panels are padded with zeros up to the full tile, so only the
// store needs to know about rows < tile_rows or cols < tile_columns.
using ProductKernel = void (*)(std::int64_t kc, const double* left_panel, const double* right_panel,
                               double* result, std::int64_t ld, int rows, int cols,
                               bool accumulate);

// Plain C++: 4 × 4 tiles, the reference every other kernel is checked against.
void gemm_kernel_portable_4x4(std::int64_t kc, const double* left_panel, const double* right_panel,
                              double* result, std::int64_t ld, int rows, int cols, bool accumulate);

// AVX2 with FMA: 8 × 6 tiles, twelve 256-bit accumulators.
void gemm_kernel_avx2_8x6(std::int64_t kc, const double* left_panel, const double* right_panel,
                          double* result, std::int64_t ld, int rows, int cols, bool accumulate);

// AVX-512 (F, DQ, BW, VL) with FMA: 24 × 8 tiles, twenty-four 512-bit accumulators.
void gemm_kernel_avx512_24x8(std::int64_t kc, const double* left_panel, const double* right_panel,
                             double* result, std::int64_t ld, int rows, int cols, bool accumulate);
