// The circular shift of a square column-major matrix along one index, into a separate block.
#pragma once

#include <cstdint>

// dim 1: result(i, j) = source(i', j) with i' = ((i - 1 + shift) mod n) + 1;
// dim 2: result(i, j) = source(i, j') with j' = ((j - 1 + shift) mod n) + 1;
// the remainder taken in 0 … n-1 also for a negative shift. Every element of result is written.
void circular_shift(const double* source, double* result, std::int32_t n, std::int32_t shift,
                    std::int32_t dim);
