// The descending recursive sort qsort_reals, built from masks, selections and heap blocks.
#include "numeric/sub.h"

#include <cstring>

#include "driver/platform/heap.h"
#include "numeric/select.h"
#include "numeric/sub_variants.h"

namespace {

// Values in random order never nest this deep: the height of the recursion grows like 4.3 ln n
// (the driver's 30 million values nest about 64 deep, the largest n that fits in 32 bits some
// 90) with a spread of a few calls and a tail that falls off exponentially. Input already in
// order (or long runs of equal values) nests one call per element; from this depth on, a part is
// sorted by merging instead, into the same order, so that no input can run the stack out (the
// Windows builds have 2 MiB), and what ordered input holds along the chain of calls stays below
// 24 bytes per element for each of the levels up to this bound.
constexpr int kDeepestRecursion = 160;

// The order of the result: a before b. Numbers by value, largest first; NaN below every number;
// equal values (and +0 against -0, and NaN against NaN) are not before one another.
bool ranks_above(double a, double b) { return a > b || (b != b && a == a); }

// Bottom-up merge sort, stable, with one heap block of two buffers and no recursion. Merging
// takes from the right run only when its head ranks strictly above the left run's, so equal
// values keep their input order, the same order the recursive scheme produces.
void sort_by_merging(const double* data, std::ptrdiff_t data_stride, std::int32_t n,
                     double* sorted, std::ptrdiff_t sorted_stride) {
  const std::int64_t count = n;
  double* buffers = static_cast<double*>(heap_take(2 * sizeof(double) * std::size_t(count)));
  double* from = buffers;
  double* to = buffers + count;
  for (std::int64_t i = 0; i < count; ++i) from[i] = data[i * data_stride];
  for (std::int64_t width = 1; width < count; width *= 2) {
    for (std::int64_t start = 0; start < count; start += 2 * width) {
      const std::int64_t middle = start + width < count ? start + width : count;
      const std::int64_t end = start + 2 * width < count ? start + 2 * width : count;
      std::int64_t left = start, right = middle, out = start;
      while (left < middle && right < end) {
        to[out++] = ranks_above(from[right], from[left]) ? from[right++] : from[left++];
      }
      while (left < middle) to[out++] = from[left++];
      while (right < end) to[out++] = from[right++];
    }
    double* done = to;
    to = from;
    from = done;
  }
  for (std::int64_t i = 0; i < count; ++i) sorted[i * sorted_stride] = from[i];
  heap_release(buffers);
}

void* take_reals(std::int32_t count) {
  return heap_take(count > 0 ? sizeof(double) * static_cast<std::size_t>(count) : 1);
}

}  // namespace

// One call of the sort at nesting `depth` (the outermost call is 1). Local to this file, with C
// linkage so that a backtrace from inside the sort names its levels plainly.
extern "C" {
static void qsort_reals_level(const double* data, std::ptrdiff_t data_stride,
                              std::int32_t n, double* sorted, std::ptrdiff_t sorted_stride,
                              int depth, const SelectKernels& kernels) {
  if (n <= 1) {
    if (n == 1) sorted[0] = data[0];
    return;
  }
  if (depth > kDeepestRecursion) {
    sort_by_merging(data, data_stride, n, sorted, sorted_stride);
    return;
  }
  const std::size_t rest = static_cast<std::size_t>(n) - 1;
  const double* after_pivot = data + data_stride;
  double* work = static_cast<double*>(take_reals(n));
  const double pivot = data[0];
  // A NaN pivot ranks below every number: the numbers form the upper part, the other NaNs
  // (its equals) the lower part. A number pivot sends NaNs to the lower part.
  const bool pivot_is_nan = pivot != pivot;

  std::uint8_t* mask = static_cast<std::uint8_t*>(heap_take(rest));
  build_mask(kernels, after_pivot, data_stride, n - 1, pivot,
             pivot_is_nan ? MaskTest::number : MaskTest::above, mask);
  const Selection upper = select_reals(kernels, after_pivot, data_stride, n - 1, mask);
  heap_release(mask);
  double* upper_sorted = static_cast<double*>(take_reals(upper.count));
  qsort_reals_level(upper.block, 1, upper.count, upper_sorted, 1, depth + 1, kernels);
  heap_release(upper.block);
  std::memcpy(work, upper_sorted, sizeof(double) * static_cast<std::size_t>(upper.count));
  heap_release(upper_sorted);

  work[upper.count] = data[0];

  mask = static_cast<std::uint8_t*>(heap_take(rest));
  build_mask(kernels, after_pivot, data_stride, n - 1, pivot,
             pivot_is_nan ? MaskTest::nan : MaskTest::at_or_below, mask);
  const Selection lower = select_reals(kernels, after_pivot, data_stride, n - 1, mask);
  heap_release(mask);
  double* lower_sorted = static_cast<double*>(take_reals(lower.count));
  qsort_reals_level(lower.block, 1, lower.count, lower_sorted, 1, depth + 1, kernels);
  heap_release(lower.block);
  std::memcpy(work + upper.count + 1, lower_sorted,
              sizeof(double) * static_cast<std::size_t>(lower.count));
  heap_release(lower_sorted);

  if (sorted_stride == 1) {
    std::memcpy(sorted, work, sizeof(double) * static_cast<std::size_t>(n));
  } else {
    for (std::int64_t i = 0; i < n; ++i) sorted[i * sorted_stride] = work[i];
  }
  heap_release(work);
}
}  // extern "C"

void qsort_reals(const double* data, std::ptrdiff_t data_stride, std::int32_t n, double* sorted,
                 std::ptrdiff_t sorted_stride) {
  qsort_reals_level(data, data_stride, n, sorted, sorted_stride, 1, chosen_select_kernels());
}

std::vector<std::string> qsort_reals_variants() { return runnable_select_variants(); }

bool qsort_reals_with_variant(const std::string& variant, const double* data,
                              std::ptrdiff_t data_stride, std::int32_t n, double* sorted,
                              std::ptrdiff_t sorted_stride) {
  const SelectKernels* kernels = runnable_select_kernels(variant);
  if (kernels == nullptr) return false;
  qsort_reals_level(data, data_stride, n, sorted, sorted_stride, 1, *kernels);
  return true;
}
