// How values become colours: a ramp over a range of values, with colours of
// their own for values below and above it and for points without a value.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "cli/show/image.h"

namespace picture {

class ColourRamp {
 public:
  static constexpr int steps = 256;

  // low..high through a perceptual ramp from dark violet to yellow (weights, displacements).
  static ColourRamp perceptual(float low, float high);
  // -1..1 from blue through near white to red, beyond clamped to the ends (differences).
  static ColourRamp diverging();
  // Two colours meeting at the middle of 0..1 (selection sets: out, in).
  static ColourRamp twoColour(Rgb out, Rgb in);

  Rgb colour(float value) const {
    if (std::isnan(value)) return none;
    if (value < low_) return below;
    if (value > high_) return above;
    const float at = (value - low_) * toStep_;
    return table_[std::size_t(std::min(at, float(steps - 1)))];
  }
  Rgb at(float fraction) const { return colour(low_ + fraction * (high_ - low_)); }  // along the ramp itself
  float low() const { return low_; }
  float high() const { return high_; }

  Rgb none, below, above;

 private:
  ColourRamp(float low, float high);
  float low_, high_, toStep_;
  std::array<Rgb, steps> table_{};
};

namespace colours {
inline constexpr Rgb background{30, 34, 40};
inline constexpr Rgb text{228, 230, 235};
inline constexpr Rgb noValue{140, 140, 140};
inline constexpr Rgb belowRange{255, 102, 224};
inline constexpr Rgb aboveRange{232, 37, 28};
inline constexpr Rgb inSet{255, 159, 28};
inline constexpr Rgb notInSet{90, 122, 153};
inline constexpr Rgb checkLight{232, 224, 200};
inline constexpr Rgb checkDark{60, 110, 143};
}  // namespace colours

// UVs as a checker texture: checks per UV unit, two colours.
struct Checker {
  int checksPerUnit = 8;
  Rgb light = colours::checkLight, dark = colours::checkDark, none = colours::noValue;

  Rgb colour(float u, float v) const {
    if (std::isnan(u) || std::isnan(v)) return none;
    const auto cu = std::int64_t(std::floor(double(u) * checksPerUnit));
    const auto cv = std::int64_t(std::floor(double(v) * checksPerUnit));
    return ((cu + cv) & 1) == 0 ? dark : light;
  }
};

}  // namespace picture
