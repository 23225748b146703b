// brackwen-cholesky.so: CHOLMOD's supernodal Cholesky over OpenBLAS (cholesky_library.h).
#include "inpaint/cholesky_library.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <cholmod.h>

extern "C" void openblas_set_num_threads(int);
// METIS 5 with 32-bit indexes, as the system's CHOLMOD is built against.
extern "C" int METIS_SetDefaultOptions(std::int32_t* options);
extern "C" int METIS_NodeND(std::int32_t* count, std::int32_t* starts, std::int32_t* adjacent, std::int32_t* weights,
                            std::int32_t* options, std::int32_t* order, std::int32_t* inverse);

struct BrackwenFactor {
  cholmod_common common;
  cholmod_factor* factor = nullptr;
};

namespace {

constexpr int metisOk = 1, metisOptionCount = 40, metisRefinements = 6;

// A nested dissection order of the matrix's graph (the pattern below its
// diagonal, mirrored), or empty where METIS fails or memory runs out. One
// refinement pass per level instead of METIS's ten: on a surface's system
// the fill is the same within a fraction of a percent, for a fifth less time.
std::vector<std::int32_t> dissectionOrder(std::int32_t n, const std::int32_t* starts, const std::int32_t* rows) try {
  const auto size = std::size_t(n);
  std::vector<std::int32_t> at(size + 1, 0);
  for (std::size_t j = 0; j < size; ++j)
    for (std::int32_t k = starts[j]; k < starts[j + 1]; ++k)
      if (const auto i = std::size_t(rows[k]); i != j) {
        ++at[i + 1];
        ++at[j + 1];
      }
  for (std::size_t j = 0; j < size; ++j) at[j + 1] += at[j];
  const auto edgeEnds = std::size_t(at[size]);
  std::vector<std::int32_t> adjacent(edgeEnds);
  {
    std::vector<std::int32_t> next(at.begin(), at.end() - 1);
    for (std::size_t j = 0; j < size; ++j)
      for (std::int32_t k = starts[j]; k < starts[j + 1]; ++k)
        if (const auto i = std::size_t(rows[k]); i != j) {
          adjacent[std::size_t(next[j]++)] = rows[k];
          adjacent[std::size_t(next[i]++)] = std::int32_t(j);
        }
  }
  std::int32_t options[metisOptionCount];
  METIS_SetDefaultOptions(options);
  options[metisRefinements] = 1;
  std::vector<std::int32_t> order(size), inverse(size);
  std::int32_t count = n;
  if (METIS_NodeND(&count, at.data(), adjacent.data(), nullptr, options, order.data(), inverse.data()) != metisOk)
    return {};
  return order;
} catch (const std::bad_alloc&) {
  return {};
}

int statusOf(const cholmod_common& common) {
  if (common.status == CHOLMOD_OUT_OF_MEMORY) return brackwenFactorNoMemory;
  return common.status < CHOLMOD_OK || common.status == CHOLMOD_NOT_POSDEF ? brackwenFactorNotDefinite
                                                                            : brackwenFactorDone;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int brackwen_factorise(std::int64_t n, const std::int32_t* starts,
                                                              const std::int32_t* rows, const double* values,
                                                              BrackwenFactor** made) {
  *made = nullptr;
  auto* held = new (std::nothrow) BrackwenFactor;
  if (held == nullptr) return brackwenFactorNoMemory;
  cholmod_common& common = held->common;
  cholmod_start(&common);
  common.print = 0;  // its messages would go to standard output, which may carry the run's report
  common.supernodal = CHOLMOD_SUPERNODAL;
  // Nested dissection alone: on a surface's system it leaves about three
  // quarters of the fill of the minimum degree ordering and half the work,
  // and CHOLMOD's default would order by both to pick one.
  common.nmethods = 1;
  common.method[0].ordering = CHOLMOD_METIS;
  // Where the system's OpenBLAS has threads of its own: a surface's
  // supernodes are small, and the threads cost more than they save.
  openblas_set_num_threads(1);
  cholmod_sparse matrix{};
  matrix.nrow = matrix.ncol = std::size_t(n);
  matrix.nzmax = std::size_t(starts[n]);
  matrix.p = const_cast<std::int32_t*>(starts);
  matrix.i = const_cast<std::int32_t*>(rows);
  matrix.x = const_cast<double*>(values);
  matrix.stype = -1;
  matrix.itype = CHOLMOD_INT;
  matrix.xtype = CHOLMOD_REAL;
  matrix.dtype = CHOLMOD_DOUBLE;
  matrix.sorted = 1;
  matrix.packed = 1;
  if (n <= std::numeric_limits<std::int32_t>::max()) {
    std::vector<std::int32_t> order = dissectionOrder(std::int32_t(n), starts, rows);
    if (!order.empty()) {
      common.method[0].ordering = CHOLMOD_GIVEN;
      held->factor = cholmod_analyze_p(&matrix, order.data(), nullptr, 0, &common);
    }
  }
  // Where the direct call failed, CHOLMOD's own METIS ordering, the same but for the refinement.
  if (held->factor == nullptr && common.status != CHOLMOD_OUT_OF_MEMORY) {
    common.method[0].ordering = CHOLMOD_METIS;
    held->factor = cholmod_analyze(&matrix, &common);
  }
  int status = held->factor == nullptr ? statusOf(common) : brackwenFactorDone;
  if (status == brackwenFactorDone) {
    cholmod_factorize(&matrix, held->factor, &common);
    status = statusOf(common);
    if (status == brackwenFactorDone && held->factor->minor < held->factor->n) status = brackwenFactorNotDefinite;
  }
  if (status != brackwenFactorDone) {
    brackwen_release(held);
    return status;
  }
  *made = held;
  return brackwenFactorDone;
}

__attribute__((visibility("default"))) int brackwen_solve(BrackwenFactor* held, std::int64_t count,
                                                          const double* right, double* solved) {
  const std::size_t n = held->factor->n;
  cholmod_dense sides{};
  sides.nrow = sides.d = n;
  sides.ncol = std::size_t(count);
  sides.nzmax = n * std::size_t(count);
  sides.x = const_cast<double*>(right);
  sides.xtype = CHOLMOD_REAL;
  sides.dtype = CHOLMOD_DOUBLE;
  cholmod_dense* answer = cholmod_solve(CHOLMOD_A, held->factor, &sides, &held->common);
  if (answer == nullptr) return statusOf(held->common) == brackwenFactorNoMemory ? brackwenFactorNoMemory
                                                                                 : brackwenFactorNotDefinite;
  std::memcpy(solved, answer->x, sizeof(double) * n * std::size_t(count));
  cholmod_free_dense(&answer, &held->common);
  return brackwenFactorDone;
}

__attribute__((visibility("default"))) void brackwen_release(BrackwenFactor* held) {
  if (held == nullptr) return;
  cholmod_free_factor(&held->factor, &held->common);
  cholmod_finish(&held->common);
  delete held;
}
}
