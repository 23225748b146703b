#include "cli/show/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace picture {
namespace {

constexpr int subpixelBits = 8;
constexpr std::int64_t subpixel = 1 << subpixelBits;
constexpr float ambient = 0.3f;
constexpr float outlineShade = 0.55f;
constexpr double outlineHalfWidth = 0.5;  // pixels on each side of a polygon edge
constexpr double outlinedArea = 48;       // pixels: smaller triangles are too crowded for outlines
constexpr float farthest = -std::numeric_limits<float>::infinity();
constexpr double largestCoordinate = 1 << 20;  // pixels; keeps the fixed-point products in range

struct ScreenPoint {
  std::int64_t x = 0, y = 0;
  float nearness = 0, perspective = 1;
  bool usable = false;
};

// Twice the signed area of a, b, p in fixed point.
std::int64_t edge(const ScreenPoint& a, const ScreenPoint& b, std::int64_t px, std::int64_t py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Exactly one of two triangles sharing an edge owns a pixel centre on it.
bool ownsTies(const ScreenPoint& a, const ScreenPoint& b) {
  const std::int64_t dy = b.y - a.y, dx = b.x - a.x;
  return dy > 0 || (dy == 0 && dx < 0);
}

float lambert(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& light) {
  const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
  const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0)) return ambient;
  const double facing = std::fabs(nx * light.x + ny * light.y + nz * light.z) / length;
  return std::min(1.0f, ambient + (1 - ambient) * float(facing));
}

// std::lround of a value from 0 to 255, without a library call for each channel of each pixel.
std::uint8_t rounded(float value) {
  const int whole = int(value);
  return std::uint8_t(whole + (value - float(whole) >= 0.5f ? 1 : 0));
}

Rgb shaded(Rgb colour, float shade) {
  auto channel = [shade](std::uint8_t c) { return rounded(std::min(255.0f, c * shade)); };
  return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

std::vector<ScreenPoint> projected(const Camera& camera, const Mesh& mesh) {
  std::vector<ScreenPoint> screen(mesh.positions.size());
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const Vec3f& p = mesh.positions[i];
    const Projected q = camera.project(p);
    ScreenPoint& s = screen[i];
    s.usable = camera.inFront(p) && std::fabs(q.x) < largestCoordinate && std::fabs(q.y) < largestCoordinate;
    if (!s.usable) continue;
    s.x = std::llround(double(q.x) * subpixel);
    s.y = std::llround(double(q.y) * subpixel);
    s.nearness = q.nearness;
    s.perspective = q.perspective;
  }
  return screen;
}

// One triangle on screen, counter-clockwise, with the pixel centres of its
// bounds inside the area: x0 .. x1, y0 .. y1 relative to the area; none when
// it is edge on, behind the eye or outside the area.
struct ScreenTriangle {
  const ScreenPoint* v[3];
  std::uint32_t corner[3];
  std::uint8_t outlined;
  std::int64_t doubleArea;
  int x0, x1, y0, y1;
};

std::optional<ScreenTriangle> onScreen(const std::vector<ScreenPoint>& screen, const Mesh& mesh, std::size_t t,
                                       Rect area, int right, int bottom) {
  ScreenTriangle s{};
  for (int c = 0; c < 3; ++c) {
    s.corner[c] = std::uint32_t(3 * t + std::size_t(c));
    s.v[c] = &screen[mesh.triangles[3 * t + std::size_t(c)]];
    if (!s.v[c]->usable) return std::nullopt;
  }
  s.outlined = mesh.polygonEdges.empty() ? 0 : mesh.polygonEdges[t];
  s.doubleArea = edge(*s.v[0], *s.v[1], s.v[2]->x, s.v[2]->y);
  if (s.doubleArea == 0) return std::nullopt;  // edge on
  if (s.doubleArea < 0) {
    std::swap(s.v[1], s.v[2]);
    std::swap(s.corner[1], s.corner[2]);
    s.outlined = std::uint8_t((s.outlined & 2) | ((s.outlined & 1) << 2) | ((s.outlined & 4) >> 2));
    s.doubleArea = -s.doubleArea;
  }
  const std::int64_t minX = std::min({s.v[0]->x, s.v[1]->x, s.v[2]->x}), maxX = std::max({s.v[0]->x, s.v[1]->x, s.v[2]->x});
  const std::int64_t minY = std::min({s.v[0]->y, s.v[1]->y, s.v[2]->y}), maxY = std::max({s.v[0]->y, s.v[1]->y, s.v[2]->y});
  s.x0 = int(std::max<std::int64_t>((minX - subpixel / 2 + subpixel - 1) >> subpixelBits, std::max(area.x, 0) - area.x));
  s.x1 = int(std::min<std::int64_t>((maxX - subpixel / 2) >> subpixelBits, right - 1 - area.x));
  s.y0 = int(std::max<std::int64_t>((minY - subpixel / 2 + subpixel - 1) >> subpixelBits, std::max(area.y, 0) - area.y));
  s.y1 = int(std::min<std::int64_t>((maxY - subpixel / 2) >> subpixelBits, bottom - 1 - area.y));
  if (s.x1 < s.x0 || s.y1 < s.y0) return std::nullopt;
  return s;
}

// Pixel centres a triangle can hold, at most: those of its bounds in the area,
// and no more than its area and half its perimeter (within those of its
// bounds) and one, as for any convex shape; and a row each.
std::uint64_t mostWork(const ScreenTriangle& s) {
  const auto columns = std::uint64_t(s.x1 - s.x0 + 1), rows = std::uint64_t(s.y1 - s.y0 + 1);
  const std::int64_t spanX = std::max({s.v[0]->x, s.v[1]->x, s.v[2]->x}) - std::min({s.v[0]->x, s.v[1]->x, s.v[2]->x});
  const std::int64_t spanY = std::max({s.v[0]->y, s.v[1]->y, s.v[2]->y}) - std::min({s.v[0]->y, s.v[1]->y, s.v[2]->y});
  const double byArea = double(s.doubleArea) / double(subpixel * subpixel) / 2 + double(spanX + spanY) / double(subpixel) + 1;
  return std::min(columns * rows, std::uint64_t(std::ceil(byArea))) + rows;
}

// floor(a / b) and ceil(a / b) for b > 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
std::int64_t ceilDivide(std::int64_t a, std::int64_t b) { return -floorDivide(-a, b); }

// Fills every triangle of mesh into area, row by row over the span of pixel
// centres inside it alone, so that the work is its area and a step per row;
// colourAt(corners, weights) gives a pixel's colour from the attribute
// indexes of the triangle's three corners and the pixel's perspective-correct
// barycentric weights.
template <typename ColourAt>
RasterWork rasterize(Image& image, Rect area, const Camera& camera, const Mesh& mesh, ColourAt&& colourAt) {
  RasterWork work;
  const int right = std::min(area.x + area.width, image.width()), bottom = std::min(area.y + area.height, image.height());
  if (right <= std::max(area.x, 0) || bottom <= std::max(area.y, 0)) return work;
  std::vector<float> depth(std::size_t(area.width) * std::size_t(area.height), farthest);
  const std::vector<ScreenPoint> screen = projected(camera, mesh);

  const Vec3f light = camera.forward();
  const std::size_t triangles = mesh.triangleCount();
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::optional<ScreenTriangle> found = onScreen(screen, mesh, t, area, right, bottom);
    if (!found) continue;
    const ScreenTriangle& s = *found;
    const ScreenPoint* const* v = s.v;
    const std::uint32_t* index = &mesh.triangles[3 * t];
    const double areaInPixels = double(s.doubleArea) / double(subpixel * subpixel) / 2;
    const std::uint8_t outlined = areaInPixels < outlinedArea ? 0 : s.outlined;

    const float shade = lambert(mesh.positions[index[0]], mesh.positions[index[1]], mesh.positions[index[2]], light);
    // Weight i belongs to corner i and comes from the edge opposite it.
    const ScreenPoint* from[3] = {v[1], v[2], v[0]};
    const ScreenPoint* to[3] = {v[2], v[0], v[1]};
    std::int64_t bias[3], stepX[3], stepY[3], rowStart[3];
    double toPixels[3];
    const std::int64_t sampleX = std::int64_t(s.x0) * subpixel + subpixel / 2;
    const std::int64_t sampleY = std::int64_t(s.y0) * subpixel + subpixel / 2;
    for (int i = 0; i < 3; ++i) {
      bias[i] = ownsTies(*from[i], *to[i]) ? 0 : -1;
      stepX[i] = -(to[i]->y - from[i]->y) * subpixel;
      stepY[i] = (to[i]->x - from[i]->x) * subpixel;
      rowStart[i] = edge(*from[i], *to[i], sampleX, sampleY);
      const double length = std::hypot(double(to[i]->x - from[i]->x), double(to[i]->y - from[i]->y));
      toPixels[i] = 1 / (length * subpixel);
    }
    // Outline bit c is the edge from corner c to c + 1, opposite corner c + 2.
    const bool outlineOpposite[3] = {(outlined & 2) != 0, (outlined & 4) != 0, (outlined & 1) != 0};
    const double inverseArea = 1 / double(s.doubleArea);

    for (int y = s.y0; y <= s.y1; ++y) {
      ++work.rows;
      // The pixel centres x0 + k of the row where every edge function, w + k * stepX, is at least -bias.
      std::int64_t first = 0, last = s.x1 - s.x0;
      for (int i = 0; i < 3; ++i) {
        const std::int64_t least = -bias[i] - rowStart[i];  // k * stepX must reach it
        if (stepX[i] > 0) first = std::max(first, ceilDivide(least, stepX[i]));
        else if (stepX[i] < 0) last = std::min(last, floorDivide(-least, -stepX[i]));
        else if (least > 0) last = -1;
      }
      if (first <= last) {
        work.pixels += std::uint64_t(last - first + 1);
        std::int64_t w[3] = {rowStart[0] + first * stepX[0], rowStart[1] + first * stepX[1], rowStart[2] + first * stepX[2]};
        for (int x = s.x0 + int(first); x <= s.x0 + int(last); ++x) {
          const double l[3] = {double(w[0]) * inverseArea, double(w[1]) * inverseArea, double(w[2]) * inverseArea};
          const float nearness = float(l[0] * v[0]->nearness + l[1] * v[1]->nearness + l[2] * v[2]->nearness);
          float& stored = depth[std::size_t(y) * std::size_t(area.width) + std::size_t(x)];
          if (nearness > stored) {
            stored = nearness;
            float weights[3] = {float(l[0] * v[0]->perspective), float(l[1] * v[1]->perspective),
                                float(l[2] * v[2]->perspective)};
            const float total = weights[0] + weights[1] + weights[2];
            for (float& weight : weights) weight /= total;
            float pixelShade = shade;
            for (int i = 0; i < 3; ++i)
              if (outlineOpposite[i] && double(w[i]) * toPixels[i] < outlineHalfWidth) pixelShade *= outlineShade;
            image.set(area.x + x, area.y + y, shaded(colourAt(s.corner, weights), pixelShade));
          }
          for (int i = 0; i < 3; ++i) w[i] += stepX[i];
        }
      }
      for (int i = 0; i < 3; ++i) rowStart[i] += stepY[i];
    }
  }
  return work;
}

int dominant(const float* weights) {
  return weights[0] >= weights[1] ? (weights[0] >= weights[2] ? 0 : 2) : (weights[1] >= weights[2] ? 1 : 2);
}

}  // namespace

std::uint64_t drawingWork(Rect area, const Camera& camera, const Mesh& mesh) {
  const int right = area.x + area.width, bottom = area.y + area.height;
  if (right <= std::max(area.x, 0) || bottom <= std::max(area.y, 0)) return 0;
  const std::vector<ScreenPoint> screen = projected(camera, mesh);
  std::uint64_t work = 0;
  for (std::size_t t = 0; t < mesh.triangleCount(); ++t)
    if (const std::optional<ScreenTriangle> found = onScreen(screen, mesh, t, area, right, bottom))
      work += mostWork(*found);
  return work;
}

RasterWork drawValues(Image& image, Rect area, const Camera& camera, const Mesh& mesh,
                      std::span<const float> cornerValues, const ColourRamp& ramp) {
  return rasterize(image, area, camera, mesh, [&](const std::uint32_t* corner, const float* weights) {
    const float value[3] = {cornerValues[corner[0]], cornerValues[corner[1]], cornerValues[corner[2]]};
    // The corner nearest the pixel decides whether there is a value, so a point without one shows as an area.
    if (std::isnan(value[dominant(weights)])) return ramp.none;
    float sum = 0, total = 0, lowest = HUGE_VALF, highest = -HUGE_VALF;
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(value[i])) continue;
      sum += weights[i] * value[i];
      total += weights[i];
      lowest = std::min(lowest, value[i]);
      highest = std::max(highest, value[i]);
    }
    // Clamped to the corners' own values, so that rounding never paints a value 1 as above 1.
    return ramp.colour(std::clamp(sum / total, lowest, highest));
  });
}

RasterWork drawUvs(Image& image, Rect area, const Camera& camera, const Mesh& mesh, std::span<const float> cornerUvs,
                   const Checker& checker) {
  return rasterize(image, area, camera, mesh, [&](const std::uint32_t* corner, const float* weights) {
    if (std::isnan(cornerUvs[2 * corner[dominant(weights)]])) return checker.none;
    float u = 0, v = 0, total = 0;
    for (int i = 0; i < 3; ++i) {
      const float cu = cornerUvs[2 * corner[i]], cv = cornerUvs[2 * corner[i] + 1];
      if (std::isnan(cu) || std::isnan(cv)) continue;
      u += weights[i] * cu;
      v += weights[i] * cv;
      total += weights[i];
    }
    return checker.colour(u / total, v / total);
  });
}

}  // namespace picture
