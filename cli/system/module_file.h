// Which module file a run loads when --module names none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr char moduleFileName[] = "Brackwen.p";

// Where brackwen looks for a module file (Brackwen.p), in order: beside
// itself (an install, a build folder, the Windows zip), then in lib/brackwen
// beside its own folder (a package that keeps the module apart from the programs).
std::vector<std::string> modulePlaces(std::string_view fileName = moduleFileName);

// The module file to load: the one --module gave as it is, else the first
// of modulePlaces() that is there; where none is, a std::runtime_error
// naming every place looked at and --module.
std::string moduleFile(const std::string& given, std::string_view fileName = moduleFileName);

}  // namespace cli
