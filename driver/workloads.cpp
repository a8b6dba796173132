// The timed bodies: each is exactly its test's steps, in order, every iteration done in full.
#include "driver/workloads.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "driver/kernels/shift.h"
#include "driver/platform/heap.h"

namespace {

std::size_t elements_of(std::int32_t n) {
  return static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
}

}  // namespace

void test1_trigonometry(double* a, double* b, std::int32_t n, std::int32_t iterations) {
  const std::size_t count = elements_of(n);
  // Storage order is column by column, row index fastest, so one run over the block is it.
  for (std::int32_t iter = 1; iter <= iterations; ++iter) {
    for (std::size_t k = 0; k < count; ++k) a[k] = std::sin(a[k]);
    for (std::size_t k = 0; k < count; ++k) b[k] = std::tan(b[k]);
  }
}

void test3_memory_movement(double* a, double* b, std::int32_t n, std::int32_t iterations) {
  const std::size_t bytes = elements_of(n) * sizeof(double);
  for (std::int32_t iter = 1; iter <= iterations; ++iter) {
    auto* block = static_cast<double*>(heap_take(bytes));
    circular_shift(a, block, n, 1, 1);
    std::memcpy(a, block, bytes);
    heap_release(block);

    block = static_cast<double*>(heap_take(bytes));
    circular_shift(b, block, n, -1, 2);
    std::memcpy(b, block, bytes);
    heap_release(block);
  }
}
