// Masks and the masked selection: the portable kernels, the choice of variant, strided views.
#include "numeric/select.h"

#include "driver/platform/heap.h"

namespace {

template <MaskTest kTest>
bool passes(double x, double pivot) {
  if constexpr (kTest == MaskTest::above) return x > pivot;
  if constexpr (kTest == MaskTest::at_or_below) return x <= pivot || x != x;
  if constexpr (kTest == MaskTest::number) return x == x;
  return x != x;
}

template <MaskTest kTest>
void build_mask_strided(const double* values, std::ptrdiff_t stride, std::int32_t count,
                        double pivot, std::uint8_t* mask) {
  for (std::int64_t i = 0; i < count; ++i) {
    mask[i] = passes<kTest>(values[i * stride], pivot) ? 1 : 0;
  }
}

void build_mask_portable_strided(const double* values, std::ptrdiff_t stride, std::int32_t count,
                                 double pivot, MaskTest test, std::uint8_t* mask) {
  switch (test) {
    case MaskTest::above: return build_mask_strided<MaskTest::above>(values, stride, count, pivot, mask);
    case MaskTest::at_or_below:
      return build_mask_strided<MaskTest::at_or_below>(values, stride, count, pivot, mask);
    case MaskTest::number: return build_mask_strided<MaskTest::number>(values, stride, count, pivot, mask);
    case MaskTest::nan: return build_mask_strided<MaskTest::nan>(values, stride, count, pivot, mask);
  }
}

void build_mask_portable(const double* values, std::int32_t count, double pivot, MaskTest test,
                         std::uint8_t* mask) {
  build_mask_portable_strided(values, 1, count, pivot, test, mask);
}

std::int32_t count_true_portable(const std::uint8_t* mask, std::int32_t count) {
  std::int32_t selected = 0;
  for (std::int64_t i = 0; i < count; ++i) selected += mask[i] != 0 ? 1 : 0;
  return selected;
}

// Every value is stored at the next free place and the place advances only for a true entry,
// so there is no branch on the mask; once all selected values are in, the rest of the mask
// holds no true entry and the loop stops before it could store past the end.
void compress_strided(const double* values, std::ptrdiff_t stride, std::int32_t count,
                      const std::uint8_t* mask, double* selected, std::int32_t selected_count) {
  std::int64_t placed = 0;
  for (std::int64_t i = 0; i < count && placed < selected_count; ++i) {
    selected[placed] = values[i * stride];
    placed += mask[i] != 0 ? 1 : 0;
  }
}

void compress_portable(const double* values, std::int32_t count, const std::uint8_t* mask,
                       double* selected, std::int32_t selected_count) {
  compress_strided(values, 1, count, mask, selected, selected_count);
}

// Widest first; the first one the processor runs is taken.
const SelectKernels* const kVariants[] = {
    &kSelectAvx512, &kSelectAvx2, &kSelectSse2, &kSelectPortable,
};

}  // namespace

const SelectKernels kSelectPortable = {
    "portable", IsaLevel::portable, build_mask_portable, count_true_portable, compress_portable,
};

const SelectKernels& chosen_select_kernels() {
  static const SelectKernels* const chosen = [] {
    for (const SelectKernels* variant : kVariants) {
      if (cpu_supports(variant->level)) return variant;
    }
    return &kSelectPortable;
  }();
  return *chosen;
}

const SelectKernels* runnable_select_kernels(const std::string& name) {
  for (const SelectKernels* variant : kVariants) {
    if (name == variant->name && cpu_supports(variant->level)) return variant;
  }
  return nullptr;
}

std::vector<std::string> runnable_select_variants() {
  std::vector<std::string> names;
  for (const SelectKernels* variant : kVariants) {
    if (cpu_supports(variant->level)) names.emplace_back(variant->name);
  }
  return names;
}

// The vector kernels take contiguous arrays, which is what the sort itself passes; other
// strides (a caller's view of every k-th element) go through the portable loops.
void build_mask(const SelectKernels& kernels, const double* values, std::ptrdiff_t stride,
                std::int32_t count, double pivot, MaskTest test, std::uint8_t* mask) {
  if (stride == 1) {
    kernels.build_mask(values, count, pivot, test, mask);
  } else {
    build_mask_portable_strided(values, stride, count, pivot, test, mask);
  }
}

Selection select_reals(const SelectKernels& kernels, const double* values, std::ptrdiff_t stride,
                       std::int32_t count, const std::uint8_t* mask) {
  const std::int32_t selected = kernels.count_true(mask, count);
  void* block = heap_take(selected > 0 ? sizeof(double) * static_cast<std::size_t>(selected) : 1);
  double* reals = static_cast<double*>(block);
  if (stride == 1) {
    kernels.compress(values, count, mask, reals, selected);
  } else {
    compress_strided(values, stride, count, mask, reals, selected);
  }
  return Selection{reals, selected};
}
