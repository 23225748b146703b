// The checks of the emulated Modeler fire: a module file that misuses the host
// on purpose, one way per server, is caught under the operation's name.
#include <gtest/gtest.h>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

struct MisuseCase {
  const char* server;
  const char* operation;
  const char* what;  // a part of the report
};

void PrintTo(const MisuseCase& c, std::ostream* out) { *out << c.server; }

class FaultyModule : public ::testing::TestWithParam<MisuseCase> {
 protected:
  static void SetUpTestSuite() { module_ = new LoadedModule(LoadedModule::open(BRACKWEN_FAULTY_MODULE_FILE)); }
  static void TearDownTestSuite() {
    delete module_;
    module_ = nullptr;
  }
  static LoadedModule* module_;
};
LoadedModule* FaultyModule::module_ = nullptr;

TEST_P(FaultyModule, IsCaughtByName) {
  const MisuseCase& c = GetParam();
  Modeler modeler(testing::smallObject());
  modeler.run(*module_, c.server);
  ASSERT_TRUE(modeler.misuse().has_value()) << c.server;
  EXPECT_EQ(modeler.misuse()->operation, c.operation) << c.server << ": " << modeler.misuse()->what;
  EXPECT_NE(modeler.misuse()->what.find(c.what), std::string::npos) << modeler.misuse()->what;
}

INSTANTIATE_TEST_SUITE_P(
    EachServer, FaultyModule,
    ::testing::Values(MisuseCase{"LeaveEditOpen", "done", "never called"},
                      MisuseCase{"DoneTwice", "done", "already closed"},
                      MisuseCase{"SecondEdit", "editBegin", "second edit"},
                      MisuseCase{"CallOnClosed", "pointCount", "already closed"},
                      MisuseCase{"ForeignState", "pointCount", "never handed out"},
                      MisuseCase{"ForeignPoint", "pointInfo", "point identifier the host never handed out"},
                      MisuseCase{"ForeignPolygon", "polyInfo", "polygon identifier the host never handed out"},
                      MisuseCase{"ForeignMap", "pointVSet", "map handle the host never handed out"},
                      MisuseCase{"PointForPolygon", "pointVPGet", "polygon identifier"},
                      MisuseCase{"ScanAnswersNonzero", "fastPointScan", "answered 1"},
                      MisuseCase{"ForeignCommandCode", "execute", "never handed out"},
                      MisuseCase{"ForeignRelease", "heapRelease", "never handed out"},
                      MisuseCase{"WriteHostRecord", "LWMessageFuncs.info", "wrote into the host's record"},
                      MisuseCase{"ShiftedStateQuery", "LWStateQueryFuncs.numLayers", "no command has any business"},
                      MisuseCase{"ShiftedObjectFuncs", "LWObjectFuncs.numObjects", "no command has any business"},
                      MisuseCase{"ShiftedEditCall", "MeshEditOp.polyNormal", "no command has any business"},
                      MisuseCase{"ShiftedToolkitRecord", "LWPanelFuncs.set", "wrote into the host's record"},
                      MisuseCase{"PanelWhileEditing", "open", "while a mesh edit is open"},
                      MisuseCase{"ControlsBeforeUserData", "addControl", "before user_data and globalFun"},
                      MisuseCase{"DoneWithCode", "done", "error code 1"},
                      MisuseCase{"DoneWithSelection", "done", "selection argument 1"},
                      MisuseCase{"SecondMessageText", "info", "second text"},
                      MisuseCase{"HandleWithName", "pointVSet", "by handle given a type or a name"},
                      MisuseCase{"EditBuffers", "editBegin", "buffer sizes 64 and 0"},
                      MisuseCase{"ExecuteSelectionMode", "execute", "selection mode 2"},
                      MisuseCase{"ExecuteResult", "execute", "result record"},
                      MisuseCase{"StalePointRecord", "pntVMap", "after the next pointInfo or polyInfo call"},
                      MisuseCase{"StalePolygonRecord", "pointInfo", "after the next pointInfo or polyInfo call"}),
    [](const ::testing::TestParamInfo<MisuseCase>& param) { return std::string(param.param.server); });

TEST_F(FaultyModule, SoundUseIsNoMisuse) {
  Modeler modeler(testing::smallObject());
  modeler.settings().currentMaps[0] = CurrentMap{mesh::typeCode("WGHT"), "Other"};
  EXPECT_EQ(modeler.run(*module_, "Sound"), 0);
  EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->operation << ": " << modeler.misuse()->what;
  EXPECT_TRUE(modeler.journal().misuses.empty());
  ASSERT_EQ(modeler.journal().edits.size(), 1u);
  EXPECT_EQ(modeler.journal().edits[0].doneCode, 0);
  EXPECT_EQ(modeler.heap().outstanding(), 0u);
  ASSERT_EQ(modeler.settings().currentMaps[0]->name, "Weight");
}

TEST_F(FaultyModule, EditLeftOpenKeepsNothingAndShowsNoDoneCode) {
  Modeler modeler(testing::smallObject());
  modeler.run(*module_, "LeaveEditOpen");
  ASSERT_EQ(modeler.journal().edits.size(), 1u);
  EXPECT_FALSE(modeler.journal().edits[0].doneCode.has_value());
}

TEST_F(FaultyModule, TheFirstMisuseIsKeptAndEveryOneJournaled) {
  Modeler modeler(testing::smallObject());
  modeler.run(*module_, "DoneTwice");
  EXPECT_EQ(modeler.journal().edits[0].doneCode, 0);  // the second done changed nothing
  modeler.run(*module_, "ForeignPoint");               // a run starts afresh
  ASSERT_EQ(modeler.journal().misuses.size(), 1u);
  EXPECT_EQ(modeler.misuse()->operation, "pointInfo");
}

TEST_F(FaultyModule, HeapRequestsAreCountedRefusedAndSeenHeld) {
  Modeler modeler(testing::smallObject());
  modeler.run(*module_, "HeapProbe");
  EXPECT_EQ(modeler.heap().requests(), 3u);
  EXPECT_EQ(modeler.heap().outstanding(), 2u);  // the first and the third were never released
  EXPECT_TRUE(modeler.journal().messages.empty());

  modeler.heap().failRequest(2);
  modeler.run(*module_, "HeapProbe");
  ASSERT_EQ(modeler.journal().messages.size(), 1u);
  EXPECT_EQ(modeler.journal().messages[0].text, "refused 2");
  EXPECT_EQ(modeler.heap().outstanding(), 2u);
  EXPECT_FALSE(modeler.misuse());  // releasing the null of a refused request is harmless
}

}  // namespace
}  // namespace modeler
