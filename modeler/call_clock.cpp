#include "modeler/call_clock.h"

namespace modeler {

namespace {

constexpr std::string_view callNames[hostCallKinds] = {
    "pointInfo", "polyInfo", "pointPos",      "pointVSet",  "pointVGet", "pointVPGet", "pntVMap",
    "pntVPMap",  "pointScan", "polyScan", "fastPointScan", "pointCount", "done",      "editBegin", "other",
};

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string_view hostCallName(HostCall call) { return callNames[std::size_t(call)]; }

std::uint64_t CallTimes::hostCalls() const {
  std::uint64_t calls = 0;
  for (const Tally& tally : byCall) calls += tally.calls;
  return calls;
}

CallTimes& CallTimes::operator+=(const CallTimes& more) {
  activations += more.activations;
  hostNanoseconds += more.hostNanoseconds;
  moduleNanoseconds += more.moduleNanoseconds;
  for (std::size_t k = 0; k < hostCallKinds; ++k) {
    byCall[k].calls += more.byCall[k].calls;
    byCall[k].nanoseconds += more.byCall[k].nanoseconds;
  }
  return *this;
}

void CallClock::start() {
  *this = CallClock{};
  startNanoseconds_ = steadyNanoseconds();
  startTicks_ = last_ = ticks();
}

CallTimes CallClock::finish() {
  const std::uint64_t now = ticks();
  host_[std::size_t(current_)] += now - last_;
  last_ = now;
  // The counter's rate, from the system clock over the whole activation.
  const std::int64_t elapsed = steadyNanoseconds() - startNanoseconds_;
  const std::uint64_t counted = now - startTicks_;
  const double perTick = counted > 0 ? double(elapsed) / double(counted) : 0.0;
  auto nanoseconds = [&](std::uint64_t t) { return std::int64_t(double(t) * perTick); };
  CallTimes times;
  times.activations = 1;
  times.moduleNanoseconds = nanoseconds(module_);
  for (std::size_t k = 0; k < hostCallKinds; ++k) {
    times.byCall[k] = {calls_[k], nanoseconds(host_[k])};
    times.hostNanoseconds += times.byCall[k].nanoseconds;
  }
  return times;
}

}  // namespace modeler
