// `brackwen info`: what an object holds, by layer and by map.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mesh/object.h"

namespace cli {

struct InfoDetail {
  std::vector<int> layers;  // the layers to tell of, as the Modeler numbers them; empty: all
  bool values = false;      // each map's values on those layers, point by point
};

// UsageError for a layer the object does not have.
nlohmann::json objectInfoJson(const mesh::Object& object, const InfoDetail& detail = {});
void printObjectInfo(std::ostream& out, const mesh::Object& object, const InfoDetail& detail = {});

// Reads the object and tells its format, what it holds and its surfaces'
// names (of either format), as text or as the JSON report (docs/report.md);
// a file that cannot be read is exit 3. The exit status.
int runInfoCommand(const std::string& path, bool json, const InfoDetail& detail, std::FILE* progress,
                   std::ostream& out, std::ostream& err);

}  // namespace cli
