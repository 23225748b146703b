// Where an activation's time goes: inside the host's operations, or in the
// module's own code between them (a scan's callbacks are the module's). What
// the module spends is what it would spend in the real Modeler; what the host
// spends is this emulation's. Off unless asked for: a timed call costs two
// reads of the processor's counter.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define MODELER_CALL_CLOCK_COUNTER 1
#elif defined(_M_X64)
#include <intrin.h>
#define MODELER_CALL_CLOCK_COUNTER 1
#endif

namespace modeler {

// The operations timed one by one; the rest are counted together.
enum class HostCall : std::uint8_t {
  pointInfo,
  polyInfo,
  pointPos,
  pointVSet,
  pointVGet,
  pointVPGet,
  pntVMap,
  pntVPMap,
  pointScan,
  polyScan,
  fastPointScan,
  pointCount,
  done,  // and the apply of a kept edit's writes
  editBegin,
  other,
};
inline constexpr std::size_t hostCallKinds = std::size_t(HostCall::other) + 1;
std::string_view hostCallName(HostCall call);

// Plain figures, so that a benchmark's child process can hand them back as bytes.
struct CallTimes {
  struct Tally {
    std::uint64_t calls = 0;
    std::int64_t nanoseconds = 0;  // inside the operation, less the callbacks it made
  };
  std::uint64_t activations = 0;
  std::int64_t hostNanoseconds = 0;    // in Modeler::run outside the module: setup, operations, apply
  std::int64_t moduleNanoseconds = 0;  // in the module's code, callbacks included
  Tally byCall[hostCallKinds] = {};

  std::uint64_t hostCalls() const;
  CallTimes& operator+=(const CallTimes& more);
};

// The clock of one activation. It switches sides where the module calls the
// host and where it returns, and where the host calls back into the module.
class CallClock {
 public:
  void start();        // on the host's side, as Modeler::run begins
  CallTimes finish();  // as Modeler::run ends, the ticks turned into nanoseconds

  // The module calls the host; answers the operation to return to.
  HostCall enterHost(HostCall call) {
    const std::uint64_t now = ticks();
    module_ += now - last_;
    last_ = now;
    ++calls_[std::size_t(call)];
    const HostCall outer = current_;
    current_ = call;
    return outer;
  }
  void leaveHost(HostCall outer) {
    const std::uint64_t now = ticks();
    host_[std::size_t(current_)] += now - last_;
    last_ = now;
    current_ = outer;
  }
  // The host calls the module: a scan's callback, or the activation itself.
  void enterModule() {
    const std::uint64_t now = ticks();
    host_[std::size_t(current_)] += now - last_;
    last_ = now;
  }
  void leaveModule() {
    const std::uint64_t now = ticks();
    module_ += now - last_;
    last_ = now;
  }

 private:
  // The processor's time-stamp counter where there is one: a few cycles,
  // where the system clock costs tens of nanoseconds a read.
  static std::uint64_t ticks() {
#if defined(MODELER_CALL_CLOCK_COUNTER)
    return __rdtsc();
#else
    return std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
  }
  std::uint64_t last_ = 0, module_ = 0;
  std::uint64_t host_[hostCallKinds] = {};
  std::uint64_t calls_[hostCallKinds] = {};
  HostCall current_ = HostCall::other;
  std::uint64_t startTicks_ = 0;
  std::int64_t startNanoseconds_ = 0;
};

// The spans of either side, each a no-op without a clock.
class HostSpan {
 public:
  HostSpan(CallClock* clock, HostCall call) : clock_(clock) {
    if (clock_ != nullptr) outer_ = clock_->enterHost(call);
  }
  ~HostSpan() {
    if (clock_ != nullptr) clock_->leaveHost(outer_);
  }
  HostSpan(const HostSpan&) = delete;
  HostSpan& operator=(const HostSpan&) = delete;

 private:
  CallClock* clock_;
  HostCall outer_ = HostCall::other;
};

class ModuleSpan {
 public:
  explicit ModuleSpan(CallClock* clock) : clock_(clock) {
    if (clock_ != nullptr) clock_->enterModule();
  }
  ~ModuleSpan() {
    if (clock_ != nullptr) clock_->leaveModule();
  }
  ModuleSpan(const ModuleSpan&) = delete;
  ModuleSpan& operator=(const ModuleSpan&) = delete;

 private:
  CallClock* clock_;
};

}  // namespace modeler
