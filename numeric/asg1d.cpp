// The dense linear-system solver asg1d: Gaussian elimination with partial pivoting, unblocked.
#include "numeric/sub.h"

#include "numeric/elimination_kernels.h"
#include "numeric/sub_variants.h"

namespace {

// Widest first; the first one the processor runs is taken.
const EliminationKernels* const kVariants[] = {
    &kEliminationAvx512, &kEliminationAvx2, &kEliminationSse2, &kEliminationPortable,
};

const EliminationKernels& chosen_kernels() {
  static const EliminationKernels* const chosen = [] {
    for (const EliminationKernels* variant : kVariants) {
      if (cpu_supports(variant->level)) return variant;
    }
    return &kEliminationPortable;
  }();
  return *chosen;
}

// P · A = L · U in place; column-major with leading dimension n, 0-based here (k is step k+1).
// All positions are formed in 64-bit arithmetic.
void factorise(double* mat, std::int32_t* ipvt, std::int64_t n, const EliminationKernels& kernels) {
  for (std::int64_t k = 0; k < n - 1; ++k) {
    double* column_k = mat + k * n;
    // The vector kernels find the first of the largest magnitudes; a column holding a NaN goes
    // through the rule in row order, where the row after a NaN becomes the choice.
    std::int64_t offset = kernels.find_pivot(column_k + k, n - k);
    if (offset < 0) offset = kEliminationPortable.find_pivot(column_k + k, n - k);
    const std::int64_t p = k + offset;

    // Whole rows move, the multipliers of earlier steps too, and the exchange is made also when
    // the pivot row is row k itself.
    for (std::int64_t j = 0; j < n; ++j) {
      const double held = mat[k + j * n];
      mat[k + j * n] = mat[p + j * n];
      mat[p + j * n] = held;
    }
    ipvt[k] = static_cast<std::int32_t>(p + 1);

    // The multipliers are products with the rounded reciprocal, not quotients by the pivot; a
    // zero pivot gives an infinite reciprocal and NaN multipliers, which the block then carries.
    const double reciprocal = 1.0 / column_k[k];
    kernels.negate_scaled(column_k + k + 1, n - k - 1, reciprocal);
    kernels.eliminate_block(mat, n, k);
  }
}

// x = U⁻¹ · L⁻¹ · P · rhs with the factors and exchanges in mat and ipvt.
void solve(const double* mat, const double* rhs, double* x, const std::int32_t* ipvt,
           std::int64_t n, const EliminationKernels& kernels) {
  for (std::int64_t i = 0; i < n; ++i) x[i] = rhs[i];
  // All interchanges first: the multipliers stand in the rows where the later exchanges put them.
  for (std::int64_t i = 0; i < n - 1; ++i) {
    const std::int64_t other = ipvt[i] - 1;
    const double held = x[i];
    x[i] = x[other];
    x[other] = held;
  }
  for (std::int64_t k = 0; k < n - 1; ++k) {
    kernels.add_scaled(x + k + 1, mat + k * n + k + 1, n - k - 1, x[k]);
  }
  x[n - 1] = x[n - 1] / mat[(n - 1) * n + (n - 1)];
  // Row by row along the stride n, summed in ascending column order; a division by the
  // diagonal, not a product with its reciprocal.
  for (std::int64_t r = n - 2; r >= 0; --r) {
    double sum = 0.0;
    for (std::int64_t j = r + 1; j < n; ++j) sum = x[j] * mat[r + j * n] + sum;
    x[r] = (x[r] - sum) / mat[r + r * n];
  }
}

void run_asg1d(double* mat, const double* rhs, double* x, std::int32_t* ipvt, std::int32_t n,
               std::int32_t key, const EliminationKernels& kernels) {
  if (n <= 0) return;
  if (n == 1) {
    x[0] = rhs[0] / mat[0];
    return;
  }
  if (key == 1) factorise(mat, ipvt, n, kernels);
  solve(mat, rhs, x, ipvt, n, kernels);
}

}  // namespace

void asg1d(double* mat, const double* rhs, double* x, std::int32_t* ipvt, std::int32_t n,
           std::int32_t key) {
  run_asg1d(mat, rhs, x, ipvt, n, key, chosen_kernels());
}

std::vector<std::string> asg1d_variants() {
  std::vector<std::string> names;
  for (const EliminationKernels* variant : kVariants) {
    if (cpu_supports(variant->level)) names.emplace_back(variant->name);
  }
  return names;
}

bool asg1d_with_variant(const std::string& variant, double* mat, const double* rhs, double* x,
                        std::int32_t* ipvt, std::int32_t n, std::int32_t key) {
  for (const EliminationKernels* kernels : kVariants) {
    if (variant == kernels->name && cpu_supports(kernels->level)) {
      run_asg1d(mat, rhs, x, ipvt, n, key, *kernels);
      return true;
    }
  }
  return false;
}
