// The timed bodies of the benchmark's tests, on arrays and sizes that the caller gives.
#pragma once

#include <cstdint>

// Test 1: `iterations` times, a(i, j) = sin(a(i, j)) over all of a, then b(i, j) = tan(b(i, j))
// over all of b; a and b are square matrices of order n.
void test1_trigonometry(double* a, double* b, std::int32_t n, std::int32_t iterations);

// Test 3: `iterations` times, a is shifted circularly by +1 along the first index into a fresh
// heap block, copied back and the block released; then b likewise by -1 along the second index.
void test3_memory_movement(double* a, double* b, std::int32_t n, std::int32_t iterations);
