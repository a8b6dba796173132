// The portable micro-kernel of the matrix product: plain C++ on 4 × 4 tiles, for any x86-64.
#include "driver/kernels/product_kernels.h"

namespace {
constexpr int kRows = 4;
constexpr int kColumns = 4;
}  // namespace

void gemm_kernel_portable_4x4(std::int64_t kc, const double* left_panel, const double* right_panel,
                              double* result, std::int64_t ld, int rows, int cols,
                              bool accumulate) {
  // The tile is held column by column and starts at zero, so with kc = 0 the corner is stored as
  // zeros, or left unchanged when accumulating.
  double tile[kColumns][kRows] = {};
  for (std::int64_t k = 0; k < kc; ++k) {
    // The full 4 × 4 tile is always computed, since the panels are zero-padded past rows and cols.
    for (int j = 0; j < kColumns; ++j) {
      const double scale = right_panel[j];
      for (int i = 0; i < kRows; ++i) tile[j][i] += left_panel[i] * scale;
    }
    left_panel += kRows;
    right_panel += kColumns;
  }
  // Only the valid corner reaches result: with rows = 3 and cols = 2, six values are written.
  for (int j = 0; j < cols; ++j) {
    double* column = result + j * ld;
    for (int i = 0; i < rows; ++i) column[i] = accumulate ? column[i] + tile[j][i] : tile[j][i];
  }
}
