// The timed bodies of the benchmark's tests, on arrays and sizes that the caller gives.
#pragma once

#include <cstdint>

// C linkage, so that a backtrace from inside a test names its body plainly.
extern "C" {

// Test 1: `iterations` times, a(i, j) = sin(a(i, j)) over all of a, then b(i, j) = tan(b(i, j))
// over all of b; a and b are square matrices of order n.
void test1_trigonometry(double* a, double* b, std::int32_t n, std::int32_t iterations);

// Test 2: one call of asg1d that factorises a (order n) in place and solves a · x = rhs, leaving
// the row exchanges in ipvt(1 … n-1).
void test2_linear_system(double* a, const double* rhs, double* x, std::int32_t* ipvt,
                         std::int32_t n);

// Test 3: `iterations` times, a is shifted circularly by +1 along the first index into a fresh
// heap block, copied back and the block released; then b likewise by -1 along the second index.
void test3_memory_movement(double* a, double* b, std::int32_t n, std::int32_t iterations);

// Test 4: `iterations` times, a is refilled from the random stream, a · b formed into a fresh
// heap block, copied into a and the block released; b is only read.
void test4_matrix_products(double* a, const double* b, std::int32_t n, std::int32_t iterations);

// Test 5: c(1 … length) sorted into non-increasing order through a result block of its size that
// is copied back into c and released.
void test5_sort(double* c, std::int32_t length);

}  // extern "C"
