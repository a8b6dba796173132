// Masks of one byte per element and the masked selection of reals that the sort is built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/kernels/cpu_features.h"

// What a mask entry tests of its element x against the pivot p. Numbers compare as the sort
// states it, ordered (false when either side is NaN); the NaN cases place NaNs below every
// number, so that they end up last.
enum class MaskTest : std::uint8_t {
  above,        // x > p
  at_or_below,  // x <= p, or x is NaN (p is a number)
  number,       // x is not NaN (p is NaN: every number ranks above it)
  nan,          // x is NaN (p is NaN: it ties with the other NaNs)
};

// The kernels of one instruction set, all on contiguous arrays; entries of a mask are 1 (true)
// or 0 when built here, and any byte other than 0 counts as true where one is read.
struct SelectKernels {
  const char* name;
  IsaLevel level;
  // mask[i] = test(values[i], pivot) for i < count.
  void (*build_mask)(const double* values, std::int32_t count, double pivot, MaskTest test,
                     std::uint8_t* mask);
  // The number of true entries among mask[0 … count).
  std::int32_t (*count_true)(const std::uint8_t* mask, std::int32_t count);
  // Writes the values whose entry is true, in order, into selected[0 … selected_count), where
  // selected_count is count_true of the mask; nothing beyond it is written.
  void (*compress)(const double* values, std::int32_t count, const std::uint8_t* mask,
                   double* selected, std::int32_t selected_count);
};

extern const SelectKernels kSelectPortable;
extern const SelectKernels kSelectSse2;
extern const SelectKernels kSelectAvx2;
extern const SelectKernels kSelectAvx512;

// The widest kernels the processor runs, chosen once.
const SelectKernels& chosen_select_kernels();
// The runnable kernels of that name, or null; and the names of all runnable ones, widest first.
const SelectKernels* runnable_select_kernels(const std::string& name);
std::vector<std::string> runnable_select_variants();

// mask[i] = test(values(i)) for the `count` values at `stride` elements apart.
void build_mask(const SelectKernels& kernels, const double* values, std::ptrdiff_t stride,
                std::int32_t count, double pivot, MaskTest test, std::uint8_t* mask);

// A heap block holding the selected values and their count.
struct Selection {
  double* block;
  std::int32_t count;
};

// The selection of the `count` values at `stride` elements apart by a mask of as many entries:
// counts the true entries, takes a block of exactly that many reals from the heap (1 byte when
// there are none), and copies the selected values into it in order. The caller releases the
// block with heap_release.
Selection select_reals(const SelectKernels& kernels, const double* values, std::ptrdiff_t stride,
                       std::int32_t count, const std::uint8_t* mask);
