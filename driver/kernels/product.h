// The matrix product of the fourth test, computed in-process by our own kernels.
#pragma once

#include <cstdint>

// result(i, j) = sum over k of left(i, k) · right(k, j) for square column-major matrices of
// order n; result is distinct from both operands, which are only read. The fastest variant the
// processor runs is chosen once.
void matrix_product(const double* left, const double* right, double* result, std::int32_t n);
