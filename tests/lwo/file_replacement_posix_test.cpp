// Replacement and reads where POSIX files differ from Windows ones: symlinks,
// devices, pipes, owners and modes, and processes that are killed.
#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "lwo/errors.h"
#include "lwo/file_io.h"
#include "lwo/reader.h"
#include "tests/lwo/object_builder.h"
#include "tests/lwo/scratch_folder.h"

namespace {

using lwotest::Bytes;
using lwotest::ScratchFolder;
namespace fs = std::filesystem;

mode_t kindOf(const std::string& path) {
  struct stat s {};
  return ::lstat(path.c_str(), &s) == 0 ? (s.st_mode & S_IFMT) : 0;
}

std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const lwo::Error& error) {
    return error.what();
  }
  return "";
}

TEST(PosixFileReplacement, WritesTheFileASymlinkNamesAndKeepsTheLink) {
  struct Case {
    const char* description;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it names
    std::string file;                                        // the file written
  };
  const Case cases[] = {
      {"a link beside it", {{"scene.lwo", "assets/arm.lwo"}}, "assets/arm.lwo"},
      {"a link to a link", {{"scene.lwo", "step.lwo"}, {"step.lwo", "assets/arm.lwo"}}, "assets/arm.lwo"},
      {"a link into a folder that holds a link back", {{"scene.lwo", "assets/back.lwo"}, {"assets/back.lwo", "../arm.lwo"}}, "arm.lwo"},
      {"a link to a file not there yet", {{"scene.lwo", "assets/new.lwo"}}, "assets/new.lwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ScratchFolder folder;
    fs::create_directories(folder.file("assets"));
    folder.put("assets/arm.lwo", Bytes{1});
    folder.put("arm.lwo", Bytes{1});
    for (const auto& [name, named] : c.links) fs::create_symlink(named, folder.file(name));
    const std::set<std::string> before = folder.names();

    lwo::FileReplacement replacement(folder.file("scene.lwo"));
    EXPECT_EQ(fs::weakly_canonical(replacement.target()), fs::weakly_canonical(folder.file(c.file)));
    replacement.commit(Bytes{2, 2});

    EXPECT_EQ(folder.get(c.file), (Bytes{2, 2}));
    for (const auto& [name, named] : c.links) EXPECT_EQ(fs::read_symlink(folder.file(name)), named) << name;
    EXPECT_EQ(folder.names(), before);
    const std::set<std::string> assets = {"arm.lwo", "back.lwo", "new.lwo"};
    for (const auto& entry : fs::directory_iterator(folder.file("assets")))
      EXPECT_TRUE(assets.contains(entry.path().filename().string())) << entry.path();
  }
}

// An open descriptor's link (/dev/fd/N, /dev/stdin) names no path the way a symlink does.
struct OpenDescriptors {
  int pipe[2] = {-1, -1}, sockets[2] = {-1, -1}, gone = -1;
  explicit OpenDescriptors(const ScratchFolder& folder) {
    EXPECT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    gone = ::open(folder.put("gone.lwo", Bytes{1}).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(gone, 0);
    fs::remove(folder.file("gone.lwo"));
  }
  ~OpenDescriptors() {
    for (int fd : {pipe[0], pipe[1], sockets[0], sockets[1], gone}) ::close(fd);
  }
  static std::string path(int fd) { return "/dev/fd/" + std::to_string(fd); }
};

TEST(PosixFileReplacement, RefusesWhatIsNotARegularFileAndLeavesIt) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0644), 0);
  fs::create_directories(folder.file("folder"));
  fs::create_symlink("pipe", folder.file("link-to-pipe"));
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = folder.file("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const OpenDescriptors descriptors(folder);
  fs::create_symlink(OpenDescriptors::path(descriptors.pipe[0]), folder.file("stdin"));  // as /dev/stdin is
  std::vector<std::pair<std::string, std::string>> cases = {
      {folder.file("pipe"), "a pipe"},     {folder.file("link-to-pipe"), "a pipe"},
      {folder.file("socket"), "a socket"}, {folder.file("folder"), "a folder"},
      {"/dev/null", "a character device"},  // never committed, so safe even where this fails
      {OpenDescriptors::path(descriptors.pipe[1]), "a pipe (FIFO); only a regular file is replaced"},
      {folder.file("stdin"), "a symlink to " + OpenDescriptors::path(descriptors.pipe[0]) + ", which is a pipe (FIFO)"},
      {OpenDescriptors::path(descriptors.sockets[0]), "a socket; only a regular file is replaced"},
      {OpenDescriptors::path(descriptors.gone), "a link to an open file that no path names (" + folder.file("gone.lwo")},
  };
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod(folder.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    cases.emplace_back(folder.file("null"), "a character device");
    ASSERT_EQ(::mknod(folder.file("loop").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);  // refused before it is opened
    cases.emplace_back(folder.file("loop"), "a block device; only a regular file is replaced");
  }
  for (const auto& [target, kind] : cases) {
    SCOPED_TRACE(target);
    const mode_t before = kindOf(target);
    const std::set<std::string> names = folder.names();
    std::string error = errorOf([&] { lwo::FileReplacement{target}; });
    EXPECT_NE(error.find("is " + kind), std::string::npos) << error;
    EXPECT_EQ(kindOf(target), before);
    EXPECT_EQ(folder.names(), names);
  }
  ::close(listening);
}

// Another user plants a link in /tmp to a file of root's: a link in a sticky folder that anyone may
// write to is followed only when it belongs to the user running or to the folder's owner, at every step
// of a chain, whether the file it names is there or not.
TEST(PosixFileReplacement, FollowsALinkInAStickyFolderAllMayWriteOnlyWhenItsOwnerIsTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a link to another user";
  const uid_t self = ::geteuid(), stranger = 65534, folderOwner = 65533;
  struct Link {
    std::string name, names;
    uid_t owner;
  };
  struct Case {
    const char* description;
    mode_t sharedMode;
    uid_t sharedOwner;
    std::vector<Link> links;  // the first is the path given
    std::string file;         // where the links lead
    std::string refusedAt;    // the link refused; "": followed
  };
  const std::string secret = "private/secret.lwo", missing = "private/new.lwo";
  const Case cases[] = {
      {"a stranger's link", 01777, self, {{"shared/scene.lwo", secret, stranger}}, secret, "shared/scene.lwo"},
      {"a stranger's link to a missing file", 01777, self, {{"shared/scene.lwo", missing, stranger}}, missing,
       "shared/scene.lwo"},
      {"a link in a plain folder to a stranger's in the sticky one",
       01777,
       self,
       {{"scene.lwo", "shared/step.lwo", stranger}, {"shared/step.lwo", secret, stranger}},
       secret,
       "shared/step.lwo"},
      {"the running user's link", 01777, folderOwner, {{"shared/scene.lwo", secret, self}}, secret, ""},
      {"the folder owner's link", 01777, folderOwner, {{"shared/scene.lwo", missing, folderOwner}}, missing, ""},
      {"a stranger's link in a folder all may write, not sticky", 0777, self, {{"shared/scene.lwo", secret, stranger}},
       secret, ""},
      {"a stranger's link in a sticky folder only its owner writes", 01755, self,
       {{"shared/scene.lwo", secret, stranger}}, secret, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ScratchFolder folder;
    fs::create_directories(folder.file("private"));
    fs::create_directories(folder.file("shared"));
    ASSERT_EQ(::chmod(folder.file("private").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.put(secret, Bytes{1, 2, 3}).c_str(), 0600), 0);
    ASSERT_EQ(::chown(folder.file("shared").c_str(), c.sharedOwner, c.sharedOwner), 0);
    ASSERT_EQ(::chmod(folder.file("shared").c_str(), c.sharedMode), 0);
    for (const Link& link : c.links) {
      fs::create_symlink(folder.file(link.names), folder.file(link.name));
      ASSERT_EQ(::lchown(folder.file(link.name).c_str(), link.owner, link.owner), 0);
    }
    auto contents = [&] {
      std::set<std::string> all;
      for (const auto& entry : fs::recursive_directory_iterator(folder.file(".")))
        all.insert(entry.path().string() + " " + std::to_string(kindOf(entry.path().string())));
      return all;
    };
    const std::set<std::string> before = contents();

    const std::string given = folder.file(c.links[0].name);
    if (c.refusedAt.empty()) {
      lwo::FileReplacement replacement(given);
      replacement.commit(Bytes{9});
      EXPECT_EQ(folder.get(c.file), Bytes{9});
      EXPECT_EQ(fs::read_symlink(given), folder.file(c.links[0].names));
      continue;
    }
    const std::string error = errorOf([&] { lwo::FileReplacement(given).commit(Bytes{9}); });
    EXPECT_NE(error.find(given + ": "), std::string::npos) << error;
    const std::string which = c.refusedAt == c.links[0].name
                                  ? "is a symlink owned by "
                                  : "leads through the symlink " + folder.file(c.refusedAt) + ", which is owned by ";
    for (const std::string& part : {which, std::string("uid 65534) in ") + folder.file("shared") + ", a sticky folder"})
      EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(folder.get(secret), (Bytes{1, 2, 3}));
    struct stat s {};
    ASSERT_EQ(::stat(folder.file(secret).c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0600u);
    for (const Link& link : c.links) {
      ASSERT_EQ(::lstat(folder.file(link.name).c_str(), &s), 0);
      EXPECT_EQ(s.st_uid, link.owner) << link.name;
      EXPECT_EQ(fs::read_symlink(folder.file(link.name)), folder.file(link.names));
    }
  }
}

// The same rule for a link that is a folder on the way (to another folder, to "..") and for reading:
// another user's link in a sticky folder all may write leads nowhere, whatever the path does after it.
TEST(PosixFileReplacement, HoldsEveryLinkOnThePathToTheRuleReadingAndWriting) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a link to another user";
  const uid_t self = ::geteuid(), stranger = 65534;
  struct Case {
    const char* description;
    std::string link, names;  // in the scratch folder; names: relative to the link's folder, or absolute
    uid_t owner;
    std::string given;  // the path read and written, through the link
    bool refused;
  };
  ScratchFolder folder;
  const std::string secret = folder.file("private/secret.lwo");
  const Case cases[] = {
      {"a stranger's link to a folder", "shared/dir", folder.file("private"), stranger, "shared/dir/secret.lwo", true},
      {"a stranger's link to the folder above", "shared/up", "..", stranger, "shared/up/private/secret.lwo", true},
      {"a plain link through a stranger's", "plain", "shared/dir", self, "plain/secret.lwo", true},
      {"the running user's link to a folder", "shared/own", folder.file("private"), self, "shared/own/secret.lwo", false},
  };
  fs::create_directories(folder.file("private"));
  fs::create_directories(folder.file("shared"));
  ASSERT_EQ(::chmod(folder.file("shared").c_str(), 01777), 0);
  for (const Case& c : cases) {
    fs::create_symlink(c.names, folder.file(c.link));
    ASSERT_EQ(::lchown(folder.file(c.link).c_str(), c.owner, c.owner), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    folder.put("private/secret.lwo", Bytes{1, 2, 3});
    const std::string given = folder.file(c.given);
    const std::string refusedLink = c.link == "plain" ? folder.file("shared/dir") : folder.file(c.link);
    const std::string read = errorOf([&] { EXPECT_EQ(lwo::readFileBytes(given), (Bytes{1, 2, 3})); });
    const std::string loaded = errorOf([&] { lwo::refusePlantedLinks(given); });
    const std::string written = errorOf([&] { lwo::FileReplacement(given).commit(Bytes{9}); });
    if (!c.refused) {
      EXPECT_EQ(read + loaded + written, "");
      EXPECT_EQ(folder.get("private/secret.lwo"), Bytes{9});
      continue;
    }
    for (const auto& [error, outcome] : {std::pair{read, "nothing was read"}, std::pair{loaded, "nothing was loaded"},
                                        std::pair{written, "nothing was written"}}) {
      EXPECT_TRUE(error.starts_with(given + ": leads through the symlink " + refusedLink + ", which is owned by "))
          << error;
      EXPECT_NE(error.find("uid 65534)"), std::string::npos) << error;
      EXPECT_NE(error.find(std::string("; ") + outcome), std::string::npos) << error;
    }
    EXPECT_EQ(folder.get("private/secret.lwo"), (Bytes{1, 2, 3}));
  }
}

TEST(PosixFileReplacement, KeepsTheModeOfTheFileItReplaces) {
  ScratchFolder folder;
  for (mode_t mode : {0600, 0640, 0755, 0444, 0604, 02750}) {
    SCOPED_TRACE(mode);
    const std::string path = folder.put("object.lwo", Bytes{0});
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    lwo::replaceFile(path, Bytes{1});
    struct stat s {};
    ASSERT_EQ(::stat(path.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, mode);
  }
  const mode_t old = ::umask(027);
  lwo::replaceFile(folder.file("new.lwo"), Bytes{1});
  ::umask(old);
  struct stat s {};
  ASSERT_EQ(::stat(folder.file("new.lwo").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u) << "a new file gets what the umask leaves";
}

TEST(PosixFileReplacement, AsRootKeepsTheOwnerOfAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ScratchFolder folder;
  const std::string path = folder.put("theirs.lwo", Bytes{0});
  ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(path.c_str(), 04751), 0);  // set after the owner, which clears it
  lwo::replaceFile(path, Bytes{1});
  struct stat s {};
  ASSERT_EQ(::stat(path.c_str(), &s), 0);
  EXPECT_EQ(s.st_uid, 12345u);
  EXPECT_EQ(s.st_gid, 23456u);
  EXPECT_EQ(s.st_mode & 07777, 04751u);
  EXPECT_EQ(folder.get("theirs.lwo"), Bytes{1});
}

TEST(PosixFileReplacement, RefusesAFolderThatTakesNoNewFileAtOnce) {
  ScratchFolder folder;
  std::vector<std::string> targets = {"/proc/brackwen-object.lwo"};  // no one writes there, not even root
  if (::geteuid() != 0) {
    fs::create_directories(folder.file("locked"));
    fs::permissions(folder.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    targets.push_back(folder.file("locked/object.lwo"));
  }
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    std::string error = errorOf([&] { lwo::FileReplacement{target}; });
    EXPECT_NE(error.find("cannot write a new file in the folder " + fs::path(target).parent_path().string()),
              std::string::npos)
        << error;
  }
  if (fs::exists(folder.file("locked"))) fs::permissions(folder.file("locked"), fs::perms::owner_all);
}

// A child prepares, writes half of the bytes and is killed: what it leaves in the folder.
TEST(PosixFileReplacement, AKilledRunLeavesNoTemporaryOrTheNextRunRemovesIt) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
    ScratchFolder folder;
    const std::string target = folder.put("object.lwo", Bytes{1, 2, 3});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        lwo::FileReplacement replacement(target, {.unnamedTemporary = unnamed});
        replacement.append(Bytes(1 << 20, 9));
        (void)!::write(ready[1], "x", 1);
        for (;;) ::pause();
      } catch (...) {
        ::_exit(1);
      }
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child could not prepare";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(folder.get("object.lwo"), (Bytes{1, 2, 3}));
    EXPECT_EQ(folder.names().size(), unnamed ? 1u : 2u);
    lwo::FileReplacement next(target);
    EXPECT_EQ(next.notices().size(), unnamed ? 0u : 1u);
    EXPECT_EQ(folder.names(), std::set<std::string>{"object.lwo"});
  }
}

// The write end of a pipe in a thread of its own: the bytes, then, when
// endless, zeros until the reader closes its end. read gets the read end's path.
template <typename Read>
void withPipe(const Bytes& bytes, bool endless, Read read) {
  ::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::thread writer([&bytes, endless, writeEnd = ends[1]] {
    const Bytes zeros(std::size_t(1) << 16);
    bool first = true;
    for (;;) {
      const Bytes& block = first ? bytes : zeros;
      first = false;
      for (std::size_t done = 0; done < block.size();) {
        ssize_t wrote = ::write(writeEnd, block.data() + done, block.size() - done);
        if (wrote <= 0) return ::close(writeEnd), void();
        done += std::size_t(wrote);
      }
      if (!endless) return ::close(writeEnd), void();
    }
  });
  struct Joined {
    std::thread& thread;
    int readEnd;
    ~Joined() {
      ::close(readEnd);  // a writer still blocked gets EPIPE, not a hang
      thread.join();
    }
  } joined{writer, ends[0]};
  read("/dev/fd/" + std::to_string(ends[0]));
}

// A pipe that gives count bytes, read through its /dev/fd name as a user's shell would pass it.
Bytes readPipe(std::size_t count, std::uint64_t limit) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = std::uint8_t(i * 7);
  Bytes read;
  withPipe(bytes, false, [&](const std::string& path) { read = lwo::readFileBytes(path, limit); });
  return read;
}

TEST(PosixReadFileBytes, ReadsAStreamToItsEndAndRefusesOneOverTheLimit) {
  const std::size_t limit = 3 << 20;  // over a few of the reader's blocks
  Bytes whole = readPipe(limit, limit);
  ASSERT_EQ(whole.size(), limit);
  for (std::size_t i : {std::size_t(0), std::size_t(1) << 20, limit - 1}) EXPECT_EQ(whole[i], std::uint8_t(i * 7)) << i;
  EXPECT_EQ(readPipe(0, limit), Bytes{});

  for (const std::string& stream : {std::string("a pipe"), std::string("/dev/zero")}) {
    SCOPED_TRACE(stream);
    std::string error =
        errorOf([&] { stream == "a pipe" ? readPipe(limit + 1, limit) : lwo::readFileBytes("/dev/zero", limit); });
    EXPECT_NE(error.find("is not a regular file and gives more than the 3 MiB"), std::string::npos) << error;
  }
  EXPECT_NE(errorOf([] { lwo::readFileBytes("/tmp"); }).find("is a folder"), std::string::npos);
}

// A stream is judged by its FORM header before more of it is read: one that
// is no object, or whose FORM is longer than a file may be, is refused on its
// first bytes, however much follows; one whose header promises more than it
// gives is truncated.
TEST(PosixReadObject, JudgesAStreamByItsHeaderBeforeReadingOn) {
  using lwotest::FileBuilder;
  FileBuilder object;
  object.chunk("LAYR", lwotest::layr(0, 0, 0, 0, 0, "Piped", std::nullopt));
  object.chunk("PNTS", lwotest::pnts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  const Bytes whole = object.bytes();
  auto withFormLength = [&](std::uint32_t length) {
    Bytes header(whole.begin(), whole.end());
    for (int i = 0; i < 4; ++i) header[4 + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
    return header;
  };
  struct Case {
    const char* stream;
    Bytes bytes;
    bool endless;
    const char* error;  // "": reads
  };
  const Case cases[] = {
      {"an object", whole, false, ""},
      {"no object, endless", Bytes{'M', 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, "not an LWO2 or LWO3 object: not an IFF FORM"},
      {"a FORM of 4 GiB, endless", withFormLength(0xfffffff0u), true,
       "is not a regular file, and its FORM header gives it 4294967288 bytes, more than the 1 GiB"},
      {"a FORM just over 1 GiB, endless", withFormLength((1u << 30) - 7), true, "more than the 1 GiB"},
      {"a FORM of 1 MB that ends far sooner", withFormLength(1000000), false,
       "the file is truncated: its FORM length 1000000 needs 1000008 bytes, the file has"},
      {"a FORM header cut short", Bytes(whole.begin(), whole.begin() + 10), false, "file ends inside the FORM header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    withPipe(c.bytes, c.endless, [&](const std::string& path) {
      const std::string error = errorOf([&] { lwo::readObject(path); });
      if (*c.error == '\0') {
        EXPECT_EQ(error, "");
      } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.find("gives more than"), std::string::npos) << "read on to the limit: " << error;
      }
    });
  }
  const std::string zeros = errorOf([] { lwo::readObject("/dev/zero"); });
  EXPECT_NE(zeros.find("/dev/zero: not an LWO2 or LWO3 object: not an IFF FORM (byte 0)"), std::string::npos) << zeros;
}

}  // namespace

#endif  // _WIN32
