// Plain connectivity of a triangle mesh: each point's edge neighbours, the
// parts the edges join, and smoothing steps along the edges. Points are
// indexes 0 .. pointCount; a triangle's corners index them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace inpaint {

using Triangle = std::array<std::uint32_t, 3>;

// Each point's neighbours along triangle edges, each once, in flat arrays.
// Triangles with a corner past pointCount, or a repeated corner's own edge, add nothing.
class EdgeNeighbours {
 public:
  EdgeNeighbours(std::size_t pointCount, std::span<const Triangle> triangles);
  std::size_t pointCount() const { return starts_.size() - 1; }
  std::span<const std::uint32_t> of(std::uint32_t point) const {
    return {neighbours_.data() + starts_[point], neighbours_.data() + starts_[point + 1]};
  }

 private:
  std::vector<std::uint32_t> starts_;  // point p: neighbours_[starts_[p] .. starts_[p + 1])
  std::vector<std::uint32_t> neighbours_;
};

// Per point, its part: the points edges join, numbered from 0 in the order of their lowest point.
std::vector<std::uint32_t> partsOf(const EdgeNeighbours& neighbours, std::uint32_t& partCount);

// `steps` steps of w'(p) = (1 − factor)·w(p) + factor·(mean of w over p's
// neighbours) at each moving point, every point read as the step before left
// it; a point without neighbours keeps its value.
void smoothAlongEdges(const EdgeNeighbours& neighbours, std::span<const std::uint8_t> moving, int steps, double factor,
                      std::span<double> values);

}  // namespace inpaint
