// The three large work arrays of the benchmark, in static storage for the whole process.
#pragma once

#include "driver/sizes.h"

// Square matrices of order kOrder, column by column: element (i, j) is at (i-1) + kOrder·(j-1).
extern double a[kMatrixElements];
extern double b[kMatrixElements];
// The vector that test 5 sorts.
extern double c[kVectorLength];
