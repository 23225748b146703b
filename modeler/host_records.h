// The host's records as the emulated Modeler serves them: each slot named as
// the host names it, every slot the module has no business calling filled
// with a trap that reports "Record.member" as a misuse, and the check that
// the module wrote nothing into a record it was handed.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/contract.h"

namespace modeler {

enum class HostRecord : int {
  meshEditOp,
  modCommand,
  messageFuncs,
  stateQueryFuncs,
  objectFuncs,
  panelFuncs,
  drawFuncs,  // the toolkit's drawing record, which no command uses
};

constexpr std::size_t slotBytes = 8;

std::string_view recordName(HostRecord record);  // "MeshEditOp"
std::string_view memberName(HostRecord record, std::size_t slot);  // "polyNormal"
std::string memberText(HostRecord record, std::size_t slot);       // "MeshEditOp.polyNormal"

// Where a trap reports when the module calls it; set by whoever serves the record.
using TrapReport = void (*)(HostRecord record, std::size_t slot);
void setTrapReport(HostRecord record, TrapReport report);

// A function for the slot that reports a call through it and answers 0.
HostSlot trapFor(HostRecord record, std::size_t slot);

// Puts a trap into every slot of the record that is still zero, but those
// holding data (the first dataSlots slots, and any listed after them).
void fillTraps(void* record, std::size_t size, HostRecord which, std::size_t dataSlots,
               std::initializer_list<std::size_t> moreDataSlots = {});
template <typename Record>
void fillTraps(Record& record, HostRecord which, std::size_t dataSlots,
               std::initializer_list<std::size_t> moreDataSlots = {}) {
  static_assert(sizeof(Record) % slotBytes == 0, "host records are whole slots");
  fillTraps(&record, sizeof record, which, dataSlots, moreDataSlots);
}

// The first slot where the module's copy differs from what the host handed out.
std::optional<std::size_t> firstWrittenSlot(const void* served, const void* pristine, std::size_t size);
template <typename Record>
std::optional<std::size_t> firstWrittenSlot(const Record& served, const Record& pristine) {
  return firstWrittenSlot(&served, &pristine, sizeof served);
}

}  // namespace modeler
