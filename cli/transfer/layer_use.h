// The layers a transfer works on, as its report names them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct NamedLayer {
  std::size_t index = 0;  // into the Object::layers it was found in
  int number = 0;         // as the Modeler shows it: the file's number + 1
  std::string name;
};

struct LayerUse {
  std::vector<NamedLayer> foreground, background;
  bool defaultForeground = false;     // no --fg: the layer first in the file's numbering
  std::optional<std::string> source;  // the background's object, when it is not the target
};

}  // namespace cli
