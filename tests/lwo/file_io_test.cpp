#include "lwo/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/fixtures.h"
#include "tests/lwo/scratch_folder.h"

namespace {

using namespace lwotest;
namespace fs = std::filesystem;

#ifndef _WIN32
TEST(ReplaceFile, KeepsThePermissionsOfTheFileItReplaces) {
  ScratchFolder folder;
  const std::string path = folder.put("kept.lwo", Bytes{0});
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  lwo::replaceFile(path, Bytes{1});
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

TEST(WriteObjectFile, WritesOverTheFileReadOnlyWhenAskedToWriteInPlace) {
  ScratchFolder folder;
  const Bytes original = variedObject().bytes();
  const std::string input = folder.put("in.lwo", original);
  lwo::LoadedObject loaded = lwo::readObject(input);
  const float value = 0.25f;
  loaded.object.maps[0].set(4, &value);
  loaded.object.maps[0].modified = true;

  const std::string sameFileOtherwise = folder.file("./in.lwo");
  EXPECT_THROW(lwo::writeObjectFile(loaded, sameFileOtherwise), lwo::IoError);
  EXPECT_EQ(folder.get("in.lwo"), original);

  lwo::writeObjectFile(loaded, folder.file("out.lwo"));
  EXPECT_EQ(folder.get("in.lwo"), original);
  lwo::writeObjectFile(loaded, input, {.inPlace = true});
  EXPECT_EQ(folder.get("in.lwo"), folder.get("out.lwo"));
  EXPECT_NE(folder.get("in.lwo"), original);
  EXPECT_EQ(folder.names(), (std::set<std::string>{"in.lwo", "out.lwo"}));
}

TEST(WriteObjectFile, LeavesTheTargetAsItWasWhenTheObjectCannotBeWritten) {
  ScratchFolder folder;
  lwo::LoadedObject loaded = lwo::readObject(folder.put("in.lwo", variedObject().bytes()));
  loaded.object.polygons.truncate(loaded.object.polygons.size() - 1);
  folder.put("out.lwo", Bytes{7, 7});
  EXPECT_THROW(lwo::writeObjectFile(loaded, folder.file("out.lwo")), lwo::Error);
  EXPECT_EQ(folder.get("out.lwo"), (Bytes{7, 7}));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"in.lwo", "out.lwo"}));
}

}  // namespace
