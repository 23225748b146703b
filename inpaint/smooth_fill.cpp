#include "inpaint/smooth_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#ifdef BRACKWEN_SUPERNODAL_CHOLESKY
#include <Eigen/CholmodSupport>

// Present when the BLAS under the factorisation is OpenBLAS, absent (null) with any other.
extern "C" __attribute__((weak)) void openblas_set_num_threads(int);
#endif

namespace inpaint {
namespace {

using geometry::cross;
using geometry::dot;
using geometry::operator-;
using geometry::operator*;

constexpr std::uint32_t outside = std::numeric_limits<std::uint32_t>::max();
constexpr double flatShare = 1e-12;     // twice the area to the longest edge squared, at most: no angles
constexpr double uniformShare = 1e-10;  // of Q's largest diagonal entry, on every edge

using Sparse = Eigen::SparseMatrix<double>;
using Entry = Eigen::Triplet<double>;

// The one choice of factorisation. A supernodal Cholesky factorises the
// reduced system several times faster than a simplicial one; where its
// library is not built (the Windows build), the simplicial LDLᵀ serves.
#ifdef BRACKWEN_SUPERNODAL_CHOLESKY
using Cholesky = Eigen::CholmodSupernodalLLT<Sparse, Eigen::Lower>;
#else
using Cholesky = Eigen::SimplicialLDLT<Sparse, Eigen::Lower>;
#endif

}  // namespace

struct SmoothFill::Factor {
  std::vector<std::uint32_t> known;  // the fixed points the free rows read, as columns of knownColumns
  Sparse knownColumns;               // Q_fk
  Cholesky cholesky;                 // of Q_ff
};

SmoothFill::~SmoothFill() = default;
SmoothFill::SmoothFill(SmoothFill&&) noexcept = default;
SmoothFill& SmoothFill::operator=(SmoothFill&&) noexcept = default;

SmoothFill::SmoothFill(std::span<const Point> points, std::span<const Triangle> triangles,
                       std::span<const std::uint8_t> fixed)
    : points_(points), triangles_(triangles), neighbours_(points.size(), triangles) {
  const std::size_t n = points.size();
  std::uint32_t partCount = 0;
  const std::vector<std::uint32_t> part = partsOf(neighbours_, partCount);
  std::vector<std::uint8_t> anchored(partCount, 0);
  for (std::size_t p = 0; p < n; ++p)
    if (fixed[p]) anchored[part[p]] = 1;
  std::vector<std::uint32_t> unreachedOf(partCount, outside);
  for (std::uint32_t p = 0; p < n; ++p) {
    if (fixed[p]) continue;
    if (anchored[part[p]]) {
      filled_.push_back(p);
      continue;
    }
    if (unreachedOf[part[p]] == outside) {
      unreachedOf[part[p]] = std::uint32_t(unreached_.size());
      unreached_.emplace_back();
    }
    unreached_[unreachedOf[part[p]]].push_back(p);
  }
}

void SmoothFill::factorise() {
  if (factor_ || filled_.empty()) return;
  const std::span<const Point> points = points_;
  const std::span<const Triangle> triangles = triangles_;
  const EdgeNeighbours& neighbours = neighbours_;
  const std::size_t n = points.size();

  // The rows of the filled points read L's rows at their neighbours: every
  // triangle at a point within one edge of a filled point.
  std::vector<std::uint8_t> near(n, 0);
  for (std::uint32_t p : filled_) {
    near[p] = 1;
    for (std::uint32_t q : neighbours.of(p)) near[q] = 1;
  }
  std::vector<std::uint32_t> localOf(n, outside);
  std::vector<std::uint32_t> pointOf;
  std::vector<Triangle> used;
  auto local = [&](std::uint32_t p) {
    if (localOf[p] == outside) {
      localOf[p] = std::uint32_t(pointOf.size());
      pointOf.push_back(p);
    }
    return localOf[p];
  };
  for (std::uint32_t p : filled_) local(p);  // the filled points first: columns 0 .. f
  const auto f = Eigen::Index(filled_.size());
  for (const Triangle& t : triangles) {
    if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
    if (!near[t[0]] && !near[t[1]] && !near[t[2]]) continue;
    used.push_back({local(t[0]), local(t[1]), local(t[2])});
  }
  for (std::uint32_t p : filled_)
    for (std::uint32_t q : neighbours.of(p)) local(q);
  near = {};
  const auto m = Eigen::Index(pointOf.size());

  std::vector<Entry> entries;
  std::vector<double> diagonal(std::size_t(m), 0.0), mass(std::size_t(m), 0.0);
  entries.reserve(used.size() * 6 + std::size_t(m));
  for (const Triangle& t : used) {
    const Point& a = points[pointOf[t[0]]];
    const Point& b = points[pointOf[t[1]]];
    const Point& c = points[pointOf[t[2]]];
    const Point ab = b - a, bc = c - b, ca = a - c;
    const Point normal = cross(ab, c - a);
    const double twiceArea = std::sqrt(dot(normal, normal));
    const double longest = std::max({dot(ab, ab), dot(bc, bc), dot(ca, ca)});
    if (!std::isfinite(twiceArea) || !std::isfinite(longest) || !(twiceArea > flatShare * longest)) continue;
    // The angle at a corner is between the edges leaving it; its cotangent weighs the edge across.
    const Point edgesAt[3][2] = {{ab, -1.0 * ca}, {bc, -1.0 * ab}, {ca, -1.0 * bc}};
    for (int k = 0; k < 3; ++k) {
      const double cot = dot(edgesAt[k][0], edgesAt[k][1]) / twiceArea;
      const std::uint32_t i = t[(k + 1) % 3], j = t[(k + 2) % 3];
      entries.emplace_back(i, j, cot);
      entries.emplace_back(j, i, cot);
      diagonal[i] -= cot;
      diagonal[j] -= cot;
      mass[t[k]] += twiceArea / 6;
    }
  }
  for (Eigen::Index i = 0; i < m; ++i) entries.emplace_back(i, i, diagonal[std::size_t(i)]);
  Sparse laplacian(m, m);
  laplacian.setFromTriplets(entries.begin(), entries.end());
  entries.clear();
  diagonal = {};
  Eigen::VectorXd inverseMass(m);
  for (Eigen::Index i = 0; i < m; ++i) inverseMass[i] = mass[std::size_t(i)] > 0 ? 1 / mass[std::size_t(i)] : 0.0;
  mass = {};

  // Q's rows at the filled points: −L_f + L_f M⁻¹ L.
  Sparse rows = Sparse(laplacian.leftCols(f)).transpose();  // L is symmetric
  Sparse weighted = rows * inverseMass.asDiagonal();
  Sparse q = Sparse(weighted * laplacian) - rows;
  rows = Sparse();
  weighted = Sparse();
  laplacian = Sparse();
  double largest = 0;
  for (Eigen::Index k = 0; k < f; ++k) largest = std::max(largest, std::abs(q.coeff(k, k)));
  const double uniform = uniformShare * (largest > 0 ? largest : 1.0);
  for (Eigen::Index k = 0; k < f; ++k)
    for (std::uint32_t other : neighbours.of(filled_[std::size_t(k)])) {
      entries.emplace_back(k, k, uniform);
      entries.emplace_back(k, localOf[other], -uniform);
    }
  Sparse spread(f, m);
  spread.setFromTriplets(entries.begin(), entries.end());
  q += spread;
  spread = Sparse();
  std::vector<Entry>().swap(entries);
  std::vector<Triangle>().swap(used);
  std::vector<std::uint32_t>().swap(localOf);

  factor_ = std::make_unique<Factor>();
  factor_->known.assign(pointOf.begin() + f, pointOf.end());
  factor_->knownColumns = q.rightCols(m - f);
  Sparse free = q.leftCols(f);
  q = Sparse();  // the factor takes the room
#ifdef BRACKWEN_SUPERNODAL_CHOLESKY
  // Where OpenBLAS is the system's BLAS: the supernodes of a surface's system
  // are small, and its threads cost more than they save (four times the time
  // on a busy machine). The packaged build uses the reference BLAS, which also
  // loads within a small memory limit where OpenBLAS's buffers do not.
  if (openblas_set_num_threads != nullptr) openblas_set_num_threads(1);
  // Nested dissection alone: on a surface's system it leaves about three
  // quarters of the fill of the minimum degree ordering and half the work,
  // and CHOLMOD's default would order by both to pick one.
  cholmod_common& settings = factor_->cholesky.cholmod();
  settings.nmethods = 1;
  settings.method[0].ordering = CHOLMOD_METIS;
#endif
  factor_->cholesky.compute(free);
  solvable_ = factor_->cholesky.info() == Eigen::Success;
}

std::span<const std::uint32_t> SmoothFill::reads() const {
  if (!factor_) return {};
  return factor_->known;
}

void SmoothFill::fillEach(std::span<const double> known, std::span<double> filled, std::size_t count) const {
  if (!factor_ || !solvable_ || count == 0) return;
  const auto reads = Eigen::Index(factor_->known.size()), free = Eigen::Index(filled_.size()), sets = Eigen::Index(count);
  const Eigen::MatrixXd right = -(factor_->knownColumns * Eigen::Map<const Eigen::MatrixXd>(known.data(), reads, sets));
  Eigen::Map<Eigen::MatrixXd>(filled.data(), free, sets) = factor_->cholesky.solve(right);
}

void SmoothFill::fill(std::span<double> values) const {
  if (!factor_ || !solvable_) return;
  std::vector<double> known(factor_->known.size()), filled(filled_.size());
  for (std::size_t k = 0; k < known.size(); ++k) known[k] = values[factor_->known[k]];
  fillEach(known, filled, 1);
  for (std::size_t k = 0; k < filled.size(); ++k) values[filled_[k]] = filled[k];
}

}  // namespace inpaint
