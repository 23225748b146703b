// `brackwen info`: what an object holds, by layer and by map.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options/exit_status.h"
#include "cli/options/names.h"
#include "mesh/object.h"

namespace cli {

struct InfoDetail {
  std::vector<int> layers;         // the layers to tell of, as the Modeler numbers them; empty: all
  bool values = false;             // each map's values on those layers, point by point
  std::optional<std::string> map;  // --map: only the maps this map word names (options/map_words.h)
  std::string names = "auto";      // --names
};

// UsageError for a layer the object does not have, or a --map it has none of.
nlohmann::json objectInfoJson(const mesh::Object& object, const InfoDetail& detail, const NameReading& names);
void printObjectInfo(std::ostream& out, const mesh::Object& object, const InfoDetail& detail,
                     const NameReading& names);

// Reads the object and tells its format, what it holds and its surfaces'
// names (of either format), as text or as the JSON report (docs/report.md);
// a file that cannot be read is exit 3. The exit status; a failure's text
// and code also into ended, when given.
int runInfoCommand(const std::string& path, bool json, const InfoDetail& detail, std::FILE* progress,
                   std::ostream& out, std::ostream& err, ObjectEnd* ended = nullptr);

}  // namespace cli
