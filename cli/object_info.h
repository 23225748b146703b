// `brackwen info`: what an object holds, by layer and by map.
#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "modeler/object.h"

namespace cli {

struct InfoDetail {
  std::vector<int> layers;  // the layers to tell of, as the Modeler numbers them; empty: all
  bool values = false;      // each map's values on those layers, point by point
};

// UsageError for a layer the object does not have.
nlohmann::json objectInfoJson(const modeler::Object& object, const InfoDetail& detail = {});
void printObjectInfo(std::ostream& out, const modeler::Object& object, const InfoDetail& detail = {});

}  // namespace cli
