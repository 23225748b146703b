// Where each object's result goes, as -o and --in-place say, worked out
// before any object is read, so that a batch that could not write its
// results costs nothing. -o names a folder when it ends in a separator
// ("out/"; on Windows "out\" too): each result is then named after its
// object. Without one it names a file, as it always did (a folder there is
// refused as the target). With several objects -o must name a folder, or
// --in-place replace each object.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

bool namesFolder(const std::string& output);

// Per object, the -o its run takes (none without -o): the same file or
// stream for one object, each its own in a folder (its object's file name,
// or with extension for its stem's: "arm.png"). UsageError (usage.conflict)
// for standard input twice; "-" in a folder or --in-place, as it has no
// name; several objects and one file or standard output; two results that
// would be one file (the same name, case aside, as on the systems where case
// makes no other file), or one object twice with --in-place. lwo::IoError
// (refused) for a folder that is not there.
std::vector<std::optional<std::string>> resultsOf(const std::vector<std::string>& objects,
                                                  const std::optional<std::string>& output, bool inPlace,
                                                  const std::string& extension = "");

}  // namespace cli
