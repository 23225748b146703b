// The smooth filling of values over a triangle mesh: what it must reproduce
// exactly (a linear function over a flat patch, a constant over a pocket
// standing off a sheet), the same answer as a dense solve of the same energy
// written out from its definition, triangles without area, parts without a
// fixed point, and the smoothing steps along edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "inpaint/mesh_parts.h"
#include "inpaint/smooth_fill.h"

namespace {

using inpaint::Point;
using inpaint::Triangle;

struct Mesh {
  std::vector<Point> points;
  std::vector<Triangle> triangles;
};

// columns × rows points, each quad split along one diagonal; point (i, j) is j * columns + i.
Mesh grid(int columns, int rows, auto&& place) {
  Mesh mesh;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) mesh.points.push_back(place(i, j));
  for (int j = 0; j + 1 < rows; ++j)
    for (int i = 0; i + 1 < columns; ++i) {
      const auto a = std::uint32_t(j * columns + i), b = a + 1, c = a + std::uint32_t(columns), d = c + 1;
      if ((i + j) % 2 == 0) {
        mesh.triangles.push_back({a, b, d});
        mesh.triangles.push_back({a, d, c});
      } else {
        mesh.triangles.push_back({a, b, c});
        mesh.triangles.push_back({b, d, c});
      }
    }
  return mesh;
}

TEST(SmoothFill, ReproducesALinearFunctionOverAFlatPatch) {
  // Where every free point's neighbours are interior to the flat patch (or on
  // an edge that the function's gradient runs along), L of a linear function
  // is 0 there, so the linear function is the minimum.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  struct Case {
    const char* name;
    int columns, rows;
    double gx, gy;              // the gradient
    bool jitterBoundaryAlongX;  // a strip: its long edges stay along x
    int fixedRing;              // points this close to the boundary (in grid steps) are fixed
  };
  const Case cases[] = {
      {"a strip, its two end columns fixed at each end", 12, 2, 1.5, 0, true, -1},
      {"a patch of skewed triangles, two rings fixed", 8, 8, 0.7, -1.3, false, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Mesh mesh = grid(test.columns, test.rows, [&](int i, int j) {
      const bool boundary = i == 0 || j == 0 || i == test.columns - 1 || j == test.rows - 1;
      double x = i, y = j;
      if (test.jitterBoundaryAlongX && i > 0 && i < test.columns - 1) x += jitter(random);
      if (!boundary) x += jitter(random), y += jitter(random);
      return Point{x, y, 0};
    });
    std::vector<std::uint8_t> fixed(mesh.points.size(), 0);
    std::vector<double> values(mesh.points.size());
    for (int j = 0; j < test.rows; ++j)
      for (int i = 0; i < test.columns; ++i) {
        const std::size_t p = std::size_t(j * test.columns + i);
        const int ring = std::min({i, j, test.columns - 1 - i, test.rows - 1 - j});
        fixed[p] = test.fixedRing < 0 ? (i < 2 || i > test.columns - 3) : ring < test.fixedRing;
        values[p] = fixed[p] ? test.gx * mesh.points[p].x + test.gy * mesh.points[p].y + 0.25 : 99.0;
      }
    inpaint::SmoothFill fill(mesh.points, mesh.triangles, fixed);
    fill.factorise();
    ASSERT_TRUE(fill.solvable());
    EXPECT_TRUE(fill.unreachedParts().empty());
    EXPECT_EQ(fill.filled().size(), std::size_t(std::count(fixed.begin(), fixed.end(), 0)));
    fill.fill(values);
    for (std::size_t p = 0; p < values.size(); ++p)
      EXPECT_NEAR(values[p], test.gx * mesh.points[p].x + test.gy * mesh.points[p].y + 0.25, 1e-7) << "point " << p;
  }
}

TEST(SmoothFill, APocketStandingOffASheetTakesTheValueAroundIt) {
  // A 7 × 7 sheet whose middle 3 × 3 points are raised into a pocket, free,
  // everything around them fixed at one value: a constant is the minimum
  // whatever the shape, and the pocket's rim does not pull it anywhere else.
  const Mesh mesh = grid(7, 7, [](int i, int j) {
    const bool inPocket = i >= 2 && i <= 4 && j >= 2 && j <= 4;
    return Point{double(i), double(j), inPocket ? 1.5 + 0.2 * double(i == 3 && j == 3) : 0.0};
  });
  std::vector<std::uint8_t> fixed(mesh.points.size(), 1);
  std::vector<double> values(mesh.points.size(), 0.625);
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 4; ++i) {
      fixed[std::size_t(j * 7 + i)] = 0;
      values[std::size_t(j * 7 + i)] = -3;
    }
  inpaint::SmoothFill fill(mesh.points, mesh.triangles, fixed);
  fill.factorise();
  fill.fill(values);
  for (double value : values) EXPECT_NEAR(value, 0.625, 1e-9);
}

// Q = −L + L M⁻¹ L over every point, dense, from angles and areas as the definition gives them.
std::vector<std::vector<double>> denseEnergy(const Mesh& mesh) {
  const std::size_t n = mesh.points.size();
  std::vector<std::vector<double>> l(n, std::vector<double>(n, 0.0)), q = l;
  std::vector<double> mass(n, 0.0);
  auto at = [&](std::uint32_t p) { return mesh.points[p]; };
  auto angle = [](const Point& corner, const Point& u, const Point& v) {
    const double ux = u.x - corner.x, uy = u.y - corner.y, uz = u.z - corner.z;
    const double vx = v.x - corner.x, vy = v.y - corner.y, vz = v.z - corner.z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ux * vx + uy * vy + uz * vz);
  };
  for (const Triangle& t : mesh.triangles) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t c = t[std::size_t(k)], i = t[std::size_t((k + 1) % 3)], j = t[std::size_t((k + 2) % 3)];
      const double cot = 1 / std::tan(angle(at(c), at(i), at(j)));
      l[i][j] += cot, l[j][i] += cot, l[i][i] -= cot, l[j][j] -= cot;
    }
    const Point a = at(t[0]), b = at(t[1]), c = at(t[2]);
    const double area = 0.5 * std::hypot(a.x - c.x, a.y - c.y, a.z - c.z) * std::hypot(b.x - c.x, b.y - c.y, b.z - c.z) *
                        std::sin(angle(c, a, b));
    for (std::uint32_t corner : t) mass[corner] += area / 3;
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      double sum = -l[i][j];
      for (std::size_t k = 0; k < n; ++k) sum += l[i][k] * l[k][j] / mass[k];
      q[i][j] = sum;
    }
  return q;
}

// Solves a x = b by elimination with partial pivoting.
std::vector<double> solveDense(std::vector<std::vector<double>> a, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (std::size_t r = col + 1; r < n; ++r) {
      const double factor = a[r][col] / a[col][col];
      for (std::size_t c = col; c < n; ++c) a[r][c] -= factor * a[col][c];
      b[r] -= factor * b[col];
    }
  }
  std::vector<double> x(n);
  for (std::size_t r = n; r-- > 0;) {
    double sum = b[r];
    for (std::size_t c = r + 1; c < n; ++c) sum -= a[r][c] * x[c];
    x[r] = sum / a[r][r];
  }
  return x;
}

TEST(SmoothFill, AgreesWithADenseSolveOnSmallRandomMeshes) {
  std::mt19937 random(2027);
  std::uniform_real_distribution<double> jitter(-0.25, 0.25), height(-0.6, 0.6), value(-2, 2), chance(0, 1);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const int columns = 3 + round % 4, rows = 3 + round / 4;
    const Mesh mesh = grid(columns, rows, [&](int i, int j) {
      return Point{i + jitter(random), j + jitter(random), height(random)};
    });
    const std::size_t n = mesh.points.size();
    std::vector<std::uint8_t> fixed(n);
    std::vector<double> values(n);
    fixed[0] = 1;  // one part, one fixed point at least
    for (std::size_t p = 0; p < n; ++p) {
      if (p > 0) fixed[p] = chance(random) < 0.5;
      values[p] = fixed[p] ? value(random) : 0.0;
    }
    std::vector<std::size_t> free, known;
    for (std::size_t p = 0; p < n; ++p) (fixed[p] ? known : free).push_back(p);
    if (free.empty()) continue;
    const auto q = denseEnergy(mesh);
    std::vector<std::vector<double>> reduced(free.size(), std::vector<double>(free.size()));
    std::vector<double> right(free.size(), 0.0);
    for (std::size_t r = 0; r < free.size(); ++r) {
      for (std::size_t c = 0; c < free.size(); ++c) reduced[r][c] = q[free[r]][free[c]];
      for (std::size_t k : known) right[r] -= q[free[r]][k] * values[k];
    }
    const std::vector<double> expected = solveDense(reduced, right);
    inpaint::SmoothFill fill(mesh.points, mesh.triangles, fixed);
    fill.factorise();
    ASSERT_TRUE(fill.solvable());
    fill.fill(values);
    for (std::size_t r = 0; r < free.size(); ++r) EXPECT_NEAR(values[free[r]], expected[r], 1e-6) << "point " << free[r];
  }
}

TEST(SmoothFill, SeveralSetsAtOnceAreEachAsFilledAlone) {
  // A bumpy patch, a third of its points free: three sets of values filled
  // together, each as fill gives it alone, and the factor read only at reads().
  std::mt19937 random(11);
  std::uniform_real_distribution<double> height(-0.4, 0.4), value(-1, 1), chance(0, 1);
  const Mesh mesh = grid(9, 7, [&](int i, int j) { return Point{double(i), double(j), height(random)}; });
  const std::size_t n = mesh.points.size();
  std::vector<std::uint8_t> fixed(n);
  for (std::size_t p = 0; p < n; ++p) fixed[p] = p == 0 || chance(random) < 0.67;
  std::vector<std::vector<double>> sets(3, std::vector<double>(n));
  for (std::vector<double>& set : sets)
    for (std::size_t p = 0; p < n; ++p) set[p] = fixed[p] ? value(random) : std::nan("");
  inpaint::SmoothFill fill(mesh.points, mesh.triangles, fixed);
  fill.factorise();
  ASSERT_TRUE(fill.solvable());
  ASSERT_FALSE(fill.filled().empty());
  std::vector<double> known, filled(sets.size() * fill.filled().size());
  for (const std::vector<double>& set : sets)
    for (std::uint32_t p : fill.reads()) {
      EXPECT_TRUE(fixed[p]);
      known.push_back(set[p]);
    }
  fill.fillEach(known, filled, sets.size());
  for (std::size_t s = 0; s < sets.size(); ++s) {
    std::vector<double> alone = sets[s];
    for (std::size_t p = 0; p < n; ++p)
      if (fixed[p] && std::find(fill.reads().begin(), fill.reads().end(), p) == fill.reads().end()) alone[p] = 1e6;
    fill.fill(alone);
    for (std::size_t f = 0; f < fill.filled().size(); ++f)
      EXPECT_NEAR(filled[s * fill.filled().size() + f], alone[fill.filled()[f]], 1e-9) << "set " << s << ", point " << fill.filled()[f];
  }
}

TEST(SmoothFill, TrianglesWithoutAreaGiveFiniteValues) {
  // A strip whose free middle point is also the corner of triangles with no
  // area (a repeated corner; three corners in a line), and a free point on
  // such triangles alone, which takes its neighbours' mean.
  Mesh mesh = grid(5, 2, [](int i, int j) { return Point{double(i), double(j), 0}; });
  const auto lone = std::uint32_t(mesh.points.size());
  mesh.points.push_back({2.5, 0, 0});                // on the line from point 2 to point 3
  mesh.triangles.push_back({2, 3, lone});            // three corners in a line
  mesh.triangles.push_back({2, lone, lone});         // a repeated corner
  mesh.triangles.push_back({7, 7, 7});               // one point three times
  std::vector<std::uint8_t> fixed(mesh.points.size(), 1);
  std::vector<double> values(mesh.points.size());
  for (std::size_t p = 0; p < 10; ++p) values[p] = double(p % 5);
  fixed[7] = 0, fixed[lone] = 0;
  values[7] = values[lone] = std::nan("");
  inpaint::SmoothFill fill(mesh.points, mesh.triangles, fixed);
  fill.factorise();
  ASSERT_TRUE(fill.solvable());
  fill.fill(values);
  for (double v : values) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(values[lone], 0.5 * (values[2] + values[3]), 1e-6);
  EXPECT_NEAR(values[7], 2.0, 1e-6);
}

TEST(SmoothFill, APartWithoutAFixedPointIsLeftAndListed) {
  // Two strips apart, and a point on no triangle: the second strip and the lone point have no fixed point.
  Mesh mesh = grid(3, 2, [](int i, int j) { return Point{double(i), double(j), 0}; });
  const Mesh other = grid(3, 2, [](int i, int j) { return Point{double(i), double(j), 5}; });
  for (const Triangle& t : other.triangles) mesh.triangles.push_back({t[0] + 6, t[1] + 6, t[2] + 6});
  mesh.points.insert(mesh.points.end(), other.points.begin(), other.points.end());
  mesh.points.push_back({9, 9, 9});
  std::vector<std::uint8_t> fixed(mesh.points.size(), 0);
  fixed[0] = fixed[3] = 1;
  std::vector<double> values(mesh.points.size(), -1.0);
  values[0] = values[3] = 4;
  inpaint::SmoothFill fill(mesh.points, mesh.triangles, fixed);
  fill.factorise();
  const std::vector<std::vector<std::uint32_t>> expected = {{6, 7, 8, 9, 10, 11}, {12}};
  EXPECT_EQ(fill.unreachedParts(), expected);
  EXPECT_EQ(std::vector<std::uint32_t>(fill.filled().begin(), fill.filled().end()),
            (std::vector<std::uint32_t>{1, 2, 4, 5}));
  fill.fill(values);
  for (std::uint32_t p : {1u, 2u, 4u, 5u}) EXPECT_NEAR(values[p], 4, 1e-9);
  for (std::size_t p = 6; p < values.size(); ++p) EXPECT_EQ(values[p], -1.0);
}

TEST(SmoothAlongEdges, MovesOnlyTheMovingPointsTowardTheirNeighboursMean) {
  // A fan of four triangles around point 0; the rim holds 0, 1, 2, 3.
  const std::vector<Triangle> fan = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
  const inpaint::EdgeNeighbours neighbours(6, fan);  // point 5 on no triangle
  std::vector<double> values = {10, 0, 1, 2, 3, 7};
  const std::vector<std::uint8_t> moving = {1, 0, 0, 0, 0, 1};
  inpaint::smoothAlongEdges(neighbours, moving, 1, 0.5, values);
  EXPECT_DOUBLE_EQ(values[0], 0.5 * 10 + 0.5 * 1.5);
  EXPECT_EQ(values[5], 7);  // no neighbours: as it was
  EXPECT_EQ((std::vector<double>(values.begin() + 1, values.begin() + 5)), (std::vector<double>{0, 1, 2, 3}));
  inpaint::smoothAlongEdges(neighbours, moving, 60, 0.5, values);
  EXPECT_NEAR(values[0], 1.5, 1e-12);
}

}  // namespace
