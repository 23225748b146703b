#include "cli/show/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

Rgb shaded(Rgb colour, float shade) {
  auto channel = [shade](std::uint8_t c) { return std::uint8_t(std::lround(std::min(255.0f, c * shade))); };
  return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

// Fills every triangle of mesh into area; colourAt(corners, weights) gives a
// pixel's colour from the attribute indexes of the triangle's three corners
// and the pixel's perspective-correct barycentric weights.
template <typename ColourAt>
void rasterize(Image& image, Rect area, const Camera& camera, const Mesh& mesh, ColourAt&& colourAt) {
  const Rect clipped{std::max(area.x, 0), std::max(area.y, 0), 0, 0};
  const int right = std::min(area.x + area.width, image.width()), bottom = std::min(area.y + area.height, image.height());
  if (right <= clipped.x || bottom <= clipped.y) return;
  std::vector<float> depth(std::size_t(area.width) * std::size_t(area.height), farthest);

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

  const Vec3f light = camera.forward();
  const std::size_t triangles = mesh.triangleCount();
  for (std::size_t t = 0; t < triangles; ++t) {
    std::uint32_t corner[3] = {std::uint32_t(3 * t), std::uint32_t(3 * t + 1), std::uint32_t(3 * t + 2)};
    const std::uint32_t* index = &mesh.triangles[3 * t];
    const ScreenPoint* v[3] = {&screen[index[0]], &screen[index[1]], &screen[index[2]]};
    if (!v[0]->usable || !v[1]->usable || !v[2]->usable) continue;
    std::uint8_t outlined = mesh.polygonEdges.empty() ? 0 : mesh.polygonEdges[t];
    std::int64_t doubleArea = edge(*v[0], *v[1], v[2]->x, v[2]->y);
    if (doubleArea == 0) continue;  // edge on
    if (doubleArea < 0) {
      std::swap(v[1], v[2]);
      std::swap(corner[1], corner[2]);
      outlined = std::uint8_t((outlined & 2) | ((outlined & 1) << 2) | ((outlined & 4) >> 2));
      doubleArea = -doubleArea;
    }
    const double areaInPixels = double(doubleArea) / double(subpixel * subpixel) / 2;
    if (areaInPixels < outlinedArea) outlined = 0;

    // Pixel centres inside the triangle's bounds.
    const std::int64_t minX = std::min({v[0]->x, v[1]->x, v[2]->x}), maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
    const std::int64_t minY = std::min({v[0]->y, v[1]->y, v[2]->y}), maxY = std::max({v[0]->y, v[1]->y, v[2]->y});
    const int x0 = int(std::max<std::int64_t>((minX - subpixel / 2 + subpixel - 1) >> subpixelBits, clipped.x - area.x));
    const int x1 = int(std::min<std::int64_t>((maxX - subpixel / 2) >> subpixelBits, right - 1 - area.x));
    const int y0 = int(std::max<std::int64_t>((minY - subpixel / 2 + subpixel - 1) >> subpixelBits, clipped.y - area.y));
    const int y1 = int(std::min<std::int64_t>((maxY - subpixel / 2) >> subpixelBits, bottom - 1 - area.y));
    if (x1 < x0 || y1 < y0) continue;

    const float shade = lambert(mesh.positions[index[0]], mesh.positions[index[1]], mesh.positions[index[2]], light);
    // Weight i belongs to corner i and comes from the edge opposite it.
    const ScreenPoint* from[3] = {v[1], v[2], v[0]};
    const ScreenPoint* to[3] = {v[2], v[0], v[1]};
    std::int64_t bias[3], stepX[3], stepY[3], rowStart[3];
    double toPixels[3];
    const std::int64_t sampleX = std::int64_t(x0) * subpixel + subpixel / 2;
    const std::int64_t sampleY = std::int64_t(y0) * subpixel + subpixel / 2;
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
    const double inverseArea = 1 / double(doubleArea);

    for (int y = y0; y <= y1; ++y) {
      std::int64_t w[3] = {rowStart[0], rowStart[1], rowStart[2]};
      for (int x = x0; x <= x1; ++x) {
        if (w[0] + bias[0] >= 0 && w[1] + bias[1] >= 0 && w[2] + bias[2] >= 0) {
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
            image.set(area.x + x, area.y + y, shaded(colourAt(corner, weights), pixelShade));
          }
        }
        for (int i = 0; i < 3; ++i) w[i] += stepX[i];
      }
      for (int i = 0; i < 3; ++i) rowStart[i] += stepY[i];
    }
  }
}

int dominant(const float* weights) {
  return weights[0] >= weights[1] ? (weights[0] >= weights[2] ? 0 : 2) : (weights[1] >= weights[2] ? 1 : 2);
}

}  // namespace

void drawValues(Image& image, Rect area, const Camera& camera, const Mesh& mesh, std::span<const float> cornerValues,
                const ColourRamp& ramp) {
  rasterize(image, area, camera, mesh, [&](const std::uint32_t* corner, const float* weights) {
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

void drawUvs(Image& image, Rect area, const Camera& camera, const Mesh& mesh, std::span<const float> cornerUvs,
             const Checker& checker) {
  rasterize(image, area, camera, mesh, [&](const std::uint32_t* corner, const float* weights) {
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
