// The solver's column loops in plain scalar form: the reference the vector variants must match.
#include "numeric/elimination_kernels.h"

#include <cmath>

namespace {

// The pivot rule applied in row order: a row replaces the choice unless the largest magnitude
// so far is at least its own, so a NaN on either side of the comparison moves the choice on.
std::int64_t find_pivot_portable(const double* column, std::int64_t length) {
  double largest = 0.0;
  std::int64_t pivot = 0;
  for (std::int64_t i = 0; i < length; ++i) {
    const double magnitude = std::fabs(column[i]);
    if (!(largest >= magnitude)) {
      largest = magnitude;
      pivot = i;
    }
  }
  return pivot;
}

void negate_scaled_portable(double* column, std::int64_t length, double reciprocal) {
  for (std::int64_t i = 0; i < length; ++i) column[i] = -(column[i] * reciprocal);
}

void add_scaled_portable(double* y, const double* x, std::int64_t length, double scale) {
  for (std::int64_t i = 0; i < length; ++i) y[i] = x[i] * scale + y[i];
}

void eliminate_block_portable(double* mat, std::int64_t n, std::int64_t k) {
  const double* multipliers = mat + k * n + k + 1;
  for (std::int64_t j = k + 1; j < n; ++j) {
    double* column = mat + j * n;
    add_scaled_portable(column + k + 1, multipliers, n - k - 1, column[k]);
  }
}

}  // namespace

const EliminationKernels kEliminationPortable = {
    "portable", IsaLevel::portable, find_pivot_portable, negate_scaled_portable,
    add_scaled_portable, eliminate_block_portable,
};
