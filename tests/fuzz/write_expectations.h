// What the writer must refuse, worked out from the object and its file's
// layout on their own, so that a fuzz run can tell a refusal the file format
// forces from one it does not, and a write that should have been refused.
#pragma once

#include <optional>
#include <string>

#include "lwo/reader.h"

namespace fuzzing {

// Why the object cannot go back into its file (see lwo/writer.h), or none.
std::optional<std::string> whyUnwritable(const lwo::LoadedObject& loaded);

// How the written file breaks the writer's promise to keep the file as it
// was: its format and its surfaces, every chunk of the old file in its order
// (LWO3's nested forms among them), with its bytes unless it is a chunk of a
// map marked modified, only VMAP and VMAD chunks added, none between a VMPA
// and the map chunk after it, the bytes after the FORM kept. None when it
// keeps it.
std::optional<std::string> brokenKeep(const lwo::LoadedObject& written, const lwo::FileLayout& readBack);

// Whether writing with every map marked modified, no value changed, must give
// the file's bytes again: true unless a later chunk of a map in one point
// list (and polygon list) holds values, which the writer moves into the first.
bool rewritesAsRead(const lwo::FileLayout& file);

}  // namespace fuzzing
