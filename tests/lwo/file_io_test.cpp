#include "lwo/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/both_formats.h"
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

// Set aside between the read and the write, the bytes come back from the file
// for a write that is the one they would have given; a file that is not the
// one read any more is refused, whatever changed in it.
class BytesSetAside : public ::testing::TestWithParam<lwo::Format> {};

TEST_P(BytesSetAside, ComeBackFromTheFileOnlyWhenItIsTheOneRead) {
  const Bytes original = variedObject(GetParam()).bytes();
  auto changedByte = [&](std::size_t at) {
    Bytes bytes = original;
    bytes[at] ^= 1;
    return bytes;
  };
  Bytes longer = original;
  longer.push_back(0);
  struct Case {
    const char* what;
    std::optional<Bytes> fileAtWrite;  // none: removed
  };
  const Case cases[] = {
      {"the file as it was", original},
      {"a byte of a point changed", changedByte(original.size() / 2)},
      {"the last byte changed", changedByte(original.size() - 1)},
      {"a byte added", longer},
      {"a byte cut", Bytes(original.begin(), original.end() - 1)},
      {"removed", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::string input = folder.put("in.lwo", original);
    lwo::LoadedObject loaded = lwo::readObject(input);
    const float value = 0.25f;
    loaded.object.maps[0].set(4, &value);
    loaded.object.maps[0].modified = true;
    const Bytes expected = lwo::writeObject(loaded);
    lwo::setBytesAside(loaded);
    EXPECT_TRUE(loaded.file.bytes.empty());
    EXPECT_THROW(lwo::writeObject(loaded), lwo::Error) << "not written from bytes it does not hold";
    if (c.fileAtWrite)
      folder.put("in.lwo", *c.fileAtWrite);
    else
      fs::remove(input);
    if (c.fileAtWrite == original) {
      lwo::takeBytesBack(loaded);
      EXPECT_EQ(lwo::writeObject(loaded), expected);
      continue;
    }
    try {
      lwo::takeBytesBack(loaded);
      ADD_FAILURE() << "taken back from a file that changed";
    } catch (const lwo::IoError& failure) {
      EXPECT_EQ(failure.fault(), lwo::Fault::changed);
      EXPECT_NE(std::string(failure.what()).find("changed on disk during the run"), std::string::npos) << failure.what();
    }
  }
}

// Bytes that did not come from a regular file cannot be read again: they stay.
TEST_P(BytesSetAside, StayWhenTheyCameFromAnythingButAFile) {
  lwo::LoadedObject loaded = lwo::readObjectBytes(variedObject(GetParam()).bytes(), "bytes");
  const Bytes held = loaded.file.bytes;
  lwo::setBytesAside(loaded);
  EXPECT_EQ(loaded.file.bytes, held);
  EXPECT_FALSE(loaded.file.setAside);
  lwo::takeBytesBack(loaded);
  EXPECT_EQ(lwo::writeObject(loaded), held);
#ifndef _WIN32
  ScratchFolder folder;
  const std::string pipe = folder.file("pipe.lwo");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream(pipe, std::ios::binary).write(reinterpret_cast<const char*>(held.data()), std::streamsize(held.size()));
  });
  lwo::LoadedObject piped = lwo::readObject(pipe);
  writer.join();
  lwo::setBytesAside(piped);
  EXPECT_EQ(piped.file.bytes, held) << "a pipe is read once";
#endif
}

INSTANTIATE_TEST_SUITE_P(, BytesSetAside, lwotest::bothFormats, lwotest::FormatName());

}  // namespace
