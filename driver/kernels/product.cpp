// The matrix product: cache blocking and packing around a per-instruction-set micro-kernel, and
// the one place that picks the kernel for this processor.
#include "driver/kernels/product.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/kernels/cpu_features.h"
#include "driver/kernels/product_kernels.h"
#include "driver/kernels/product_variants.h"
#include "driver/platform/heap.h"

namespace {

struct ProductVariant {
  const char* name;
  IsaLevel level;
  ProductKernel kernel;
  int tile_rows;     // mr: rows of the result tile the kernel keeps in registers
  int tile_columns;  // nr: its columns
  ProductBlocking blocking;
};

// First match wins, so the widest instruction set comes first. The blocks keep one packed
// micro-panel of the right operand (kc × nr) in L1, the packed block of the left operand
// (mc × kc) in L2 and the packed block of the right operand (kc × nc) in L3.
const ProductVariant kVariants[] = {
    {"avx512_24x8", IsaLevel::avx512, gemm_kernel_avx512_24x8, 24, 8, {240, 384, 2560}},
    {"avx2_8x6", IsaLevel::avx2_fma, gemm_kernel_avx2_8x6, 8, 6, {192, 384, 2520}},
    {"portable_4x4", IsaLevel::portable, gemm_kernel_portable_4x4, 4, 4, {128, 256, 2048}},
};
constexpr int kVariantCount = sizeof(kVariants) / sizeof(kVariants[0]);

const ProductVariant* find_variant(const char* name) {
  for (const ProductVariant& v : kVariants) {
    if (std::strcmp(v.name, name) == 0) return &v;
  }
  return nullptr;
}

const ProductVariant& chosen_variant() {
  static const ProductVariant* const chosen = [] {
    for (const ProductVariant& v : kVariants) {
      if (cpu_supports(v.level)) return &v;
    }
    return &kVariants[kVariantCount - 1];
  }();
  return *chosen;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// Splits `n` into the fewest blocks of at most `bound` and makes them as even as the multiple
// `step` allows, so the last block is not a thin remainder.
std::int64_t even_block(std::int64_t n, std::int64_t bound, std::int64_t step) {
  if (bound < 1) bound = 1;
  const std::int64_t blocks = ceil_div(n, bound);
  return ceil_div(ceil_div(n, blocks), step) * step;
}

// Packs rows [0, rows) and steps [0, depth) of the column-major block at `source` into
// micro-panels of `tile_rows` rows: within a panel the tile_rows values of one step lie
// together, in step order, the rows past `rows` padded with zeros.
void pack_left(const double* source, std::int64_t ld, std::int64_t rows, std::int64_t depth,
               int tile_rows, double* packed) {
  for (std::int64_t i0 = 0; i0 < rows; i0 += tile_rows) {
    const std::int64_t height = rows - i0 < tile_rows ? rows - i0 : tile_rows;
    const double* column = source + i0;
    for (std::int64_t k = 0; k < depth; ++k) {
      std::memcpy(packed, column, static_cast<std::size_t>(height) * sizeof(double));
      for (std::int64_t r = height; r < tile_rows; ++r) packed[r] = 0.0;
      packed += tile_rows;
      column += ld;
    }
  }
}

// Packs steps [0, depth) and columns [0, cols) of the column-major block at `source` into
// micro-panels of `tile_columns` columns: within a panel the tile_columns values of one step
// (one row of the block) lie together, the columns past `cols` padded with zeros.
void pack_right(const double* source, std::int64_t ld, std::int64_t depth, std::int64_t cols,
                int tile_columns, double* packed) {
  for (std::int64_t j0 = 0; j0 < cols; j0 += tile_columns) {
    const std::int64_t width = cols - j0 < tile_columns ? cols - j0 : tile_columns;
    for (std::int64_t c = 0; c < tile_columns; ++c) {
      double* out = packed + c;
      if (c < width) {
        const double* column = source + (j0 + c) * ld;
        for (std::int64_t k = 0; k < depth; ++k) out[k * tile_columns] = column[k];
      } else {
        for (std::int64_t k = 0; k < depth; ++k) out[k * tile_columns] = 0.0;
      }
    }
    packed += depth * tile_columns;
  }
}

double* align_64(void* block) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
  return reinterpret_cast<double*>((address + 63) & ~static_cast<std::uintptr_t>(63));
}

// Loop order of the five loops around the micro-kernel: columns of the right operand in blocks
// of nc, the inner dimension in blocks of kc (one packing of the right block each), rows of the
// left operand in blocks of mc (one packing of the left block each), then micro-panels of the
// right block, then micro-panels of the left block, so one right micro-panel stays in L1 while
// the left micro-panels stream past it from L2.
void run_product(const ProductVariant& v, const ProductBlocking& bounds, const double* left,
                 const double* right, double* result, std::int32_t order) {
  if (order < 1) return;
  const std::int64_t n = order;
  const int mr = v.tile_rows;
  const int nr = v.tile_columns;
  const std::int64_t mc = even_block(n, bounds.mc, mr);
  const std::int64_t kc = even_block(n, bounds.kc, 1);
  const std::int64_t nc = even_block(n, bounds.nc, nr);

  // One block for both packed operands, released before returning; 64 bytes of slack so the
  // panels start on a cache line.
  const std::size_t left_values = static_cast<std::size_t>(mc * kc);
  const std::size_t right_values = static_cast<std::size_t>(kc * nc);
  void* storage = heap_take((left_values + right_values) * sizeof(double) + 64);
  double* packed_left = align_64(storage);
  double* packed_right = packed_left + left_values;

  for (std::int64_t jc = 0; jc < n; jc += nc) {
    const std::int64_t cols = n - jc < nc ? n - jc : nc;
    for (std::int64_t pc = 0; pc < n; pc += kc) {
      const std::int64_t depth = n - pc < kc ? n - pc : kc;
      // The first block of the inner dimension stores, the later ones add, so every element
      // of the result is written without reading what the block held before.
      const bool accumulate = pc > 0;
      pack_right(right + pc + jc * n, n, depth, cols, nr, packed_right);
      for (std::int64_t ic = 0; ic < n; ic += mc) {
        const std::int64_t rows = n - ic < mc ? n - ic : mc;
        pack_left(left + ic + pc * n, n, rows, depth, mr, packed_left);
        for (std::int64_t jr = 0; jr < cols; jr += nr) {
          const int width = static_cast<int>(cols - jr < nr ? cols - jr : nr);
          const double* right_panel = packed_right + jr * depth;
          double* result_column = result + ic + (jc + jr) * n;
          for (std::int64_t ir = 0; ir < rows; ir += mr) {
            const int height = static_cast<int>(rows - ir < mr ? rows - ir : mr);
            v.kernel(depth, packed_left + ir * depth, right_panel, result_column + ir, n, height,
                     width, accumulate);
          }
        }
      }
    }
  }
  heap_release(storage);
}

}  // namespace

void matrix_product(const double* left, const double* right, double* result, std::int32_t n) {
  const ProductVariant& v = chosen_variant();
  run_product(v, v.blocking, left, right, result, n);
}

int product_variant_count() { return kVariantCount; }

const char* product_variant_name(int index) { return kVariants[index].name; }

IsaLevel product_variant_level(int index) { return kVariants[index].level; }

const char* product_variant_chosen() { return chosen_variant().name; }

bool matrix_product_with_variant(const char* name, const double* left, const double* right,
                                 double* result, std::int32_t n, const ProductBlocking* blocking) {
  const ProductVariant* v = find_variant(name);
  if (v == nullptr || !cpu_supports(v->level)) return false;
  run_product(*v, blocking != nullptr ? *blocking : v->blocking, left, right, result, n);
  return true;
}
