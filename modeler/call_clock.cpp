#include "modeler/call_clock.h"

#include <atomic>
#include <mutex>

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

// The process's total, for programs that do not hold the Modeler they time.
struct ProcessTimes {
  std::atomic<bool> on{false};
  std::mutex guard;
  CallTimes total;
};

ProcessTimes& processTimes() {
  static ProcessTimes times;
  return times;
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

void timeEveryActivation() { processTimes().on = true; }

bool timingEveryActivation() { return processTimes().on.load(std::memory_order_relaxed); }

CallTimes processCallTimes() {
  ProcessTimes& times = processTimes();
  std::lock_guard lock(times.guard);
  return times.total;
}

void addToProcessCallTimes(const CallTimes& more) {
  ProcessTimes& times = processTimes();
  std::lock_guard lock(times.guard);
  times.total += more;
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
