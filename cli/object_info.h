// `brackwen info`: what an object holds, by layer and by map.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lwo/layout.h"
#include "modeler/object.h"

namespace cli {

nlohmann::json objectInfoJson(const modeler::Object& object);
void printObjectInfo(std::ostream& out, const modeler::Object& object);
// The names of the file's SURF chunks, in file order, as their bytes.
std::vector<std::string> surfaceNames(const lwo::FileLayout& file);

// Reads the object and tells what it holds, as text or as the JSON report
// (docs/report.md); a file that cannot be read is exit 3. The exit status.
int runInfoCommand(const std::string& path, bool json, std::ostream& out, std::ostream& err);

}  // namespace cli
