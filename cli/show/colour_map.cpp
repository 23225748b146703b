#include "cli/show/colour_map.h"

#include <algorithm>
#include <initializer_list>

namespace picture {
namespace {

// Evenly spaced stops of a perceptually uniform ramp from dark violet through
// blue and green to yellow; between stops the colour is interpolated.
constexpr Rgb perceptualStops[] = {{0x44, 0x01, 0x54}, {0x48, 0x28, 0x78}, {0x3e, 0x4a, 0x89}, {0x31, 0x68, 0x8e},
                                   {0x26, 0x82, 0x8e}, {0x1f, 0x9e, 0x89}, {0x35, 0xb7, 0x79}, {0x6d, 0xcd, 0x59},
                                   {0xb4, 0xde, 0x2c}, {0xfd, 0xe7, 0x25}};
constexpr Rgb divergingStops[] = {{0x3b, 0x4c, 0xc0}, {0x8d, 0xb0, 0xfe}, {0xf2, 0xf2, 0xf2},
                                  {0xf4, 0x9a, 0x7b}, {0xb4, 0x04, 0x26}};

template <std::size_t n>
Rgb alongStops(const Rgb (&stops)[n], double fraction) {
  const double at = std::clamp(fraction, 0.0, 1.0) * double(n - 1);
  const std::size_t i = std::min(std::size_t(at), n - 2);
  const double t = at - double(i);
  auto mix = [t](std::uint8_t a, std::uint8_t b) { return std::uint8_t(std::lround(a + (b - a) * t)); };
  return {mix(stops[i].r, stops[i + 1].r), mix(stops[i].g, stops[i + 1].g), mix(stops[i].b, stops[i + 1].b)};
}

}  // namespace

ColourRamp::ColourRamp(float low, float high)
    : none(colours::noValue), below(colours::belowRange), above(colours::aboveRange), low_(low), high_(high) {
  // An empty range (every value alike) still maps its one value, to the top of the ramp.
  toStep_ = high > low ? float(steps) / (high - low) : 0;
  if (!(high > low)) low_ = high_ = high;
}

ColourRamp ColourRamp::perceptual(float low, float high) {
  ColourRamp ramp(low, high);
  for (int i = 0; i < steps; ++i) ramp.table_[std::size_t(i)] = alongStops(perceptualStops, double(i) / (steps - 1));
  if (ramp.toStep_ == 0) ramp.table_[0] = perceptualStops[std::size(perceptualStops) - 1];
  return ramp;
}

ColourRamp ColourRamp::diverging() {
  ColourRamp ramp(-1, 1);
  for (int i = 0; i < steps; ++i) ramp.table_[std::size_t(i)] = alongStops(divergingStops, double(i) / (steps - 1));
  ramp.below = divergingStops[0];
  ramp.above = divergingStops[std::size(divergingStops) - 1];
  return ramp;
}

ColourRamp ColourRamp::twoColour(Rgb out, Rgb in) {
  ColourRamp ramp(0, 1);
  for (int i = 0; i < steps; ++i) ramp.table_[std::size_t(i)] = i < steps / 2 ? out : in;
  ramp.none = ramp.below = out;
  ramp.above = in;
  return ramp;
}

}  // namespace picture
