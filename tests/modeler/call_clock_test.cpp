// The host's clock of its own calls: off unless asked for; every call counted
// under its operation; a scan's callbacks, and whatever the module does in
// them, are the module's time, and the calls made from them the host's again.
#include <gtest/gtest.h>

#include <chrono>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

using testing::Host;
using testing::runAsActivation;

constexpr auto spin = std::chrono::milliseconds(3);

struct ScanState {
  const MeshEditOp* edit;
  int points = 0;
};

// Reads each point's weight, and after the last one spins, as a slow module
// would: nothing but the callback's return tells that time from the scan's.
int32_t readWeight(void* data, const EDPointInfo* point) {
  auto* state = static_cast<ScanState*>(data);
  float weight = 0;
  state->edit->pointVGet(state->edit->state, point->pnt, &weight);
  if (++state->points == 4)
    for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < spin;) {
    }
  return 0;
}

void scanAndRead(const Host& host) {
  MeshEditOp* edit = host.begin();
  ScanState state{edit};
  edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, "Weight");
  edit->pointScan(edit->state, readWeight, &state, OPLYR_FG);
  edit->done(edit->state, EDERR_DISCARD, 0);
}

TEST(CallClock, OffUnlessAskedFor) {
  Modeler modeler(testing::smallObject());
  runAsActivation(modeler, scanAndRead);
  EXPECT_FALSE(modeler.journal().callTimes.has_value());
}

TEST(CallClock, CountsEachOperationAndGivesCallbacksToTheModule) {
  Modeler modeler(testing::smallObject());
  modeler.settings().timeCalls = true;
  runAsActivation(modeler, scanAndRead);
  ASSERT_FALSE(modeler.misuse()) << modeler.misuse()->what;
  ASSERT_TRUE(modeler.journal().callTimes.has_value());
  const CallTimes& times = *modeler.journal().callTimes;
  auto calls = [&](HostCall call) { return times.byCall[std::size_t(call)].calls; };
  EXPECT_EQ(times.activations, 1u);
  EXPECT_EQ(calls(HostCall::editBegin), 1u);
  EXPECT_EQ(calls(HostCall::pointVSet), 1u);
  EXPECT_EQ(calls(HostCall::pointScan), 1u);
  EXPECT_EQ(calls(HostCall::pointVGet), 4u);  // the foreground's four points, from inside the scan
  EXPECT_EQ(calls(HostCall::done), 1u);
  EXPECT_EQ(calls(HostCall::pointInfo), 0u);
  EXPECT_EQ(times.hostCalls(), 8u);
  const std::int64_t spun = std::chrono::duration_cast<std::chrono::nanoseconds>(spin).count();
  EXPECT_GE(times.moduleNanoseconds, spun * 9 / 10);  // the counter's rate is measured, not exact
  EXPECT_GT(times.hostNanoseconds, 0);
}

}  // namespace
}  // namespace modeler
