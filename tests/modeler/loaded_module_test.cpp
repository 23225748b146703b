// Opening module files as the Modeler does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "modeler/modeler.h"

namespace modeler {
namespace {

std::string openError(const std::string& path) {
  try {
    LoadedModule::open(path);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(LoadedModule, FindsTheShippedServersAndStartsTheModule) {
  LoadedModule module = LoadedModule::open(BRACKWEN_MODULE_FILE);
  for (const char* server : {"Brackwen", "NormalizeWghtMap", "SetWgtByDist"})
    EXPECT_NE(module.find("CommandSequence", server), nullptr) << server;
  EXPECT_EQ(module.find("CommandSequence", "Missing"), nullptr);
  EXPECT_EQ(module.find("MeshEditTool", "Brackwen"), nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(module.startupValue()), 4u);
}

TEST(LoadedModule, ErrorsNameTheFile) {
  struct Case {
    std::string path;
    const char* what;
  };
  const Case cases[] = {
      {"/nonexistent/Brackwen.p", "cannot load"},
      {BRACKWEN_SOURCE_DIR "/README.md", "cannot load"},
      {BRACKWEN_WRONG_SYNC_MODULE_FILE, "synchronisation word 0x94191204"},
  };
  for (const Case& c : cases) {
    std::string error = openError(c.path);
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The first bytes of a module file of each system: a 64-bit PE file's DOS stub pointing at its
// "PE" signature and machine, an x86-64 ELF shared object's identification.
std::string madeUpWindowsModule() {
  std::string bytes(0x40, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;  // the PE header's offset
  bytes += std::string_view("PE\0\0\x64\x86", 6);
  bytes.resize(512, '\0');
  return bytes;
}

std::string madeUpLinuxModule() {
  std::string bytes("\x7f" "ELF\x02\x01\x01", 7);
  bytes.resize(16, '\0');
  bytes += std::string_view("\x03\0\x3e\0", 4);  // a shared object for x86-64
  bytes.resize(512, '\0');
  return bytes;
}

// The loader's own message ("invalid ELF header", "Windows error 193") does not say that the file
// is a good module for the other system; the Modeler does, by the file's first bytes.
TEST(LoadedModule, AModuleOfTheOtherSystemIsNamedAsSuch) {
#ifdef _WIN32
  const std::string thisSystem = "Windows", otherSystem = "Linux";
  const std::string otherModule = madeUpLinuxModule(), ownButBroken = madeUpWindowsModule();
#else
  const std::string thisSystem = "Linux", otherSystem = "Windows";
  const std::string otherModule = madeUpWindowsModule(), ownButBroken = madeUpLinuxModule();
#endif
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / std::filesystem::path(u8"brackwen-loader-\u30e2\u30c7\u30eb-M\u00fcller");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    std::string bytes;
    bool namedAsOtherSystem;
  };
  const Case cases[] = {
      {"Brackwen.p", otherModule, true},
      {"Other name.p", otherModule, true},
      {"Own.p", ownButBroken, false},
      {"DosProgram.p", "MZ" + std::string(510, '\0'), false},  // a PE header's offset of 0: no "PE" there
      {"Short.p", "MZ", false},
      {"Empty.p", "", false},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = folder / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    const std::string error = openError(utf8(file));
    const std::string named = std::string(c.name) + " is a " + otherSystem + " module; this brackwen runs on " +
                              thisSystem + " and needs the " + thisSystem + " build";
    if (c.namedAsOtherSystem) {
      EXPECT_EQ(error, "cannot load the module file " + utf8(file) + ": " + named);
    } else {
      EXPECT_NE(error.find("cannot load the module file " + utf8(file) + ": "), std::string::npos) << error;
      EXPECT_EQ(error.find(" module; this brackwen runs on "), std::string::npos) << error;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(LoadedModule, RunningAnAbsentServerNamesIt) {
  LoadedModule module = LoadedModule::open(BRACKWEN_MODULE_FILE);
  Modeler modeler;
  EXPECT_THROW(modeler.run(module, "Missing"), std::invalid_argument);
}

TEST(LoadedModule, AMalformedObjectIsRefusedBeforeTheActivation) {
  LoadedModule module = LoadedModule::open(BRACKWEN_MODULE_FILE);
  mesh::Object object;
  object.points.push_back({});  // in layer index 0 of no layers
  Modeler modeler(std::move(object));
  EXPECT_THROW(modeler.run(module, "SetWgtByDist"), std::invalid_argument);
}

// The commands read maps of these types into buffers of their usual size, so
// a file that gives one another dimension must not reach them.
TEST(LoadedModule, MapsOfTheCommandsTypesMustHaveTheirUsualDimension) {
  LoadedModule module = LoadedModule::open(BRACKWEN_MODULE_FILE);
  const std::pair<mesh::TypeCode, int> unusual[] = {{mesh::typeCode("WGHT"), 3}, {mesh::typeCode("MNVW"), 2},
                                              {mesh::typeCode("PICK"), 1}, {mesh::typeCode("TXUV"), 3},
                                              {mesh::typeCode("MORF"), 4}, {mesh::typeCode("SPOT"), 1}};
  for (const auto& [type, dimension] : unusual) {
    mesh::Object object;
    object.layers.push_back({});
    object.addMap(type, "Odd", dimension);
    Modeler modeler(std::move(object));
    EXPECT_THROW(modeler.run(module, "SetWgtByDist"), std::invalid_argument) << mesh::typeText(type);
    EXPECT_TRUE(modeler.journal().calls.empty()) << mesh::typeText(type);
  }
  mesh::Object usual;
  usual.layers.push_back({});
  usual.addMap(mesh::typeCode("RGBA"), "Paint", 4);
  usual.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  Modeler modeler(std::move(usual));
  EXPECT_NO_THROW(modeler.run(module, "SetWgtByDist"));
}

}  // namespace
}  // namespace modeler
