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

// Whether writing with every map marked modified, no value changed, must give
// the file's bytes again: true unless a later chunk of a map in one point
// list (and polygon list) holds values, which the writer moves into the first.
bool rewritesAsRead(const lwo::FileLayout& file);

}  // namespace fuzzing
