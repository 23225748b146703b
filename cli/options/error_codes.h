// The stable machine codes that JSON reports give beside an error's text
// (docs/report.md lists them): "ROOM.WHAT", the room being what the error is
// about. A script acts on the code; the text is for a person and may change.
#pragma once

namespace lwo {
class Error;
}

namespace cli {

// Exit status 2:
inline constexpr const char* errorUnknownCommand = "usage.unknown-command";  // no such subcommand, or none named
inline constexpr const char* errorUnknownOption = "usage.unknown-option";    // an option the command does not take
inline constexpr const char* errorBadValue = "usage.bad-value";              // an option's or argument's value is wrong
inline constexpr const char* errorMissing = "usage.missing";                 // a needed argument or option is not there
inline constexpr const char* errorConflict = "usage.conflict";               // options that do not go together
inline constexpr const char* errorNoChoice = "usage.no-choice";    // a panel to answer, no --choose and no terminal
inline constexpr const char* errorTerminalStream = "usage.terminal";  // "-" for an object or output that is a terminal
inline constexpr const char* errorUnknownServer = "server.unknown";  // the module has no command of that name
inline constexpr const char* errorLayerUnknown = "layer.unknown";    // a layer number the object does not have
inline constexpr const char* errorMapUnknown = "map.unknown";        // a map the object or the panel does not have
inline constexpr const char* errorMapAmbiguous = "map.ambiguous";    // a name shown for maps of different names
inline constexpr const char* errorPointUnknown = "point.unknown";    // a point not in the foreground layers
// Exit status 3:
inline constexpr const char* errorObjectUnreadable = "object.unreadable";  // cannot be opened or read
inline constexpr const char* errorObjectNotLwo = "object.not-lwo";         // its first bytes are no LWO2 or LWO3 FORM
inline constexpr const char* errorObjectDamaged = "object.damaged";        // an LWO file whose bytes are malformed
inline constexpr const char* errorObjectTooLarge = "object.too-large";     // past what brackwen reads (1 GiB)
inline constexpr const char* errorLayerClash = "object.layer-clash";       // two layers of a number the run names
inline constexpr const char* errorOutputRefused = "output.refused";  // a target that is not to be written (a device, links...)
inline constexpr const char* errorOutputBusy = "output.busy";        // another run is writing it
inline constexpr const char* errorOutputChanged = "output.changed";  // another program changed it during the run
inline constexpr const char* errorOutputUnwritable = "output.unwritable";  // writing it failed (disk full, say)
inline constexpr const char* errorMemory = "memory.exhausted";
// Exit status 4:
inline constexpr const char* errorModuleUnloadable = "module.unloadable";  // the module file cannot be loaded
inline constexpr const char* errorModuleFailed = "module.failed";          // could not start: a service was missing
inline constexpr const char* errorModuleMisuse = "module.misuse";          // the module misused the host
// Exit status 5:
inline constexpr const char* errorInternal = "internal";

// The code of an object file library's failure: on an object read (output
// false) or on the file a run writes (output true).
const char* fileErrorCode(const lwo::Error& error, bool output);

}  // namespace cli
