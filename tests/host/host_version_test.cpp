// The host-version tests, over the "Product Info" values a host can give.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/host_version.h"

namespace {

// Packs low into bits 0 to 3, the build from bit 4 and the major version from bit 20. Major 11,
// build 2600 and low 0xf give 0xB0A28F. A build above 4095 would spill past its twelve bits.
std::uint32_t productInfoOf(std::uint32_t major, std::uint32_t build, std::uint32_t low = 0) {
  return (major << 20) | (build << 4) | low;
}

TEST(HostVersion, DecodesBuildAndMajorVersion) {
  EXPECT_EQ(hostBuild(productInfoOf(11, 2600, 0xf)), 2600);
  EXPECT_EQ(hostMajor(productInfoOf(11, 2600, 0xf)), 11);
  // Sets the eight bits above the major version; a decoder that only shifted would return 4095 for
  // the major instead of 15.
  EXPECT_EQ(hostBuild(productInfoOf(15, 4095) | 0xff000000u), 4095);
  EXPECT_EQ(hostMajor(productInfoOf(15, 4095) | 0xff000000u), 15);
  EXPECT_EQ(hostBuild(productInfoOf(0, 0, 0xf)), 0);
}

// The distance command's unshifted test says the same as the build test for every value.
TEST(HostVersion, UnshiftedScanTestAgreesWithTheBuildTest) {
  for (std::uint32_t build = 0; build < 4096; ++build)
    for (std::uint32_t high : {0u, 9u, 15u})
      for (std::uint32_t low : {0u, 7u, 15u}) {
        std::uint32_t value = productInfoOf(high, build, low);
        ASSERT_EQ(hasFastScansUnshifted(value), hasFastScans(hostBuild(value))) << "build " << build;
      }
  // The loop shows only that the two tests agree, so these two lines pin the edge itself: 998 is
  // the first build that passes.
  EXPECT_FALSE(hasFastScans(997));
  EXPECT_TRUE(hasFastScans(998));
}

TEST(HostVersion, LabelEncodingRangesEndWherePanelsDiffer) {
  // The builds sit on both sides of each edge. Both encodings start at 1540, but normalize ends
  // after 2518 and transfer after 2722.
  struct Case {
    int build;
    bool transferUtf8, normalizeUtf8;
  } cases[] = {{0, false, false},     {1539, false, false}, {1540, true, true},  {2518, true, true},
               {2519, true, false},   {2600, true, false},  {2722, true, false}, {2723, false, false},
               {4095, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build);
    EXPECT_EQ(transferLabelsInUtf8(c.build), c.transferUtf8);
    EXPECT_EQ(normalizeLabelsInUtf8(c.build), c.normalizeUtf8);
  }
}

TEST(HostVersion, PointModeCommandFromMajorVersion9) {
  // Filling the build and low bits must not lift major 8 over the threshold.
  EXPECT_FALSE(hasPointModeCommand(productInfoOf(8, 4095, 0xf)));
  EXPECT_TRUE(hasPointModeCommand(productInfoOf(9, 0)));
  EXPECT_TRUE(hasPointModeCommand(productInfoOf(15, 0)));
  EXPECT_FALSE(hasPointModeCommand(productInfoOf(0, 4095) | 0xff000000u)) << "bits above the major version are not it";
}

}  // namespace
