// Storage of the work arrays: zero-initialised statics, so they sit in .bss and are never
// allocated; the system reserves them when the program is loaded.
#include "driver/arrays.h"

// Cache-line aligned so that the kernels' wide loads and stores never straddle a line needlessly.
alignas(64) double a[kMatrixElements];
alignas(64) double b[kMatrixElements];
alignas(64) double c[kVectorLength];
