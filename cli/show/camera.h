// Where the eye is: the Modeler's six axis views (orthographic, left-handed:
// x right, y up, z away from the front view) and a perspective view from the
// front right, above; framed so that a box fills a rectangle of pixels.
#pragma once

#include <optional>
#include <string_view>

namespace picture {

struct Vec3f {
  float x = 0, y = 0, z = 0;
};

// Empty until a point is added.
struct Box {
  Vec3f min, max;
  bool empty = true;
  void add(const Vec3f& p);
  void merge(const Box& other);
};

enum class View { front, back, top, bottom, left, right, persp };
std::optional<View> viewNamed(std::string_view name);  // "front" ... "persp"

// A point as the rasterizer takes it: pixel coordinates relative to the
// framed rectangle, a depth key that grows toward the eye and is linear across
// a triangle on screen, and the factor for interpolating attributes in
// perspective (1 in the axis views).
struct Projected {
  float x = 0, y = 0, nearness = 0, perspective = 1;
};

class Camera {
 public:
  // Frames box in a width x height rectangle with a margin; a flat or empty box still frames.
  static Camera framing(View view, const Box& box, int width, int height);

  Projected project(const Vec3f& p) const;
  // The direction the eye looks along, which is also where the light comes from.
  Vec3f forward() const { return {float(forward_[0]), float(forward_[1]), float(forward_[2])}; }
  // False for a point behind or at the eye (never the case inside the framed box).
  bool inFront(const Vec3f& p) const;

 private:
  bool perspective_ = false;
  double right_[3]{}, up_[3]{}, forward_[3]{};
  double origin_[3]{};  // the eye in perspective, the box's centre otherwise
  double scale_ = 1, offsetX_ = 0, offsetY_ = 0;
};

}  // namespace picture
