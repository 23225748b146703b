#include <gtest/gtest.h>

#include <set>

#include "lwo/reader.h"
#include "lwo/writer.h"

namespace {

using mesh::typeCode;

// The checked-in example holds what the commands work on; its generator's
// own test (make_arm --check) keeps the file and the program in step.
TEST(ExampleObject, HasTwoLayersOfOneSurfaceWithEveryKindOfMap) {
  lwo::LoadedObject loaded = lwo::readObject(BRACKWEN_SOURCE_DIR "/examples/arm.lwo");
  const mesh::Object& object = loaded.object;
  ASSERT_EQ(object.layers.size(), 2u);
  EXPECT_EQ(loaded.file.tags, std::vector<std::string>{"Skin"});
  for (mesh::TypeCode type :
       {typeCode("WGHT"), typeCode("PICK"), typeCode("MNVW"), typeCode("MORF"), typeCode("TXUV")})
    EXPECT_GT(object.countMaps(type), 0) << mesh::typeText(type);
  EXPECT_EQ(object.countMaps(typeCode("WGHT")), 2);
  EXPECT_NE(object.findMap(typeCode("MNVW"), "base"), nullptr);
  EXPECT_GT(object.findMap(typeCode("TXUV"), "UV")->polygonValueCount(), 0u) << "the seam";

  // Every point of the target layer has a point of the source layer at its position.
  std::set<std::tuple<double, double, double>> source;
  for (const auto& point : object.points)
    if (point.layer == 0) source.insert({point.position.x, point.position.y, point.position.z});
  for (const auto& point : object.points)
    if (point.layer == 1) {
      EXPECT_TRUE(source.count({point.position.x, point.position.y, point.position.z}));
    }
  EXPECT_EQ(lwo::writeObject(loaded), loaded.file.bytes);
}

}  // namespace
