// The module sub: the dense linear-system solver and the descending recursive sort.
#pragma once

#include <cstddef>
#include <cstdint>

// The routines have C linkage so that backtraces name them plainly, with nothing to demangle.
extern "C" {

// Solves mat · x = rhs of order n by Gaussian elimination with partial pivoting. With key 1 it
// first factorises mat in place (row exchanges recorded in ipvt(1 … n-1)); with any other key it
// solves with the factors and exchanges of an earlier factorising call. mat is column-major with
// leading dimension n; indices in the comments are 1-based.
void asg1d(double* mat, const double* rhs, double* x, std::int32_t* ipvt, std::int32_t n,
           std::int32_t key);

// Writes the n values data(1 … n) (each `data_stride` elements after the one before) into
// sorted(1 … n) (at `sorted_stride`) in non-increasing order, stably; NaNs rank below every
// number and come last, in their input order. All temporaries come from the checked heap and
// are released before it returns.
void qsort_reals(const double* data, std::ptrdiff_t data_stride, std::int32_t n, double* sorted,
                 std::ptrdiff_t sorted_stride);

}  // extern "C"
