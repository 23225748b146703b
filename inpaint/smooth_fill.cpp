#include "inpaint/smooth_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#ifdef BRACKWEN_CHOLESKY_LIBRARY
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "inpaint/cholesky_library.h"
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

#ifdef BRACKWEN_CHOLESKY_LIBRARY
// The supernodal library's entries, all null where it cannot be loaded.
struct CholeskyLibrary {
  BrackwenFactorise factorise = nullptr;
  BrackwenSolve solve = nullptr;
  BrackwenRelease release = nullptr;
};

// Loaded once, on the first fill, and kept to the end of the process: the
// OpenMP and BLAS libraries under it keep threads and blocks of their own.
// From beside the program or lib/brackwen beside its folder, as the module
// files are; never from the working folder or the environment.
const CholeskyLibrary& choleskyLibrary() {
  static const CholeskyLibrary loaded = [] {
    CholeskyLibrary library;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return library;
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& place :
         {folder / choleskyLibraryFile, folder / ".." / "lib" / "brackwen" / choleskyLibraryFile}) {
      void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) continue;
      library.factorise = reinterpret_cast<BrackwenFactorise>(dlsym(handle, "brackwen_factorise"));
      library.solve = reinterpret_cast<BrackwenSolve>(dlsym(handle, "brackwen_solve"));
      library.release = reinterpret_cast<BrackwenRelease>(dlsym(handle, "brackwen_release"));
      if (library.factorise && library.solve && library.release) return library;
      library = {};
      dlclose(handle);
    }
    return library;
  }();
  return loaded;
}
#endif

// The factor of Q_ff. The supernodal library factorises the reduced system
// several times faster than Eigen's simplicial LDLᵀ, which serves where the
// library is not (the Windows build) or cannot be loaded; their answers
// agree within the solver's tests' tolerances.
class ReducedFactor {
 public:
  ReducedFactor() = default;
  ReducedFactor(const ReducedFactor&) = delete;
  ReducedFactor& operator=(const ReducedFactor&) = delete;
  ~ReducedFactor() {
#ifdef BRACKWEN_CHOLESKY_LIBRARY
    if (loaded_ != nullptr) choleskyLibrary().release(loaded_);
#endif
  }

  // false: not definite enough. Memory running out throws std::bad_alloc.
  bool factorise(const Sparse& matrix) {
#ifdef BRACKWEN_CHOLESKY_LIBRARY
    if (const CholeskyLibrary& library = choleskyLibrary(); library.factorise != nullptr) {
      const int status =
          library.factorise(matrix.rows(), matrix.outerIndexPtr(), matrix.innerIndexPtr(), matrix.valuePtr(), &loaded_);
      if (status == brackwenFactorNoMemory) throw std::bad_alloc();
      return status == brackwenFactorDone;
    }
#endif
    simplicial_.compute(matrix);
    return simplicial_.info() == Eigen::Success;
  }

  // After a factorise that succeeded: right's columns solved into solved, column after column.
  void solve(const Eigen::MatrixXd& right, double* solved) const {
#ifdef BRACKWEN_CHOLESKY_LIBRARY
    if (loaded_ != nullptr) {
      // A factor that was made is solved with; the library fails only where memory runs out.
      if (choleskyLibrary().solve(loaded_, right.cols(), right.data(), solved) != brackwenFactorDone)
        throw std::bad_alloc();
      return;
    }
#endif
    Eigen::Map<Eigen::MatrixXd>(solved, right.rows(), right.cols()) = simplicial_.solve(right);
  }

 private:
#ifdef BRACKWEN_CHOLESKY_LIBRARY
  BrackwenFactor* loaded_ = nullptr;
#endif
  Eigen::SimplicialLDLT<Sparse, Eigen::Lower> simplicial_;
};

}  // namespace

struct SmoothFill::Factor {
  std::vector<std::uint32_t> known;  // the fixed points the free rows read, as columns of knownColumns
  Sparse knownColumns;               // Q_fk
  ReducedFactor cholesky;            // of Q_ff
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

void SmoothFill::factorise(const std::function<void()>& built) {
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
  std::vector<Triangle>().swap(used);
  if (built) built();  // Q's product and the factor can take the room of the points and triangles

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
  std::vector<std::uint32_t>().swap(localOf);

  factor_ = std::make_unique<Factor>();
  factor_->known.assign(pointOf.begin() + f, pointOf.end());
  std::vector<std::uint32_t>().swap(pointOf);
  factor_->knownColumns = q.rightCols(m - f);
  // Q_ff is symmetric: the factorisations read its lower triangle alone.
  Sparse free = Sparse(q.leftCols(f)).triangularView<Eigen::Lower>();
  free.makeCompressed();
  q = Sparse();  // the factor takes the room
  solvable_ = factor_->cholesky.factorise(free);
}

std::span<const std::uint32_t> SmoothFill::reads() const {
  if (!factor_) return {};
  return factor_->known;
}

void SmoothFill::fillEach(std::span<const double> known, std::span<double> filled, std::size_t count) const {
  if (!factor_ || !solvable_ || count == 0) return;
  const auto reads = Eigen::Index(factor_->known.size()), sets = Eigen::Index(count);
  const Eigen::MatrixXd right = -(factor_->knownColumns * Eigen::Map<const Eigen::MatrixXd>(known.data(), reads, sets));
  factor_->cholesky.solve(right, filled.data());
}

void SmoothFill::fill(std::span<double> values) const {
  if (!factor_ || !solvable_) return;
  std::vector<double> known(factor_->known.size()), filled(filled_.size());
  for (std::size_t k = 0; k < known.size(); ++k) known[k] = values[factor_->known[k]];
  fillEach(known, filled, 1);
  for (std::size_t k = 0; k < filled.size(); ++k) values[filled_[k]] = filled[k];
}

}  // namespace inpaint
