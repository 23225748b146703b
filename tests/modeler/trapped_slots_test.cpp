// The Modeler serves its records at the host's layout, and every slot the
// commands have no business calling holds a trap that names it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/panels.h"
#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

struct RecordCase {
  const char* record;
  std::size_t slots;
  std::set<std::size_t> served;  // the slots holding the operations the commands use, or data
  std::set<std::string> someTrapNames;
};

void callSlot(const void* record, std::size_t slot) {
  void (*function)() = nullptr;
  std::memcpy(&function, static_cast<const unsigned char*>(record) + 8 * slot, sizeof function);
  ASSERT_NE(function, nullptr) << "slot " << slot;
  function();
}

TEST(TrappedSlots, EverySlotNoCommandUsesReportsItsMemberByName) {
  const RecordCase cases[] = {
      {"MeshEditOp", 57, {0, 1, 2, 3, 5, 6, 7, 8, 23, 27, 28, 32, 34, 44, 54},
       {"MeshEditOp.polyCount", "MeshEditOp.polyNormal", "MeshEditOp.addPoint", "MeshEditOp.edgeFlip",
        "MeshEditOp.pointEdges", "MeshEditOp.polyData", "MeshEditOp.fastEdgeScan", "MeshEditOp.fastPolyScan"}},
      {"LWModCommand", 8, {0, 1, 2, 3, 4},
       {"LWModCommand.evaluate", "LWModCommand.undoGroupBegin", "LWModCommand.undoGroupEnd"}},
      {"LWStateQueryFuncs", 8, {4, 6, 7},
       {"LWStateQueryFuncs.numLayers", "LWStateQueryFuncs.layerMask", "LWStateQueryFuncs.surface",
        "LWStateQueryFuncs.bbox", "LWStateQueryFuncs.object"}},
      {"LWObjectFuncs", 14, {6, 7}, {"LWObjectFuncs.numObjects", "LWObjectFuncs.layerMesh", "LWObjectFuncs.refName"}},
      {"LWPanelFuncs", 13, {0, 1, 2, 5, 6, 7, 8, 10, 11, 12},
       {"LWPanelFuncs.handle", "LWPanelFuncs.draw", "LWPanelFuncs.nextControl"}},
  };
  for (const RecordCase& c : cases) {
    Modeler modeler(testing::smallObject());
    testing::runAsActivation(modeler, [&](const testing::Host& host) {
      std::string record = c.record;
      const void* served = record == "LWModCommand"        ? static_cast<const void*>(host.command)
                           : record == "LWStateQueryFuncs" ? host.stateQuery()
                           : record == "LWObjectFuncs"     ? host.objectFuncs()
                           : record == "LWPanelFuncs"      ? host.global(LWPANELFUNCS_GLOBAL, 0)
                                                           : nullptr;
      MeshEditOp* edit = record == "MeshEditOp" ? host.begin() : nullptr;
      if (edit != nullptr) served = edit;
      for (std::size_t slot = 0; slot < c.slots; ++slot)
        if (!c.served.contains(slot)) callSlot(served, slot);
      if (edit != nullptr) edit->done(edit->state, EDERR_DISCARD, 0);
    });
    std::set<std::string> named;
    for (const Misuse& misuse : modeler.journal().misuses) {
      EXPECT_NE(misuse.what.find("no command has any business"), std::string::npos) << misuse.operation;
      named.insert(misuse.operation);
    }
    EXPECT_EQ(named.size(), c.slots - c.served.size()) << c.record << ": one name per trapped slot";
    for (const std::string& name : c.someTrapNames) EXPECT_TRUE(named.contains(name)) << name;
  }
}

TEST(TrappedSlots, TheDrawingRecordIsTrappedAndTheEditRecordCarriesItsLayer) {
  Modeler modeler(testing::smallObject());
  testing::runAsActivation(modeler, [&](const testing::Host& host) {
    const auto* toolkit = static_cast<const LWPanelFuncs*>(host.global(LWPANELFUNCS_GLOBAL, 0));
    ASSERT_NE(toolkit->drawFuncs, nullptr);
    callSlot(toolkit->drawFuncs, 0);
    MeshEditOp* edit = host.begin();
    EXPECT_EQ(edit->layerNum, 1) << "the Modeler's number of the foreground layer";
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  ASSERT_TRUE(modeler.misuse());
  EXPECT_EQ(modeler.misuse()->operation, "LWPanelFuncs.drawFuncs[0]");
}

}  // namespace
}  // namespace modeler
