// The counted build of the shipped module takes its heap from the Modeler.
#include <gtest/gtest.h>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

TEST(CountedModule, ItsHeapIsTheModelersAndAllOfItComesBack) {
  LoadedModule module = LoadedModule::open(BRACKWEN_COUNTED_MODULE_FILE);
  mesh::Object object = testing::smallObject();
  object.points[1].selected = true;  // the command needs three
  Modeler modeler(std::move(object));
  modeler.settings().currentMaps[0] = CurrentMap{mesh::typeCode("WGHT"), "Weight"};
  modeler.run(module, "SetWgtByDist");
  EXPECT_GT(modeler.heap().requests(), 0u);
  EXPECT_EQ(modeler.heap().outstanding(), 0u);
  EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->operation << ": " << modeler.misuse()->what;

  modeler.heap().failRequest(1);
  modeler.run(module, "SetWgtByDist");
  EXPECT_EQ(modeler.heap().outstanding(), 0u);
  ASSERT_FALSE(modeler.journal().messages.empty());
  EXPECT_EQ(modeler.journal().messages.back().text, "err");
}

}  // namespace
}  // namespace modeler
