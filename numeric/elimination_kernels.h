// The column loops of the linear-system solver, one table per instruction set.
#pragma once

#include <cstdint>

#include "driver/kernels/cpu_features.h"

// Every kernel works elementwise down one column at unit stride, with a separate rounded
// multiply and add (never a fused multiply-add), so all tables give the same bits; they differ
// only in how many elements they handle per instruction. Offsets and lengths are 0-based.
struct EliminationKernels {
  const char* name;
  IsaLevel level;
  // The offset in column[0 … length) of the first of the largest magnitudes, 0 when all are
  // zero; -1 when the column holds a NaN, where the caller applies the pivot rule in row order.
  std::int64_t (*find_pivot)(const double* column, std::int64_t length);
  // column[i] = -(column[i] · reciprocal)
  void (*negate_scaled)(double* column, std::int64_t length, double reciprocal);
  // y[i] = x[i] · scale + y[i]
  void (*add_scaled)(double* y, const double* x, std::int64_t length, double scale);
  // The trailing-block update of step k of an order-n factorisation: for each column
  // j = k+1 … n-1 in turn, rows k+1 … n-1 get add_scaled with the multipliers of column k and
  // the scale mat(k, j).
  void (*eliminate_block)(double* mat, std::int64_t n, std::int64_t k);
};

extern const EliminationKernels kEliminationPortable;
extern const EliminationKernels kEliminationSse2;
extern const EliminationKernels kEliminationAvx2;
extern const EliminationKernels kEliminationAvx512;
