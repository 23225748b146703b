/*
 * Turns points of an object into pixel positions and depth keys for a chosen view. A Box gathers
 * the extent to show; Camera::framing derives the axes, origin, scale and offsets from it, and
 * project applies them to one point at a time. Both use the same projection, so once the box's
 * corners fit the rectangle, the points inside the box fit too. In perspective, inFront tells
 * whether a point outside the box can be projected meaningfully.
 */
#include "cli/show/camera.h"

#include <algorithm>
#include <cmath>

namespace picture {
namespace {

constexpr double margin = 0.06;          // of the rectangle, on every side
constexpr double perspectiveHalfAngle = 0.3;  // radians; a moderate lens
// Shared by project and inFront, so a point that passes inFront is projected with its true depth.
constexpr double nearestDepth = 1e-9;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// v must not be zero, as the length is divided by unchecked.
void normalize(double* v) {
  const double length = std::sqrt(dot(v, v));
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

struct Axes {
  double right[3], up[3];
};

// Each view's screen axes; forward is right x up, away from the eye.
Axes axesOf(View view) {
  switch (view) {
    case View::front: return {{1, 0, 0}, {0, 1, 0}};
    case View::back: return {{-1, 0, 0}, {0, 1, 0}};
    case View::top: return {{1, 0, 0}, {0, 0, 1}};
    case View::bottom: return {{1, 0, 0}, {0, 0, -1}};
    case View::left: return {{0, 0, -1}, {0, 1, 0}};
    case View::right: return {{0, 0, 1}, {0, 1, 0}};
    case View::persp: break;
  }
  // From the front right, above, looking at the centre with y up.
  double forward[3] = {-0.6, -0.5, 1.0}, worldUp[3] = {0, 1, 0};
  normalize(forward);
  Axes axes{};
  cross(worldUp, forward, axes.right);
  normalize(axes.right);
  // Already of unit length, since forward and right are perpendicular unit vectors.
  cross(forward, axes.right, axes.up);
  return axes;
}

}  // namespace

void Box::add(const Vec3f& p) {
  // The first point replaces both corners; their default zeros must not count as a point.
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Box::merge(const Box& other) {
  // Without this, the zero corners of an empty box would stretch this one to the origin.
  if (other.empty) return;
  add(other.min);
  add(other.max);
}

// The match is exact, including case; other names give nullopt.
std::optional<View> viewNamed(std::string_view name) {
  constexpr std::pair<std::string_view, View> names[] = {
      {"front", View::front}, {"back", View::back}, {"top", View::top},     {"bottom", View::bottom},
      {"left", View::left},   {"right", View::right}, {"persp", View::persp}};
  for (const auto& [text, view] : names)
    if (text == name) return view;
  return std::nullopt;
}

Camera Camera::framing(View view, const Box& box, int width, int height) {
  Camera camera;
  const Axes axes = axesOf(view);
  std::copy(axes.right, axes.right + 3, camera.right_);
  std::copy(axes.up, axes.up + 3, camera.up_);
  cross(camera.right_, camera.up_, camera.forward_);
  camera.perspective_ = view == View::persp;

  // An empty box is framed as a cube from -1 to 1.
  const Box framed = box.empty ? Box{{-1, -1, -1}, {1, 1, 1}, false} : box;
  const double centre[3] = {(double(framed.min.x) + framed.max.x) / 2, (double(framed.min.y) + framed.max.y) / 2,
                            (double(framed.min.z) + framed.max.z) / 2};
  const double half[3] = {(double(framed.max.x) - framed.min.x) / 2, (double(framed.max.y) - framed.min.y) / 2,
                          (double(framed.max.z) - framed.min.z) / 2};
  double radius = std::sqrt(dot(half, half));
  // The negated test also catches NaN. A radius of 0 would put the perspective eye on the point
  // itself.
  if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
  // The eye stands about 3.7 radii from the centre (1.1 / sin 0.3). No corner is farther than one
  // radius from the centre, so the depths divided by below stay positive.
  for (int i = 0; i < 3; ++i)
    camera.origin_[i] = camera.perspective_ ? centre[i] - camera.forward_[i] * radius / std::sin(perspectiveHalfAngle) * 1.1
                                            : centre[i];

  // Fit the projected corners of the box: their extent sets the scale, their middle the offset.
  double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of corner picks max or min on one axis: 5 is max x, min y, max z.
    const double at[3] = {corner & 1 ? framed.max.x : framed.min.x, corner & 2 ? framed.max.y : framed.min.y,
                          corner & 4 ? framed.max.z : framed.min.z};
    const double q[3] = {at[0] - camera.origin_[0], at[1] - camera.origin_[1], at[2] - camera.origin_[2]};
    double sx = dot(q, camera.right_), sy = dot(q, camera.up_);
    if (camera.perspective_) {
      const double depth = dot(q, camera.forward_);
      sx /= depth;
      sy /= depth;
    }
    low[0] = std::min(low[0], sx);
    low[1] = std::min(low[1], sy);
    high[0] = std::max(high[0], sx);
    high[1] = std::max(high[1], sy);
  }
  const double usableWidth = width * (1 - 2 * margin), usableHeight = height * (1 - 2 * margin);
  const double extentX = high[0] - low[0], extentY = high[1] - low[1];
  double scale = HUGE_VAL;
  if (extentX > 0) scale = usableWidth / extentX;
  // The smaller scale wins, so both directions fit undistorted. For 200 x 100 pixels and extents
  // of 2 x 2, the usable 176 x 88 gives 88 and 44, and 44 is taken. A zero extent is skipped.
  if (extentY > 0) scale = std::min(scale, usableHeight / extentY);
  if (!std::isfinite(scale)) scale = std::min(usableWidth, usableHeight) / 2;  // a single point
  camera.scale_ = scale;
  camera.offsetX_ = width / 2.0 - scale * (low[0] + high[0]) / 2;
  // The sign differs from offsetX_ because pixel rows grow downwards while up_ points up; project
  // subtracts sy to match.
  camera.offsetY_ = height / 2.0 + scale * (low[1] + high[1]) / 2;
  return camera;
}

Projected Camera::project(const Vec3f& p) const {
  const double q[3] = {p.x - origin_[0], p.y - origin_[1], p.z - origin_[2]};
  double sx = dot(q, right_), sy = dot(q, up_);
  const double depth = dot(q, forward_);
  if (!perspective_)
    return {float(offsetX_ + scale_ * sx), float(offsetY_ - scale_ * sy), float(-depth), 1.0f};
  // The inverse depth grows toward the eye: depth 2 gives 0.5, depth 4 gives 0.25. The floor
  // prevents division by zero, but a point behind the eye gets huge coordinates.
  const double inverse = 1 / std::max(depth, nearestDepth);
  sx *= inverse;
  sy *= inverse;
  return {float(offsetX_ + scale_ * sx), float(offsetY_ - scale_ * sy), float(inverse), float(inverse)};
}

bool Camera::inFront(const Vec3f& p) const {
  if (!perspective_) return true;
  const double q[3] = {p.x - origin_[0], p.y - origin_[1], p.z - origin_[2]};
  return dot(q, forward_) > nearestDepth;
}

}  // namespace picture
