#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <type_traits>
#include <utility>
#include <vector>
#endif

namespace {

#if defined(_WIN32)
// The export directory of the file as the Windows loader maps it.
struct ExportDirectory {
  std::string moduleName;
  std::string names;  // one a line, as nm lists them
};

ExportDirectory exportDirectory(const std::string& file) {
  std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> module(LoadLibraryA(file.c_str()), FreeLibrary);
  if (!module) return {};
  const auto* base = reinterpret_cast<const unsigned char*>(module.get());
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.VirtualAddress == 0) return {};
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  ExportDirectory directory{reinterpret_cast<const char*>(base + exports->Name), {}};
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    directory.names += reinterpret_cast<const char*>(base + names[i]);
    directory.names += '\n';
  }
  if (exports->NumberOfFunctions != exports->NumberOfNames) directory.names += "(exports by ordinal only)\n";
  return directory;
}

std::string definedDynamicSymbols(const std::string& file) { return exportDirectory(file).names; }
#else
std::string definedDynamicSymbols(const std::string& file) {
  std::string command = "nm -D --defined-only --format=just-symbols '" + file + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}
#endif

TEST(ModuleFile, ExportsOnlyTheDescriptor) {
  for (const char* file : {BRACKWEN_MODULE_FILE, BRACKWEN_COUNTED_MODULE_FILE, BRACKWEN_TOOLS_MODULE_FILE,
                           BRACKWEN_COUNTED_TOOLS_MODULE_FILE}) {
    EXPECT_EQ(definedDynamicSymbols(file), "_mod_descrip\n") << file;
  }
}

#if defined(_WIN32)
TEST(ModuleFile, ExportDirectoryNamesTheModule) {
  for (const char* file : {BRACKWEN_MODULE_FILE, BRACKWEN_COUNTED_MODULE_FILE}) {
    EXPECT_EQ(exportDirectory(file).moduleName, "Brackwen.p") << file;
  }
  for (const char* file : {BRACKWEN_TOOLS_MODULE_FILE, BRACKWEN_COUNTED_TOOLS_MODULE_FILE}) {
    EXPECT_EQ(exportDirectory(file).moduleName, "BrackwenTools.p") << file;
  }
}

class ModuleVersion : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ModuleVersion, CarriesTheVersionResource) {
  const auto& [file, originalName] = GetParam();
  DWORD size = GetFileVersionInfoSizeA(file, nullptr);
  ASSERT_NE(size, 0u) << "no version resource in " << file;
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(file, 0, size, data.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010000u);  // .1.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  const struct {
    const char* key;
    const char* text;
  } strings[] = {
      {"FileVersion", "0.1.1.0"},
      {"ProductVersion", "1.0.0.0"},
      {"FileDescription", "Lightwave3D Plugin"},
      {"OriginalFilename", originalName},
  };
  for (const auto& expected : strings) {
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + expected.key;
    value = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), path.c_str(), &value, &length)) << expected.key;
    EXPECT_STREQ(static_cast<const char*>(value), expected.text) << expected.key;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ModuleVersion,
                         testing::Values(std::pair<const char*, const char*>{BRACKWEN_MODULE_FILE, "Brackwen.dll"},
                                         std::pair<const char*, const char*>{BRACKWEN_TOOLS_MODULE_FILE,
                                                                             "BrackwenTools.dll"}));
#endif

}  // namespace
