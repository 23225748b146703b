// The supernodal Cholesky factorisation of the fill's reduced system, in a
// library of its own (brackwen-cholesky.so, beside the program) that is
// loaded only when a run fills values in: it brings CHOLMOD and OpenBLAS,
// whose code alone would not map in the small address spaces that every
// other run fits in. Plain C at the boundary; no exception leaves it.
#pragma once

#include <cstdint>

extern "C" {

struct BrackwenFactor;

enum BrackwenFactorStatus : int {
  brackwenFactorDone = 0,
  brackwenFactorNotDefinite = 1,  // not definite enough to factorise
  brackwenFactorNoMemory = 2,
};

// A symmetric matrix of size n compressed by column (starts: n + 1 entries,
// rows ascending in each column), of which the entries on and below the
// diagonal are read. On brackwenFactorDone *factor holds its factor until
// brackwen_release; on any other status, nothing.
int brackwen_factorise(std::int64_t n, const std::int32_t* starts, const std::int32_t* rows, const double* values,
                       BrackwenFactor** factor);
// count right sides of n values each, one after another, solved into solved in the same shape.
int brackwen_solve(BrackwenFactor* factor, std::int64_t count, const double* right, double* solved);
void brackwen_release(BrackwenFactor* factor);

using BrackwenFactorise = decltype(&brackwen_factorise);
using BrackwenSolve = decltype(&brackwen_solve);
using BrackwenRelease = decltype(&brackwen_release);
}

namespace inpaint {
inline constexpr char choleskyLibraryFile[] = "brackwen-cholesky.so";
}
