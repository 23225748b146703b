// Lists in messages: the first few items and how many more, so that an object
// of twenty thousand layers or maps still gets a message of a line.
#pragma once

#include <cstddef>
#include <string>

namespace modeler {

inline constexpr std::size_t listedItems = 20;

// item(0), item(1), ... joined by ", ", at most shown of them, then
// " … and N more" for the rest; "" when count is 0.
template <typename Item>
std::string cappedList(std::size_t count, Item&& item, std::size_t shown = listedItems) {
  std::string text;
  for (std::size_t i = 0; i < count && i < shown; ++i) {
    if (i != 0) text += ", ";
    text += item(i);
  }
  if (count > shown) text += " \u2026 and " + std::to_string(count - shown) + " more";
  return text;
}

}  // namespace modeler
