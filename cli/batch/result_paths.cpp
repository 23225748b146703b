/*
 * Works out the output path for each run and refuses the combinations in which two results would
 * land in one place or a result would have no name. The cases are settled in order: standard
 * input, in-place, no output, one file or stream, and last a folder. An empty entry means that the
 * run gets no output path. The results folder is made, if need be, after the conflicts have been
 * ruled out.
 */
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
  // On other systems a backslash is an ordinary character in a file name, so it counts as a
  // separator on Windows alone.
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
#else
  return !path.empty() && path.back() == '/';
#endif
}

std::string folded(std::string text) {
  // The cast matters: tolower is undefined for negative values, which the bytes of a UTF-8 name
  // are where char is signed.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The folder -o DIR/ names, made when only its last level is missing: a
// mistyped path higher up is refused rather than built.
void makeResultFolder(const std::string& output) {
  const fs::path folder = pathOfUtf8(output).parent_path();  // "out/" has "out" as its parent
  std::error_code error;
  if (fs::is_directory(folder, error)) return;
  // symlink_status looks at the link itself, so a link whose target is gone also counts as
  // something in the way.
  if (fs::exists(fs::symlink_status(folder, error)))
    throw lwo::IoError(output, utf8OfPath(folder) + " is a file, not a folder", lwo::Fault::refused);
  // Empty for a plain "out/", whose parent is the current folder: "." is then checked for links,
  // and the test that the parent exists is skipped.
  const fs::path above = folder.parent_path();
  // Not made through a link another user planted on the way.
  lwo::refusePlantedLinks(above.empty() ? "." : utf8OfPath(above), "nothing was written");
  if (!above.empty() && !fs::is_directory(above, error))
    throw lwo::IoError(output, "is no folder to write the results in, and the folder " + utf8OfPath(above) +
                                   " that would hold it is not there either: make it first",
                       lwo::Fault::refused);
  // create_directory also returns false when another process made the folder in the meantime,
  // which is accepted. The second code keeps that check from overwriting the reason reported
  // below.
  std::error_code again;
  if (!fs::create_directory(folder, error) && !fs::is_directory(folder, again))
    throw lwo::IoError(output, "is no folder to write the results in, and it could not be made: " + error.message(),
                       lwo::Fault::refused);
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
    // Each pair is compared once, first as text and then as files, which also finds one file given
    // under two spellings, such as "arm.lwo" and "./arm.lwo".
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
  const std::string folder = endsInSeparator(*output) ? *output : *output + "/";
  std::vector<std::optional<std::string>> results;
  std::map<std::string, std::size_t> taken;  // a result's name, case aside, to the object that takes it
  for (std::size_t i = 0; i < objects.size(); ++i) {
    fs::path name = pathOfUtf8(objects[i]).filename();
    // Only the last extension is replaced: "arm.v2.lwo" with ".png" becomes "arm.v2.png".
    if (!extension.empty()) name.replace_extension(pathOfUtf8(extension));
    const std::string result = folder + utf8OfPath(name);
    // The key is the bare name in lower case, so "a/Arm.lwo" and "b/arm.lwo" clash as "arm.lwo".
    // On a clash emplace keeps the earlier entry, which gives the message its first object.
    const auto [clash, fresh] = taken.emplace(folded(utf8OfPath(name)), i);
    if (!fresh)
      throw UsageError(errorConflict, objects[clash->second] + " and " + objects[i] + " would both be written as " +
                                          result + ": run them into different folders");
    results.push_back(result);
  }
  // Last, so that a batch refused for a conflict leaves no new folder behind.
  makeResultFolder(*output);
  return results;
}

}  // namespace cli
