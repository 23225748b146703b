// brackwen-cholesky.so: CHOLMOD's supernodal Cholesky over OpenBLAS (cholesky_library.h).
#include "inpaint/cholesky_library.h"

#include <cstring>
#include <new>

#include <cholmod.h>

extern "C" void openblas_set_num_threads(int);

struct BrackwenFactor {
  cholmod_common common;
  cholmod_factor* factor = nullptr;
};

namespace {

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
  held->factor = cholmod_analyze(&matrix, &common);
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
