#include "cli/batch/result_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "cli/options/exit_status.h"
#include "cli/options/streams.h"
#include "cli/system/utf8_paths.h"
#include "lwo/errors.h"
#include "lwo/file_io.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

bool endsInSeparator(const std::string& path) {
#if defined(_WIN32)
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
#else
  return !path.empty() && path.back() == '/';
#endif
}

std::string folded(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool namesFolder(const std::string& output) { return endsInSeparator(output); }

std::vector<std::optional<std::string>> resultsOf(const std::vector<std::string>& objects,
                                                  const std::optional<std::string>& output, bool inPlace,
                                                  const std::string& extension) {
  if (std::count_if(objects.begin(), objects.end(), [](const std::string& o) { return isStream(o); }) > 1)
    throw UsageError(errorConflict, "\"-\" is given twice, and standard input holds one object");
  const bool inFolder = output && namesFolder(*output);
  const auto input = std::find_if(objects.begin(), objects.end(), [](const std::string& o) { return isStream(o); });
  if (input != objects.end() && (inFolder || inPlace))
    throw UsageError(errorConflict, std::string("the object read from standard input (\"-\") has no file name ") +
                                        (inPlace ? "for --in-place to replace" : "to name its result after in " + *output) +
                                        ": give it with -o OUT or -o -, on its own");
  if (inPlace) {
    for (std::size_t i = 0; i < objects.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (objects[i] == objects[j] || lwo::sameFile(objects[i], objects[j]))
          throw UsageError(errorConflict, objects[j] + " and " + objects[i] +
                                              " are one file, which --in-place would replace twice: give it once");
    return std::vector<std::optional<std::string>>(objects.size());
  }
  if (!output) return std::vector<std::optional<std::string>>(objects.size());
  if (!inFolder) {
    if (objects.size() > 1)
      throw UsageError(errorConflict, "-o " + *output + " names one " + (isStream(*output) ? "stream" : "file") +
                                          ", and " + std::to_string(objects.size()) +
                                          " objects are given: write their results into a folder, named with a "
                                          "separator at its end (-o " +
                                          (isStream(*output) ? std::string("DIR") : *output) + "/), or give --in-place");
    return {output};
  }
  std::error_code error;
  // Without its separator: "afile/" is no path at all where afile is a file.
  std::string named = *output;
  while (named.size() > 1 && endsInSeparator(named)) named.pop_back();
  if (fs::exists(fs::status(pathOfUtf8(named), error)) && !fs::is_directory(pathOfUtf8(*output), error))
    throw lwo::IoError(*output, named + " is a file, not a folder", lwo::Fault::refused);
  if (!fs::is_directory(pathOfUtf8(*output), error))
    throw lwo::IoError(*output, "is no folder to write the results in: make it first", lwo::Fault::refused);
  const std::string folder = endsInSeparator(*output) ? *output : *output + "/";
  std::vector<std::optional<std::string>> results;
  std::map<std::string, std::size_t> taken;  // a result's name, case aside, to the object that takes it
  for (std::size_t i = 0; i < objects.size(); ++i) {
    fs::path name = pathOfUtf8(objects[i]).filename();
    if (!extension.empty()) name.replace_extension(pathOfUtf8(extension));
    const std::string result = folder + utf8OfPath(name);
    const auto [clash, fresh] = taken.emplace(folded(utf8OfPath(name)), i);
    if (!fresh)
      throw UsageError(errorConflict, objects[clash->second] + " and " + objects[i] + " would both be written as " +
                                          result + ": run them into different folders");
    results.push_back(result);
  }
  return results;
}

}  // namespace cli
