#include <gtest/gtest.h>

#include <set>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/same_object.h"

namespace {

using mesh::typeCode;

// The checked-in examples hold what the commands work on; their generator's
// own tests (make_arm --check, with --lwo3 for the LWO3 copy) keep the files
// and the program in step.
struct Example {
  const char* file;
  lwo::Format format;
};

class ExampleObject : public ::testing::TestWithParam<Example> {};
INSTANTIATE_TEST_SUITE_P(, ExampleObject,
                         ::testing::Values(Example{"arm.lwo", lwo::Format::lwo2},
                                           Example{"arm-lwo3.lwo", lwo::Format::lwo3}),
                         [](const auto& example) { return std::string(lwo::formatName(example.param.format)); });

lwo::LoadedObject readExample(const char* file) {
  return lwo::readObject(std::string(BRACKWEN_SOURCE_DIR "/examples/") + file);
}

TEST_P(ExampleObject, HasTwoLayersOfOneSurfaceWithEveryKindOfMap) {
  lwo::LoadedObject loaded = readExample(GetParam().file);
  const mesh::Object& object = loaded.object;
  EXPECT_EQ(loaded.file.format, GetParam().format);
  ASSERT_EQ(object.layers.size(), 2u);
  EXPECT_EQ(loaded.file.tags, std::vector<std::string>{"Skin"});
  EXPECT_EQ(loaded.file.surfaces, std::vector<std::string>{"Skin"});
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

// The LWO3 copy is the same object: layers, points, polygons and every map value.
TEST(ExampleObjectCopy, InLwo3HoldsWhatTheLwo2ExampleHolds) {
  lwotest::expectSameObject(readExample("arm.lwo").object, readExample("arm-lwo3.lwo").object);
}

}  // namespace
