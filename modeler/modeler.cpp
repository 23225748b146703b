/*
 * Runs one activation of a module's command against an emulated host and journals what the module
 * asked for, said and commanded. Free functions with C signatures are handed to the module; they
 * find the running Session through ModelerAccess and forward to its methods, which answer from the
 * Object and the HostSettings. Modeler::run validates the object, clears the results of the
 * previous run, builds the Session, publishes it for this thread, calls the module, and then
 * checks for an unclosed edit and overwritten records. Breaches of the contract go through
 * reportMisuse into the journal. The two heap functions at the end follow the same pattern, using
 * the monitor of the running activation if there is one.
 */
#include "modeler/modeler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/panels.h"
#include "host/services.h"
#include "modeler/handles.h"
#include "modeler/host_records.h"
#include "modeler/panel_toolkit.h"
#include "modeler/session.h"

namespace modeler {

namespace {

// Set and cleared together with ModelerAccess::running by the Running guard in run. Being
// thread-local, it is null on any other thread, so a heap request made there goes to the plain
// heap and is not counted.
thread_local HeapMonitor* runningHeap = nullptr;

using Session = ModelerAccess::Session;

// The host's C entry points. None carries a data pointer, so each finds the
// running session; outside an activation they answer nothing.
using Access = ModelerAccess;
void* globalFunc(const char* name, std::int32_t useMode) {
  return Access::answer(static_cast<void*>(nullptr), [&](Session& s) { return s.global(name, useMode); });
}
void infoMessage(const char* text, const char* second) {
  Access::perform([&](Session& s) { s.message(Channel::info, text, second); });
}
void errorMessage(const char* text, const char* second) {
  Access::perform([&](Session& s) { s.message(Channel::error, text, second); });
}
void warningMessage(const char* text, const char* second) {
  Access::perform([&](Session& s) { s.message(Channel::warning, text, second); });
}
const char* layerList(std::int32_t which, const char* objectName) {
  return Access::answer(static_cast<const char*>(nullptr), [&](Session& s) { return s.layerList(which, objectName); });
}
std::int32_t selectionMode(std::int32_t setting) {
  return Access::answer(std::int32_t(0), [&](Session& s) { return s.mode(setting); });
}
const char* currentMap(std::int32_t kind, LWID* type) {
  return Access::answer(static_cast<const char*>(nullptr), [&](Session& s) { return s.vmap(kind, type); });
}
std::int32_t numVMaps(LWID type) {
  return Access::answer(std::int32_t(0), [&](Session& s) { return s.numVMaps(type); });
}
const char* vmapName(LWID type, std::int32_t index) {
  return Access::answer(static_cast<const char*>(nullptr), [&](Session& s) { return s.vmapName(type, index); });
}
LWCommandCode lookup(void* data, const char* name) {
  return Access::answer(LWCommandCode(0), [&](Session& s) { return s.lookup(data, name); });
}
std::int32_t execute(void* data, LWCommandCode code, std::int32_t count, const DynaValue* arguments,
                     std::int32_t mode, DynaValue* result) {
  // The fallback is a refusal rather than 0, because 0 is what execute answers for a command it
  // carried out.
  return Access::answer(std::int32_t(refusedOperation),
                        [&](Session& s) { return s.execute(data, code, count, arguments, mode, result); });
}
MeshEditOp* editBegin(std::int32_t pointBuffer, std::int32_t polygonBuffer, std::int32_t mode) {
  return Access::answer(HostCall::editBegin, static_cast<MeshEditOp*>(nullptr),
                        [&](Session& s) { return s.editBegin(pointBuffer, polygonBuffer, mode); });
}

// The one name of a record this host answers: the module's own, or the newest.
template <typename Record>
std::string_view answeredName(ServiceNames<Record> record, ServiceNaming naming) {
  return record.names[naming == ServiceNaming::old ? 0 : 1];
}

// The result indexes HostSettings::currentMaps and matches the kind numbers that vmap accepts.
// MORF and SPOT share slot 2, so selecting a map of one type displaces a current map of the other.
std::optional<int> kindOfMapType(mesh::TypeCode type) {
  if (type == mesh::typeCode("WGHT")) return 0;
  if (type == mesh::typeCode("TXUV")) return 1;
  if (type == mesh::typeCode("MORF") || type == mesh::typeCode("SPOT")) return 2;
  return std::nullopt;
}

// The dimension the Modeler gives maps of the types the commands read; a
// reader's buffer is sized by it, so a map of another is refused up front.
std::optional<int> standardDimension(mesh::TypeCode type) {
  if (type == mesh::typeCode("WGHT") || type == mesh::typeCode("MNVW")) return 1;
  if (type == mesh::typeCode("PICK")) return 0;
  if (type == mesh::typeCode("TXUV")) return 2;
  if (type == mesh::typeCode("MORF") || type == mesh::typeCode("SPOT")) return 3;
  return std::nullopt;
}

// Throws at the first malformed entry, which lets later code index without checks: applyCommand,
// for one, reads object.layers[point.layer] directly. With two layers, layer indexes 0 and 1 pass
// and 2 is refused. Map types without a standard dimension pass with whatever dimension they have.
void validate(const mesh::Object& object) {
  for (const mesh::VertexMap& map : object.maps) {
    auto expected = standardDimension(map.type());
    if (expected && map.dimension() != *expected)
      throw std::invalid_argument("the " + mesh::typeText(map.type()) + " map \"" + map.name() + "\" has dimension " +
                                  std::to_string(map.dimension()) + "; " + mesh::typeText(map.type()) +
                                  " maps have dimension " + std::to_string(*expected));
  }
  // Comparing the counts with noPolygon keeps every real index below that value, so no point or
  // polygon can be mistaken for it.
  if (object.points.size() >= noPolygon || object.polygons.size() >= noPolygon)
    throw std::invalid_argument("the object has more points or polygons than the host can number");
  for (std::size_t p = 0; p < object.points.size(); ++p)
    if (object.points[p].layer >= object.layers.size())
      throw std::invalid_argument("point " + std::to_string(p) + " lies in layer index " +
                                  std::to_string(object.points[p].layer) + ", but the object has " +
                                  std::to_string(object.layers.size()) + " layers");
  // A run holds one layer for all its polygons, so one test covers them; the message names the
  // first polygon of the run.
  for (const mesh::PolygonTable::Run& run : object.polygons.runs())
    if (run.layer >= object.layers.size())
      throw std::invalid_argument("polygon " + std::to_string(run.first) + " lies in layer index " +
                                  std::to_string(run.layer) + ", beyond the object's layers");
  for (std::size_t q = 0; q < object.polygons.size(); ++q)
    for (std::uint32_t corner : object.polygons.corners(q))
      if (corner >= object.points.size())
        throw std::invalid_argument("polygon " + std::to_string(q) + " has the corner " + std::to_string(corner) +
                                    ", beyond the object's points");
}

}  // namespace


// ---- Session -----------------------------------------------------------

Modeler::Session::Session(Modeler& owner, const char* argument)
    : modeler(owner), object(owner.object_), settings(owner.settings_), journal(owner.journal_) {
  // lookup and execute compare the data they are given with this pointer to notice a foreign one.
  // The session itself is found through ModelerAccess, so a wrong pointer is reported but never
  // followed.
  command.data = this;
  command.argument = argument;
  command.lookup = modeler::lookup;
  command.execute = modeler::execute;
  command.editBegin = modeler::editBegin;
  fillTraps(command, HostRecord::modCommand, 2);
  messages = {infoMessage, errorMessage, warningMessage};
  stateQuery.layerList = modeler::layerList;
  stateQuery.mode = selectionMode;
  stateQuery.vmap = currentMap;
  fillTraps(stateQuery, HostRecord::stateQueryFuncs, 0);
  objectFuncs.numVMaps = modeler::numVMaps;
  objectFuncs.vmapName = modeler::vmapName;
  fillTraps(objectFuncs, HostRecord::objectFuncs, 0);
  // The copies are taken after the served members and the traps are in place, because
  // checkRecordsUntouched treats any difference from them as a write by the module. A member
  // assigned to a record below this point would need the same change in its copy.
  pristineCommand = command;
  pristineMessages = messages;
  pristineStateQuery = stateQuery;
  pristineObjectFuncs = objectFuncs;
  pristineEdit = ModelerAccess::meshEditOperations();
  pristineEdit.layerNum = firstForegroundLayerNumber();
  // A snapshot of the layer roles, index for index with object.layers; a role changed later in the
  // activation does not show here.
  roles.reserve(object.layers.size());
  for (const mesh::Layer& layer : object.layers) roles.push_back(layer.role);
}

// Picks the lowest number, not the first layer in the table: foreground layers numbered 4 and 2 in
// the file give 3, the host's number for the second. Answers 0 when no layer is in the foreground,
// which no file layer numbered 0 or higher can produce.
std::int32_t Modeler::Session::firstForegroundLayerNumber() const {
  std::optional<std::int32_t> lowest;
  for (const mesh::Layer& layer : object.layers)
    if (layer.role == mesh::LayerRole::foreground && (!lowest || layer.number + 1 < *lowest)) lowest = layer.number + 1;
  return lowest.value_or(0);
}

void Modeler::Session::misuse(std::string_view operation, std::string what) {
  modeler.reportMisuse(std::string(operation), std::move(what));
}

// Gives the module a pointer that stays good until the session ends, since the text is owned by
// the session and not by the caller's temporary. Equal texts share one entry. The container must
// not move its elements when it grows, or pointers handed out earlier would dangle.
const char* Modeler::Session::keep(std::string_view text) { return texts.emplace(text).first->c_str(); }

// Reports at most one slot per record, the first that differs. It has to run after the module has
// returned and before the session is reset, since the records are members of the session.
void Modeler::Session::checkRecordsUntouched() {
  auto check = [&](const auto& served, const auto& pristine, HostRecord record) {
    if (std::optional<std::size_t> slot = firstWrittenSlot(served, pristine))
      misuse(memberText(record, *slot), "the module wrote into the host's record");
  };
  check(command, pristineCommand, HostRecord::modCommand);
  check(messages, pristineMessages, HostRecord::messageFuncs);
  check(stateQuery, pristineStateQuery, HostRecord::stateQueryFuncs);
  check(objectFuncs, pristineObjectFuncs, HostRecord::objectFuncs);
  for (std::size_t slot = 0; slot < editOps.size(); ++slot) {
    // Each edit slot is served with its own state handle, so the common pattern gets that handle
    // before the comparison; otherwise every slot would look overwritten.
    MeshEditOp expected = pristineEdit;
    expected.state = editHandles.handle<EDStateRef>(slot);
    check(editOps[slot], expected, HostRecord::meshEditOp);
  }
}

// The pointers answered for the message, state query and object services lead into the session, so
// they are valid only during this activation. A name that matches nothing gets null without a
// misuse, as a module may probe for optional services.
void* Modeler::Session::global(const char* name, std::int32_t useMode) {
  if (name == nullptr) {
    call("GlobalFunc");
    misuse("GlobalFunc", "asked for a null service name");
    return nullptr;
  }
  call(name);
  // A wrong use mode is recorded, but the request is still answered as usual.
  if (useMode != 0) misuse("GlobalFunc", "asked for \"" + std::string(name) + "\" with use mode " +
                                             std::to_string(useMode) + " instead of 0");
  std::string_view service = name;
  // Tested before the names are matched, so a setting can withhold any service, product info
  // included.
  if (settings.withheldServices.contains(std::string(service))) return nullptr;
  auto answers = [&](const auto& record) { return service == answeredName(record, settings.serviceNaming); };
  if (answers(messageService)) return &messages;
  if (answers(stateQueryService)) return &stateQuery;
  if (answers(objectService)) return &objectFuncs;
  // The answer is a number carried in a pointer and must not be dereferenced. The default version,
  // major 11 and build 2600, gives 0xB00000 | 0xA280 = 0xB0A280.
  if (service == LWPRODUCTINFO_GLOBAL) return reinterpret_cast<void*>(std::uintptr_t(settings.version.productInfo()));
  if (answers(panelService)) return modeler.panels_ ? modeler.panels_->functions() : nullptr;
  return nullptr;
}

void Modeler::Session::message(Channel channel, const char* text, const char* secondText) {
  // Indexed by the Channel value, so the order must follow the enumerators.
  static constexpr const char* names[] = {"info", "error", "warning"};
  const char* operation = names[int(channel)];
  call(operation);
  if (text == nullptr) misuse(operation, "a message with a null text");
  if (secondText != nullptr) misuse(operation, "a second text that is not null");
  // A misused message is journaled all the same; a null text is stored as an empty string, and the
  // last field records whether the second text was null as expected.
  journal.messages.push_back({channel, text != nullptr ? text : "", secondText == nullptr});
}

const char* Modeler::Session::layerList(std::int32_t which, const char* /*objectName*/) {
  call("layerList");
  if (which != 1 && which != 2) {
    misuse("layerList", "asked for layer list " + std::to_string(which) + "; 1 (foreground) or 2 (background) known");
    // An unknown list number gets an empty text, the same answer as for a role no layer has. Null
    // is left to the setting that imitates a host without a background list.
    return keep("");
  }
  // This setting wins over backgroundLayerText when both are given.
  if (which == 2 && settings.noBackgroundLayerList) return nullptr;
  if (which == 2 && settings.backgroundLayerText) return keep(*settings.backgroundLayerText);
  mesh::LayerRole role = which == 1 ? mesh::LayerRole::foreground : mesh::LayerRole::background;
  std::vector<std::int32_t> numbers;
  for (const mesh::Layer& layer : object.layers)
    if (layer.role == role) numbers.push_back(layer.number + 1);
  // Layers may stand in the object in any order, while the text lists them ascending: file numbers
  // 3 and 0 become "1 4".
  std::sort(numbers.begin(), numbers.end());
  std::string text;
  for (std::int32_t number : numbers) {
    if (!text.empty()) text += ' ';
    text += std::to_string(number);
  }
  return keep(text);
}

std::int32_t Modeler::Session::mode(std::int32_t setting) {
  call("mode");
  if (setting != 0) {
    misuse("mode", "asked for setting " + std::to_string(setting) + "; only 0 (selection mode) is known");
    return 0;
  }
  return settings.selectionMode;
}

const char* Modeler::Session::vmap(std::int32_t kind, LWID* type) {
  call("vmap");
  if (kind < 0 || kind > 2) {
    misuse("vmap", "asked for map kind " + std::to_string(kind) + "; 0, 1 or 2 known");
    // The type is cleared on refusal too, so the caller does not go on with a stale value. A null
    // type pointer is accepted throughout.
    if (type != nullptr) *type = 0;
    return nullptr;
  }
  const std::optional<CurrentMap>& current = settings.currentMaps[kind];
  if (type != nullptr) *type = current ? current->type : 0;
  // The name goes through keep because a later SELECTVMAP may replace the current map while the
  // module still holds the pointer.
  return current ? keep(current->name) : nullptr;
}

std::int32_t Modeler::Session::numVMaps(LWID type) {
  call("numVMaps");
  return object.countMaps(type);
}

const char* Modeler::Session::vmapName(LWID type, std::int32_t index) {
  call("vmapName");
  // Answers null although numVMaps still counts the map, so a module that trusts the count meets a
  // gap.
  if (settings.unnamedMaps.contains({type, index})) return nullptr;
  const mesh::VertexMap* map = object.mapAt(type, index);
  return map != nullptr ? keep(map->name()) : nullptr;
}

// Accepts any name, known to the host or not, and gives the same name the same code for the whole
// activation. The first new name gets codeBase, the third codeBase + 2 * codeStep. Codes start
// afresh with the next session.
LWCommandCode Modeler::Session::lookup(void* data, const char* name) {
  call("lookup");
  if (data != command.data) misuse("lookup", "data that is not the command's own");
  if (name == nullptr) {
    misuse("lookup", "a null command name");
    return 0;
  }
  auto found = std::find(commandNames.begin(), commandNames.end(), name);
  // Computed before the insertion, which may invalidate the iterator. For a new name it equals the
  // old size, exactly the position emplace_back then fills.
  std::size_t index = std::size_t(found - commandNames.begin());
  if (found == commandNames.end()) commandNames.emplace_back(name);
  return codeBase + codeStep * LWCommandCode(index);
}

// Records the command first and decides afterwards whether to carry it out, so the journal also
// holds refused commands. A wrong data pointer, selection mode or result record is reported
// without causing a refusal.
std::int32_t Modeler::Session::execute(void* data, LWCommandCode code, std::int32_t count,
                                       const DynaValue* arguments, std::int32_t selectionMode,
                                       DynaValue* result) {
  call("execute");
  if (data != command.data) misuse("execute", "data that is not the command's own");
  if (selectionMode != 1) misuse("execute", "selection mode " + std::to_string(selectionMode) + " instead of 1");
  if (result != nullptr) misuse("execute", "a result record where the commands pass null");
  HostCommand recorded;
  recorded.selectionMode = selectionMode;
  recorded.resultWasNull = result == nullptr;
  LWCommandCode offset = code - codeBase;
  // Reverses the arithmetic of lookup: the offset must be a whole number of steps and lead to a
  // name already looked up. The sign is tested first, because a negative offset cast to size_t
  // would turn into a huge index.
  bool known = offset >= 0 && offset % codeStep == 0 && std::size_t(offset / codeStep) < commandNames.size();
  if (known)
    recorded.name = commandNames[std::size_t(offset / codeStep)];
  else
    misuse("execute", "a command code the host never handed out (" + std::to_string(code) + ")");
  if (count < 0 || (count > 0 && arguments == nullptr)) {
    misuse("execute", std::to_string(count) + " arguments at " + (arguments ? "an array" : "null"));
    // Keeps the loop below from reading an array that is absent or has a negative length; the
    // command is then recorded without arguments.
    count = 0;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const DynaValue& argument = arguments[i];
    if (argument.type == DY_STRING) {
      if (argument.str.buf == nullptr) misuse("execute", "string argument " + std::to_string(i) + " is null");
      recorded.arguments.emplace_back(std::string(argument.str.buf != nullptr ? argument.str.buf : ""));
    } else if (argument.type == DY_VFLOAT) {
      recorded.arguments.emplace_back(mesh::Vec3{argument.fvec.val[0], argument.fvec.val[1], argument.fvec.val[2]});
    } else {
      misuse("execute", "argument " + std::to_string(i) + " has the unknown type " + std::to_string(argument.type));
      // An empty string stands in for the unreadable argument, so the ones after it keep their
      // positions.
      recorded.arguments.emplace_back(std::string());
    }
  }
  journal.commands.push_back(recorded);
  if (!known) return refusedOperation;
  // The Modeler runs no command while a mesh edit holds the mesh.
  if (open) {
    misuse("execute", "\"" + recorded.name + "\" while an edit is open");
    return refusedOperation;
  }
  // The 0 returned next means accepted, not effective: applyCommand passes over names it does not
  // model and may report a misuse of its own.
  applyCommand(recorded);
  return 0;
}

// What the host makes of the commands the module issues.
void Modeler::Session::applyCommand(const HostCommand& hostCommand) {
  // Null means either too few arguments or one of the other type, so callers need a single test.
  // The pointer leads into hostCommand and lives no longer than it does.
  auto text = [&](std::size_t i) -> const std::string* {
    return i < hostCommand.arguments.size() ? std::get_if<std::string>(&hostCommand.arguments[i]) : nullptr;
  };
  auto vector = [&](std::size_t i) -> const mesh::Vec3* {
    return i < hostCommand.arguments.size() ? std::get_if<mesh::Vec3>(&hostCommand.arguments[i]) : nullptr;
  };
  if (hostCommand.name == "SELECTVMAP") {
    const std::string* typeLetters = text(0);
    const std::string* name = text(1);
    if (hostCommand.arguments.size() != 2 || typeLetters == nullptr || name == nullptr || typeLetters->size() != 4) {
      misuse("execute", "SELECTVMAP takes a four-letter type text and a map name");
      return;
    }
    // The fifth element stays zero and ends the text after the four copied letters.
    char letters[5] = {};
    std::memcpy(letters, typeLetters->data(), 4);
    mesh::TypeCode type = mesh::typeCode(letters);
    // A type without a kind leaves all current maps as they were. The object is not consulted, so
    // the name may belong to no map.
    if (std::optional<int> kind = kindOfMapType(type)) settings.currentMaps[*kind] = CurrentMap{type, *name};
  } else if (hostCommand.name == "POINT_MODE") {
    settings.selectionMode = 0;
  } else if (hostCommand.name == "SEL_POINT") {
    // Set before the arguments are looked at, so a SEL_POINT that selects nothing still switches
    // to point mode.
    settings.selectionMode = 0;
    const std::string* action = text(0);
    const std::string* shape = text(1);
    const mesh::Vec3* a = vector(2);
    const mesh::Vec3* b = vector(3);
    // Forms other than SET or CLEAR with VOLUME and two vectors are ignored silently, not
    // reported.
    if (action == nullptr || shape == nullptr || *shape != "VOLUME" || a == nullptr || b == nullptr) return;
    if (*action != "SET" && *action != "CLEAR") return;
    bool select = *action == "SET";
    // The two corners may come in any order: (1, 0, 0) and (-1, 2, 0) give low (-1, 0, 0) and high
    // (1, 2, 0).
    mesh::Vec3 low{std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z)};
    mesh::Vec3 high{std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z)};
    for (mesh::Point& point : object.points) {
      const mesh::Vec3& p = point.position;
      // Bounds are inclusive, so a box of zero thickness still catches points lying on it. Points
      // outside the box keep their selection, which makes successive SET commands add up.
      if (p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z &&
          object.layers[point.layer].role == mesh::LayerRole::foreground)
        point.selected = select;
    }
  }
}

// ---- Modeler -------------------------------------------------------------

Modeler::Modeler(mesh::Object object) : object_(std::move(object)) {
  // The hooks capture this, so the Modeler must stay at one address as long as the toolkit lives;
  // its deleted copy operations see to that.
  PanelToolkit::Hooks hooks;
  hooks.misuse = [this](const Misuse& misuse) { reportMisuse(misuse.operation, misuse.what); };
  hooks.call = [this](std::string_view operation) {
    if (settings_.recordCalls) journal_.calls.emplace_back(operation);
  };
  // The toolkit outlives single activations, so the hook has to allow for there being no session.
  hooks.editOpen = [this] { return session_ != nullptr && session_->open.has_value(); };
  panels_ = std::make_unique<PanelToolkit>(std::move(hooks));
}

// Defined here because the header only declares PanelToolkit and Session, and unique_ptr needs the
// complete types to destroy them.
Modeler::~Modeler() = default;

PanelToolkit& Modeler::panels() { return *panels_; }

void Modeler::reportMisuse(std::string operation, std::string what) {
  // The journal gets copies first; the moves on the next line would otherwise leave it with
  // emptied strings.
  journal_.misuses.push_back({operation, what});
  if (!misuse_) misuse_ = Misuse{std::move(operation), std::move(what)};
}

std::int32_t Modeler::run(const LoadedModule& module, std::string_view server, const char* argument) {
  // A missing server throws before anything is reset, so the journal of the previous run survives.
  ActivateFunc* activate = module.find("CommandSequence", server);
  if (activate == nullptr)
    throw std::invalid_argument("the module file " + module.path() + " has no \"CommandSequence\" server \"" +
                                std::string(server) + "\"");
  return run(activate, argument);
}

namespace {

void reportTrappedCall(HostRecord record, std::size_t slot) {
  ModelerAccess::perform(
      [&](Session& s) { s.misuse(memberText(record, slot), "called, though no command has any business calling it"); });
}

// One list for both installing and removing the trap reports, so the two cannot drift apart.
constexpr HostRecord sessionRecords[] = {HostRecord::meshEditOp, HostRecord::modCommand, HostRecord::messageFuncs,
                                         HostRecord::stateQueryFuncs, HostRecord::objectFuncs};

}  // namespace

// The order matters: everything that can reject the call comes before the resets, the module runs
// inside a guarded block, and the checks that need the session come before it is destroyed.
std::int32_t Modeler::run(ActivateFunc* activate, const char* argument) {
  // Tested first, so a nested call from inside an activation leaves the outer session and its
  // journal untouched.
  if (ModelerAccess::running != nullptr) throw std::logic_error("an activation is already running on this thread");
  std::optional<CallClock> clock;
  if (settings_.timeCalls) clock.emplace().start();
  validate(object_);
  journal_ = {};
  valuesWritten_ = 0;
  misuse_.reset();
  // Releases blocks the previous run left behind; the number of the request to refuse stays set.
  heap_.reset();
  session_ = std::make_unique<Session>(*this, argument);
  session_->clock = clock ? &*clock : nullptr;
  panels_->beginActivation();
  {
    // Cleared also when a test's own activation throws.
    struct Running {
      // The trap reports are installed only for the activation, since reportTrappedCall needs a
      // running session to report to.
      Running(Session* session, HeapMonitor* heap) {
        ModelerAccess::running = session;
        runningHeap = heap;
        for (HostRecord record : sessionRecords) setTrapReport(record, reportTrappedCall);
      }
      ~Running() {
        ModelerAccess::running = nullptr;
        runningHeap = nullptr;
        for (HostRecord record : sessionRecords) setTrapReport(record, nullptr);
      }
    } running(session_.get(), &heap_);
    ModuleSpan inModule(session_->clock);
    journal_.result = activate(1, globalFunc, &session_->command, nullptr);
  }
  panels_->endActivation();
  // A failure held by the session is rethrown only after the module has returned. The
  // exception_ptr keeps the exception alive, so the session can be destroyed first.
  if (std::exception_ptr failure = session_->hostFailure) {
    session_.reset();
    std::rethrow_exception(failure);
  }
  // An edit still open here was never ended by the module. Its record keeps an unset doneCode,
  // which is how the journal marks an edit never closed.
  if (session_->open) {
    journal_.edits[session_->open->record].doneCode.reset();
    reportMisuse("done", "never called for an edit that opened; its changes are lost");
  }
  session_->checkRecordsUntouched();
  session_.reset();
  // The clock is local to run and the session merely borrows it, so it can be finished after the
  // session is gone.
  if (clock) journal_.callTimes = clock->finish();
  return journal_.result;
}

}  // namespace modeler

// The counted module's heap, resolved in the program that loads it (on Windows
// through the program's export table). Outside an activation it is the plain heap.
#if defined(_WIN32)
#define MODELER_HEAP_EXPORT __declspec(dllexport)
#else
#define MODELER_HEAP_EXPORT
#endif

extern "C" {
MODELER_HEAP_EXPORT void* modelerHeapRequest(size_t bytes, int zeroed) {
  if (modeler::HeapMonitor* heap = modeler::runningHeap) return heap->request(bytes, zeroed != 0);
  // malloc(0) may answer null, which the module would take for a refused request; asking for one
  // byte avoids that.
  std::size_t size = bytes == 0 ? 1 : bytes;
  return zeroed != 0 ? std::calloc(1, size) : std::malloc(size);
}

MODELER_HEAP_EXPORT void modelerHeapRelease(void* block) {
  if (block == nullptr) return;
  if (modeler::HeapMonitor* heap = modeler::runningHeap) {
    // The monitor leaves a block it does not know alone, and the return below keeps it from
    // reaching free. This includes a block obtained from the plain heap before the activation
    // began.
    if (!heap->release(block))
      modeler::ModelerAccess::perform([](modeler::ModelerAccess::Session& session) {
        session.misuse("heapRelease", "released a block the heap never handed out");
      });
    return;
  }
  std::free(block);
}
}
