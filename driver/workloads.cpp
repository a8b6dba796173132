// The timed bodies: each is exactly its test's steps, in order, every iteration done in full.
#include "driver/workloads.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "driver/kernels/product.h"
#include "driver/kernels/shift.h"
#include "driver/platform/heap.h"
#include "driver/random_fill.h"
#include "numeric/sub.h"

namespace {

std::size_t elements_of(std::int32_t n) {
  // Both factors are widened before the product, so an order of 2500 gives 6,250,000 with no
  // 32-bit overflow.
  return static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
}

}  // namespace

void test1_trigonometry(double* a, double* b, std::int32_t n, std::int32_t iterations) {
  const std::size_t count = elements_of(n);
  // Storage order is column by column, row index fastest, so one run over the block is it.
  for (std::int32_t iter = 1; iter <= iterations; ++iter) {
    // Each sweep overwrites its matrix in place, so every iteration works on the previous one's
    // results.
    for (std::size_t k = 0; k < count; ++k) a[k] = std::sin(a[k]);
    for (std::size_t k = 0; k < count; ++k) b[k] = std::tan(b[k]);
  }
}

void test2_linear_system(double* a, const double* rhs, double* x, std::int32_t* ipvt,
                         std::int32_t n) {
  // Key 1 makes asg1d factorise a before solving; with another key it would only solve with what a
  // and ipvt already hold.
  asg1d(a, rhs, x, ipvt, n, 1);
}

void test3_memory_movement(double* a, double* b, std::int32_t n, std::int32_t iterations) {
  const std::size_t bytes = elements_of(n) * sizeof(double);
  for (std::int32_t iter = 1; iter <= iterations; ++iter) {
    auto* block = static_cast<double*>(heap_take(bytes));
    // The shifted matrix goes into the fresh block, and the copy back makes it the input of the
    // next iteration.
    circular_shift(a, block, n, 1, 1);
    std::memcpy(a, block, bytes);
    heap_release(block);

    block = static_cast<double*>(heap_take(bytes));
    circular_shift(b, block, n, -1, 2);
    std::memcpy(b, block, bytes);
    heap_release(block);
  }
}

void test4_matrix_products(double* a, const double* b, std::int32_t n, std::int32_t iterations) {
  const std::size_t count = elements_of(n);
  const std::size_t bytes = count * sizeof(double);
  for (std::int32_t iter = 1; iter <= iterations; ++iter) {
    // Each iteration draws the next count values of the process-wide stream. The product copied
    // into a is overwritten by the next refill, so only the last one remains.
    fill_random(a, count);
    auto* block = static_cast<double*>(heap_take(bytes));
    matrix_product(a, b, block, n);
    std::memcpy(a, block, bytes);
    heap_release(block);
  }
}

void test5_sort(double* c, std::int32_t length) {
  const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(double);
  auto* block = static_cast<double*>(heap_take(bytes));
  // The sorted values land in block, not in c, hence the copy back before the block is released.
  qsort_reals(c, 1, length, block, 1);
  std::memcpy(c, block, bytes);
  heap_release(block);
}
