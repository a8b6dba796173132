// The circular shift, built from whole runs of adjacent values so it moves data at memcpy speed.
#include "driver/kernels/shift.h"

#include <cstddef>
#include <cstring>

namespace {

void copy_values(double* to, const double* from, std::size_t count) {
  std::memcpy(to, from, count * sizeof(double));
}

// Along the second index whole columns move, and columns that stay neighbours are adjacent in
// both blocks: the result is two contiguous runs.
void shift_columns(const double* source, double* result, std::size_t n, std::size_t r) {
  copy_values(result, source + r * n, (n - r) * n);
  copy_values(result + (n - r) * n, source, r * n);
}

// Along the first index each column rotates by r within itself. Within a column, rows 0 … n-r-1
// take the value r places further on and rows n-r … n-1 the value n-r places back; either rule
// alone holds across column boundaries too, so one run over the whole block places the larger
// group of every column at once. The smaller group is then overwritten column by column.
void shift_rows(const double* source, double* result, std::size_t n, std::size_t r) {
  const std::size_t total = n * n;
  const std::size_t back = n - r;
  if (r <= back) {
    copy_values(result, source + r, total - r);
    for (std::size_t column = 0; column < total; column += n) {
      copy_values(result + column + back, source + column, r);
    }
  } else {
    copy_values(result + back, source, total - back);
    for (std::size_t column = 0; column < total; column += n) {
      copy_values(result + column, source + column + r, back);
    }
  }
}

}  // namespace

void circular_shift(const double* source, double* result, std::int32_t n, std::int32_t shift,
                    std::int32_t dim) {
  if (n <= 0) return;
  std::int64_t remainder = static_cast<std::int64_t>(shift) % n;
  if (remainder < 0) remainder += n;
  const auto order = static_cast<std::size_t>(n);
  const auto r = static_cast<std::size_t>(remainder);
  if (r == 0) {
    copy_values(result, source, order * order);
  } else if (dim == 1) {
    shift_rows(source, result, order, r);
  } else {
    shift_columns(source, result, order, r);
  }
}
