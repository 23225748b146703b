// The one rule by which points and polygon corners coincide, in the module's
// transfer and wherever the command line tells which points it will pair:
// two positions coincide when every axis differs by at most matchTolerance,
// bounds included, compared as doubles. A coordinate that is not a number
// coincides with nothing; an infinite one neither: its difference from a
// finite value is infinite, from an infinity not a number.
#pragma once

#include <math.h>

namespace geometry {

// 2^-23: one step of a float just above 1.
inline constexpr double matchTolerance = 1.1920928955078125e-7;

// One comparison of the magnitude: the same answer as both bounds tested apart,
// a not-a-number difference included, and fewer branches in the searches.
inline bool withinMatchTolerance(double a, double b) { return fabs(a - b) <= matchTolerance; }

// For any two records with x, y and z members (floats or doubles).
template <typename A, typename B>
inline bool coincide(const A& a, const B& b) {
  return withinMatchTolerance(static_cast<double>(a.x), static_cast<double>(b.x)) &&
         withinMatchTolerance(static_cast<double>(a.y), static_cast<double>(b.y)) &&
         withinMatchTolerance(static_cast<double>(a.z), static_cast<double>(b.z));
}

}  // namespace geometry
