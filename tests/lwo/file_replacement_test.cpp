// Whole-file reads and replacement, on the platform's own file interface.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "lwo/errors.h"
#include "lwo/file_io.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::uint64_t thisProcess() {
#ifdef _WIN32
  return std::uint64_t(::_getpid());
#else
  return std::uint64_t(::getpid());
#endif
}

fs::path fromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }
std::string toUtf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class FileReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ = fs::temp_directory_path() / ("brackwen-file-io-" + std::to_string(stamp));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const std::string& name) const { return toUtf8(folder_ / fromUtf8(name)); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(toUtf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(fromUtf8(path(name)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path(name);
  }

 private:
  fs::path folder_;
};

TEST_F(FileReplacement, ReplacesWholeFilesAndLeavesNoTemporaryBehind) {
  const std::vector<std::uint8_t> first{'F', 'O', 'R', 'M', 0, 1, 2}, second{'x'};
  const std::string target = path("object.lwo");
  lwo::replaceFile(target, first);
  EXPECT_EQ(lwo::readFileBytes(target), first);
  lwo::replaceFile(target, second);  // over an existing file
  EXPECT_EQ(lwo::readFileBytes(target), second);
  lwo::replaceFile(target, {});
  EXPECT_TRUE(lwo::readFileBytes(target).empty());
  EXPECT_EQ(entries(), std::vector<std::string>{"object.lwo"});
}

TEST_F(FileReplacement, NamesThePathOnFailure) {
  const std::string missing = path("missing.lwo");
  try {
    lwo::readFileBytes(missing);
    FAIL() << "read a missing file";
  } catch (const lwo::IoError& error) {
    EXPECT_EQ(error.path(), missing);
  }
  EXPECT_THROW(lwo::readFileBytes(path("")), lwo::IoError);  // the folder itself
  EXPECT_THROW(lwo::replaceFile(path("no such folder/object.lwo"), std::vector<std::uint8_t>{1}), lwo::IoError);
  EXPECT_TRUE(entries().empty());
}

TEST_F(FileReplacement, TellsOneFileFromAnother) {
  const std::string a = path("a.lwo"), b = path("b.lwo");
  lwo::replaceFile(a, std::vector<std::uint8_t>{1});
  lwo::replaceFile(b, std::vector<std::uint8_t>{1});
  EXPECT_TRUE(lwo::sameFile(a, a));
  EXPECT_TRUE(lwo::sameFile(a, path(".") + "/a.lwo"));
  EXPECT_FALSE(lwo::sameFile(a, b));
  EXPECT_FALSE(lwo::sameFile(a, path("missing.lwo")));
}

TEST_F(FileReplacement, ChangesNothingUntilTheCommitAndLeavesNothingWithoutIt) {
  const std::string target = put("object.lwo", Bytes{1, 2, 3});
  {
    lwo::FileReplacement replacement(target);
    EXPECT_TRUE(replacement.targetExisted());
    replacement.append(Bytes{9, 9});
    EXPECT_EQ(lwo::readFileBytes(target), (Bytes{1, 2, 3}));
  }
  EXPECT_EQ(lwo::readFileBytes(target), (Bytes{1, 2, 3}));
  EXPECT_EQ(entries(), std::vector<std::string>{"object.lwo"});

  lwo::FileReplacement replacement(target);
  replacement.append(Bytes{4});
  replacement.commit(Bytes{5});
  EXPECT_EQ(lwo::readFileBytes(target), (Bytes{4, 5}));
  EXPECT_EQ(entries(), std::vector<std::string>{"object.lwo"});
}

// What another program does to the target while a run works on it.
TEST_F(FileReplacement, RefusesToCommitOverATargetThatChangedSincePrepared) {
  struct Case {
    const char* change;
    bool existed;
    std::optional<Bytes> after;  // what the other program left; nothing: no file
  };
  const Case cases[] = {
      {"written with other bytes", true, Bytes{7, 7, 7, 7}},
      {"touched", true, Bytes{1, 2, 3}},
#ifndef _WIN32  // Windows refuses a rename over a file open elsewhere, as the locked target is
      {"replaced by another file", true, Bytes{8}},
#endif
      {"removed", true, std::nullopt},
      {"created where there was none", false, Bytes{6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const std::string target = path("object.lwo");
    std::error_code ignored;
    fs::remove(fromUtf8(target), ignored);
    if (c.existed) put("object.lwo", Bytes{1, 2, 3});
    lwo::FileReplacement replacement(target);
    replacement.append(Bytes{5, 5});
    const std::string change = c.change;
    if (change == "written with other bytes" || change == "created where there was none") {
      put("object.lwo", *c.after);
    } else if (change == "touched") {
      fs::last_write_time(fromUtf8(target), fs::last_write_time(fromUtf8(target)) + std::chrono::hours(1));
    } else if (change == "replaced by another file") {
      fs::rename(fromUtf8(put("other.lwo", *c.after)), fromUtf8(target));
    } else {
      fs::remove(fromUtf8(target));
    }
    try {
      replacement.commit();
      ADD_FAILURE() << "committed over a changed target";
    } catch (const lwo::IoError& error) {
      EXPECT_NE(std::string(error.what()).find("nothing was written"), std::string::npos) << error.what();
    }
    if (c.after) {
      EXPECT_EQ(lwo::readFileBytes(target), *c.after);
    } else {
      EXPECT_FALSE(fs::exists(fromUtf8(target)));
    }
    EXPECT_EQ(entries(), c.after ? std::vector<std::string>{"object.lwo"} : std::vector<std::string>{});
  }
}

TEST_F(FileReplacement, OnePreparedReplacementOfAFileAtATime) {
  const std::string target = put("object.lwo", Bytes{1});
  {
    lwo::FileReplacement first(target);
    try {
      lwo::FileReplacement second(target);
      ADD_FAILURE() << "two replacements of one file prepared at once";
    } catch (const lwo::IoError& error) {
      EXPECT_NE(std::string(error.what()).find("another run"), std::string::npos) << error.what();
    }
    first.commit(Bytes{2});
  }
  lwo::FileReplacement after(target);
  after.commit(Bytes{3});
  EXPECT_EQ(lwo::readFileBytes(target), Bytes{3});

  // Two replacements of a file that does not exist yet: the second to commit would write over the first.
  const std::string fresh = path("fresh.lwo");
  lwo::FileReplacement early(fresh), late(fresh);
  early.commit(Bytes{4});
  EXPECT_THROW(late.commit(Bytes{5}), lwo::IoError);
  EXPECT_EQ(lwo::readFileBytes(fresh), Bytes{4});
  EXPECT_EQ(entries(), (std::vector<std::string>{"fresh.lwo", "object.lwo"}));
}

// Replacing one name of a file with several would leave the others with the old bytes: refused unless asked for.
TEST_F(FileReplacement, ReplacesAFileWithOtherNamesOnlyWhenAskedToSplitThem) {
  struct Case {
    const char* description;
    int names;
    bool splitLinks;
  };
  const Case cases[] = {
      {"two names", 2, false}, {"three names", 3, false}, {"two names, split", 2, true}, {"three names, split", 3, true},
      {"one name", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string target = put("object.lwo", Bytes{1, 2, 3});
    std::vector<std::string> others;
    for (int i = 1; i < c.names; ++i) {
      others.push_back(path("other-" + std::to_string(i) + ".lwo"));
      fs::create_hard_link(fromUtf8(target), fromUtf8(others.back()));
    }
    const bool refused = c.names > 1 && !c.splitLinks;
    std::string error, notice;
    try {
      lwo::FileReplacement replacement(target, {.splitLinks = c.splitLinks});
      EXPECT_EQ(replacement.linkCount(), std::uint64_t(c.names));
      replacement.commit(Bytes{9});
      notice = replacement.splitNotice();
    } catch (const lwo::IoError& failure) {
      error = failure.what();
    }
    if (refused) {
      EXPECT_NE(error.find(target + ": has " + std::to_string(c.names) + " names (hard links)"), std::string::npos)
          << error;
      EXPECT_NE(error.find("--split-links"), std::string::npos) << error;
      EXPECT_EQ(lwo::readFileBytes(target), (Bytes{1, 2, 3}));
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(lwo::readFileBytes(target), Bytes{9});
    }
    for (const std::string& other : others) {
      EXPECT_EQ(lwo::readFileBytes(other), (Bytes{1, 2, 3})) << other;
      EXPECT_EQ(lwo::sameFile(target, other), refused) << other;
    }
    if (c.names > 1 && !refused) {
      EXPECT_NE(notice.find(target + " had " + std::to_string(c.names) + " names (hard links)"), std::string::npos)
          << notice;
      EXPECT_NE(notice.find(c.names == 2 ? "the other name keeps the old" : "the other 2 names keep the old"),
                std::string::npos)
          << notice;
    } else {
      EXPECT_EQ(notice, "");
    }
    for (const std::string& other : others) fs::remove(fromUtf8(other));
    EXPECT_EQ(entries(), std::vector<std::string>{"object.lwo"});
  }
  lwo::FileReplacement fresh(path("new.lwo"));
  EXPECT_EQ(fresh.linkCount(), 0u);

  // A name given to the target while the run works on it is a change like any other.
  const std::string target = put("object.lwo", Bytes{1, 2, 3});
  lwo::FileReplacement replacement(target);
  fs::create_hard_link(fromUtf8(target), fromUtf8(path("late.lwo")));
  try {
    replacement.commit(Bytes{9});
    ADD_FAILURE() << "replaced a file given a second name meanwhile";
  } catch (const lwo::IoError& failure) {
    EXPECT_NE(std::string(failure.what()).find("nothing was written"), std::string::npos) << failure.what();
  }
  EXPECT_EQ(lwo::readFileBytes(path("late.lwo")), (Bytes{1, 2, 3}));
  EXPECT_TRUE(lwo::sameFile(target, path("late.lwo")));
}

TEST_F(FileReplacement, WritesTargetsWithTheLongestNamesAFolderTakes) {
  std::string accented;  // 255 bytes of UTF-8, 130 characters
  for (int i = 0; i < 125; ++i) accented += "\xc3\xa9";
  accented += "x.lwo";
  for (const std::string& name : {std::string(250, 'a'), std::string(251, 'b') + ".lwo", accented}) {
    SCOPED_TRACE(name);
    lwo::replaceFile(path(name), Bytes{1, 2});
    lwo::replaceFile(path(name), Bytes{3});
    EXPECT_EQ(lwo::readFileBytes(path(name)), Bytes{3});
    fs::remove(fromUtf8(path(name)));
  }
  EXPECT_TRUE(entries().empty());
}

TEST_F(FileReplacement, RefusesAFolderADeviceOrAMissingFolderBeforeAnyWork) {
  fs::create_directories(fromUtf8(path("sub")));
  std::vector<std::string> targets = {path("sub"), path("sub") + "/", path("missing/object.lwo"), std::string()};
#ifdef _WIN32
  targets.insert(targets.end(), {"NUL", "CON", "\\\\.\\NUL"});
#endif
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_THROW(lwo::FileReplacement{target}, lwo::IoError);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(fromUtf8(path("sub"))));
}

#ifdef _WIN32
// A read-only file stays as it is: refused when prepared, before the work, not when committed.
TEST_F(FileReplacement, RefusesAReadOnlyFileBeforeAnyWork) {
  const std::string target = put("kept.lwo", Bytes{1, 2});
  fs::permissions(fromUtf8(target), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    lwo::FileReplacement{target};
    ADD_FAILURE() << "a read-only target was prepared";
  } catch (const lwo::IoError& error) {
    EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.lwo"});
  EXPECT_EQ(lwo::readFileBytes(target), (Bytes{1, 2}));
  fs::permissions(fromUtf8(target), fs::perms::owner_write, fs::perm_options::add);
}
#endif

// Temporaries of ended runs go with the next preparation in their folder; a live run's stay.
TEST_F(FileReplacement, RemovesTheTemporariesOfEndedRuns) {
  const std::string live = ".brackwen-" + std::to_string(thisProcess()) + "-abc123.tmp";
  struct Case {
    std::string name;
    std::chrono::hours age;
    bool removed;
  };
  const Case cases[] = {
      {".brackwen-999999999-abc123.tmp", std::chrono::hours(0), true},  // no such process on either system
      {live, std::chrono::hours(0), false},
      {live, std::chrono::hours(48), true},  // its number taken over by a live process
      {".brackwen-notes.tmp", std::chrono::hours(48), false},
      {"object.lwo.tmp", std::chrono::hours(48), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.name, Bytes(1000, 0));
    fs::last_write_time(fromUtf8(path(c.name)), fs::file_time_type::clock::now() - c.age);
    lwo::FileReplacement replacement(path("object.lwo"), {.unnamedTemporary = false});
    EXPECT_EQ(fs::exists(fromUtf8(path(c.name))), !c.removed);
    ASSERT_EQ(replacement.notices().size(), c.removed ? 1u : 0u);
    if (c.removed) {
      EXPECT_NE(replacement.notices()[0].find(c.name), std::string::npos) << replacement.notices()[0];
    }
    std::error_code ignored;
    fs::remove(fromUtf8(path(c.name)), ignored);
  }
  // The named temporary of a replacement still prepared is a live run's.
  lwo::FileReplacement running(path("object.lwo"), {.unnamedTemporary = false});
  lwo::FileReplacement other(path("other.lwo"), {.unnamedTemporary = false});
  EXPECT_TRUE(other.notices().empty());
  running.commit(Bytes{1});
  EXPECT_EQ(lwo::readFileBytes(path("object.lwo")), Bytes{1});
}

TEST_F(FileReplacement, ReadsAFileAtItsSizeUpToTheLimit) {
  const std::string file = put("object.lwo", Bytes(100, 7));
  EXPECT_EQ(lwo::readFileBytes(file, 100), Bytes(100, 7));
  try {
    lwo::readFileBytes(file, 99);
    FAIL() << "read a file over the limit";
  } catch (const lwo::IoError& error) {
    EXPECT_NE(std::string(error.what()).find("is 100 bytes, more than the 99 bytes"), std::string::npos) << error.what();
  }
  EXPECT_EQ(lwo::readFileBytes(put("empty.lwo", {}), 0), Bytes{});
}

}  // namespace
