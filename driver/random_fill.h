// The process's one stream of uniform random values and the fill that draws from it.
#pragma once

#include <cstddef>

// Replaces array[0 … count-1], in storage order, by the next values of the stream: k × 2^-53
// with k uniform in 0 … 2^53 - 1. The first call of the process seeds the stream from 8 bytes of
// gather_seed_entropy; every later call continues it.
void fill_random(double* array, std::size_t count);
