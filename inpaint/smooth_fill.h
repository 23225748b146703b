// Values known at some points of a triangle mesh, filled in at the others as
// smoothly as the surface allows: the free values x minimise xᵀQx with the
// fixed ones held, Q = −L + L M⁻¹ L, where L is the cotangent Laplacian
// (L_ij = cot α_ij + cot β_ij over the one or two triangles at edge ij,
// L_ii = −Σ_j L_ij) and M the lumped mass (a third of each triangle's area at
// each of its corners). The reduced system Q_ff x_f = −Q_fk x_k is factorised
// once (sparse Cholesky) and solved for as many sets of values as asked.
//
// Only the free points' rows are built, over the triangles within two edges
// of a free point, so that the work follows the free points, not the mesh.
//
// A triangle with no area to speak of (twice its area at most 1e-12 of its
// longest edge squared) or a corner not finite has no angles: it adds no
// cotangent and no mass. So that a point on such triangles alone still takes
// a value, every edge also carries a small uniform weight (1e-10 of Q's
// largest diagonal entry): such a point takes its neighbours' mean, and
// elsewhere the answer moves by about that share. A point whose mass is 0
// reads as one whose L M⁻¹ L row is 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "geometry/position.h"
#include "inpaint/mesh_parts.h"

namespace inpaint {

using Point = geometry::Position;

class SmoothFill {
 public:
  // fixed: one flag per point. Free points in a part (mesh_parts.h) without
  // a fixed point cannot be filled: they are left, and listed by part. The
  // spans are read again by factorise, and must last until it calls built.
  SmoothFill(std::span<const Point> points, std::span<const Triangle> triangles, std::span<const std::uint8_t> fixed);
  ~SmoothFill();
  SmoothFill(SmoothFill&&) noexcept;
  SmoothFill& operator=(SmoothFill&&) noexcept;

  // The free points left, part by part, each part's points in order, parts in the order of their lowest point.
  const std::vector<std::vector<std::uint32_t>>& unreachedParts() const { return unreached_; }
  // The free points that are filled.
  std::span<const std::uint32_t> filled() const { return filled_; }
  const EdgeNeighbours& neighbours() const { return neighbours_; }

  // Builds and factorises the reduced system, once: what fill needs, and most
  // of the memory, so that it can wait until the values are known. built is
  // called once the points and triangles are read no more, so that the
  // caller may let them go before the system's product and factor take their room.
  void factorise(const std::function<void()>& built = {});
  // After factorise: false when the factorisation failed (Q_ff not definite enough); fill then writes nothing.
  bool solvable() const { return solvable_; }

  // After factorise. values: one per point. The fixed points' values are read (finite), the filled points' written.
  void fill(std::span<double> values) const;

  // After factorise: the fixed points whose values fill reads, each once.
  std::span<const std::uint32_t> reads() const;
  // After factorise: `count` sets of values at once, the factor read once
  // for them all. known: each set's values at reads() (finite), set after
  // set; filled: written the same way, each set's at filled().
  void fillEach(std::span<const double> known, std::span<double> filled, std::size_t count) const;

 private:
  struct Factor;
  std::span<const Point> points_;
  std::span<const Triangle> triangles_;
  EdgeNeighbours neighbours_;
  std::unique_ptr<Factor> factor_;
  std::vector<std::vector<std::uint32_t>> unreached_;
  std::vector<std::uint32_t> filled_;
  bool solvable_ = true;
};

}  // namespace inpaint
