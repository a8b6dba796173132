// Test and benchmark entry points that run the matrix product with one named variant.
#pragma once

#include <cstdint>

#include "driver/kernels/cpu_features.h"

// Upper bounds of the cache blocks, in rows of the left operand (mc), steps of the inner
// dimension (kc) and columns of the right operand (nc).
struct ProductBlocking {
  std::int32_t mc;
  std::int32_t kc;
  std::int32_t nc;
};

// The variants in order of preference; the product runs the first one the processor supports.
int product_variant_count();
const char* product_variant_name(int index);
IsaLevel product_variant_level(int index);

// The name of the variant that matrix_product runs on this processor.
const char* product_variant_chosen();

// matrix_product with the named variant and, when `blocking` is given, its block bounds in
// place of the variant's own. Returns false, and touches nothing, when no variant has that name or
// the processor cannot run it.
bool matrix_product_with_variant(const char* name, const double* left, const double* right,
                                 double* result, std::int32_t n,
                                 const ProductBlocking* blocking = nullptr);
