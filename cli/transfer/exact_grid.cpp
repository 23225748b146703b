// firstExactPartners: the first coincident background point of each
// foreground point, found through a grid of cells.
#include "cli/transfer/pairing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/transfer/coincidence.h"

namespace cli {
namespace {

// Cells 2^-18 wide, 32 tolerances, so that a point's window of candidates
// usually lies in one cell per axis; their borders fall halfway between
// multiples of 2^-18, away from the round values models are built on.
// Multiplying by a power of two is exact.
constexpr double cellsPerUnit = 262144.0;
// From 2^40 on, one unit in the last place exceeds the tolerance many times
// over; there a cell is one double, numbered by its bits.
constexpr double gridLimit = 1099511627776.0;

// Non-decreasing in value, so that a value between two others has a cell
// between theirs. Finite values only.
std::int64_t cellOf(double value) {
  if (std::fabs(value) < gridLimit) return static_cast<std::int64_t>(std::floor(value * cellsPerUnit + 0.5));
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The magnitude's bits grow with it, and from 2^40 on exceed every inner cell (below 2^59).
  auto magnitude = static_cast<std::int64_t>(bits & 0x7fffffffffffffffu);
  return value < 0 ? -magnitude : magnitude;
}

// Unsigned throughout: any cell numbers mix without overflow.
std::uint64_t cellHash(std::int64_t x, std::int64_t y, std::int64_t z) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15u;
  h ^= static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4fu + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(z) * 0x165667b19e3779f9u + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9u;
  return h ^ (h >> 29);
}

struct CellRange {
  std::int64_t low, high;
};

// A partner's coordinate b has fl(|a - b|) <= tolerance, so it lies strictly
// within two tolerances of a; rounding keeps order, so the cells of the
// rounded window ends bound b's cell. The window spans at most two cells.
CellRange windowOf(double value) {
  return {cellOf(value - 2 * matchTolerance), cellOf(value + 2 * matchTolerance)};
}

struct Window {
  CellRange x, y, z;
};

// Background points counted into buckets of cells, one array with offsets;
// each bucket lists its points in ascending scan order. The memory is read
// at random, so both building and looking up request it some points ahead.
class ExactGrid {
 public:
  explicit ExactGrid(std::span<const Position> background) {
    std::size_t bucketCount = 1;
    while (bucketCount < background.size()) bucketCount <<= 1;
    mask_ = bucketCount - 1;
    std::vector<std::size_t> bucketOf(background.size(), bucketCount);  // bucketCount: not finite
    starts_.assign(bucketCount + 1, 0);
    for (std::size_t j = 0; j < background.size(); ++j) {
      const Position& p = background[j];
      if (!isFinite(p)) continue;
      bucketOf[j] = bucket(cellOf(p.x), cellOf(p.y), cellOf(p.z));
      ++starts_[bucketOf[j]];
    }
    std::uint32_t total = 0;
    for (std::uint32_t& start : starts_) start = total += start;  // each bucket's end
    // Filled from the back in descending order, each end moves to its bucket's start.
    entries_.resize(total);
    for (std::size_t j = background.size(); j-- > 0;) {
      if (j >= prefetchDistance) __builtin_prefetch(&starts_[bucketOf[j - prefetchDistance]], 1);
      if (bucketOf[j] != bucketCount) entries_[--starts_[bucketOf[j]]] = {background[j], std::uint32_t(j)};
    }
  }

  void firstPartners(std::span<const Position> points, std::span<std::uint32_t> partners) const {
    Window windows[prefetchDistance] = {};
    for (std::size_t first = 0; first < points.size(); first += prefetchDistance) {
      const std::size_t count = std::min(prefetchDistance, points.size() - first);
      for (std::size_t k = 0; k < count; ++k)
        if (isFinite(points[first + k])) {
          const Position& p = points[first + k];
          windows[k] = {windowOf(p.x), windowOf(p.y), windowOf(p.z)};
          __builtin_prefetch(&starts_[bucket(windows[k].x.low, windows[k].y.low, windows[k].z.low)]);
        }
      for (std::size_t k = 0; k < count; ++k)
        if (isFinite(points[first + k]))
          __builtin_prefetch(entries_.data() + starts_[bucket(windows[k].x.low, windows[k].y.low, windows[k].z.low)]);
      for (std::size_t k = 0; k < count; ++k)
        partners[first + k] = isFinite(points[first + k]) ? firstPartner(points[first + k], windows[k]) : noPoint;
    }
  }

 private:
  static constexpr std::size_t prefetchDistance = 16;

  std::size_t bucket(std::int64_t x, std::int64_t y, std::int64_t z) const {
    return std::size_t(cellHash(x, y, z) & mask_);
  }

  std::uint32_t firstPartner(const Position& point, const Window& window) const {
    std::uint32_t best = noPoint;
    for (std::int64_t x = window.x.low; x <= window.x.high; ++x)
      for (std::int64_t y = window.y.low; y <= window.y.high; ++y)
        for (std::int64_t z = window.z.low; z <= window.z.high; ++z) {
          const std::size_t b = bucket(x, y, z);
          for (std::uint32_t k = starts_[b]; k < starts_[b + 1] && entries_[k].index < best; ++k)
            if (coincide(point, entries_[k].position)) {
              best = entries_[k].index;
              break;
            }
        }
    return best;
  }

  struct Entry {
    Position position;
    std::uint32_t index;  // into the background
  };

  std::uint64_t mask_ = 0;
  std::vector<std::uint32_t> starts_;  // bucket b holds entries_[starts_[b] .. starts_[b + 1])
  std::vector<Entry> entries_;
};

}  // namespace

std::vector<std::uint32_t> firstExactPartners(std::span<const Position> foreground,
                                              std::span<const Position> background) {
  std::vector<std::uint32_t> partners(foreground.size(), noPoint);
  if (!foreground.empty() && !background.empty()) ExactGrid(background).firstPartners(foreground, partners);
  return partners;
}

}  // namespace cli
