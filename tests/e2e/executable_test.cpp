// The shipped tollvane.exe as a file: a GUI-subsystem program that needs nothing but Windows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

class ShippedExecutableTest : public E2ETest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built(paths.launcher()));
  }
  std::filesystem::path checkTool() const { return paths.windowsBuild / "tollvane-check.exe"; }
  std::string headers(const std::filesystem::path& program = {}) {
    ProcessOptions objdump;
    objdump.argv = {"x86_64-w64-mingw32-objdump", "-p", (program.empty() ? paths.launcher() : program).string()};
    std::optional<std::string> output = captureOutput(objdump, 60s, testFolder() / "objdump.txt");
    if (!output) ADD_FAILURE() << "x86_64-w64-mingw32-objdump failed";
    return output.value_or("");
  }
};

// The DLLs a program imports, in lower case.
std::vector<std::string> importedLibraries(const std::string& text) {
  std::regex dllName(R"(DLL Name: (\S+))");
  std::vector<std::string> imported;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), dllName); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    imported.push_back(name);
  }
  return imported;
}

void expectOnlySystemImports(const std::string& text) {
  std::vector<std::string> imported = importedLibraries(text);
  ASSERT_FALSE(imported.empty());
  for (const std::string& name : imported) {
    bool system = name == "kernel32.dll" || name == "user32.dll" || name == "ntdll.dll" || name == "msvcrt.dll" ||
                  name == "ucrtbase.dll" || name.starts_with("api-ms-win-crt-");
    EXPECT_TRUE(system) << name << " would have to ship beside the program";
  }
}

// Only KERNEL32, NTDLL and the C runtime: USER32 is loaded when a failure box is due, since
// loading it at every start is most of the launcher's start-up time under Wine.
TEST_F(ShippedExecutableTest, ImportsOnlyKernelNtdllAndTheCRuntime) {
  std::vector<std::string> imported = importedLibraries(headers());
  ASSERT_FALSE(imported.empty());
  for (const std::string& name : imported) {
    bool allowed = name == "kernel32.dll" || name == "ntdll.dll" || name == "msvcrt.dll";
    EXPECT_TRUE(allowed) << name << " is imported";
  }
}

// tollvane-check.exe ships the same way: one file, a console program.
TEST_F(ShippedExecutableTest, CheckToolImportsOnlySystemLibrariesAndIsAConsoleProgram) {
  ASSERT_TRUE(std::filesystem::exists(checkTool()));
  std::string text = headers(checkTool());
  expectOnlySystemImports(text);
  EXPECT_NE(text.find("Subsystem\t\t00000003\t(Windows CUI)"), std::string::npos);
}

TEST_F(ShippedExecutableTest, IsAWindowsGuiProgram) {
  std::string text = headers();
  EXPECT_NE(text.find("Subsystem\t\t00000002\t(Windows GUI)"), std::string::npos);
}

// What the loader reads from a PE file to place and protect it.
struct PeSecurity {
  std::uint16_t fileCharacteristics = 0;
  std::uint16_t dllCharacteristics = 0;
  std::uint32_t relocationsSize = 0;  // the base relocation directory
  std::vector<std::pair<std::string, std::uint32_t>> sections;  // name, characteristics
};

std::optional<PeSecurity> readPeSecurity(const std::string& bytes) {
  auto at = [&](std::size_t offset, std::size_t size) -> std::optional<std::uint32_t> {
    if (offset + size > bytes.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
    return value;
  };
  std::optional<std::uint32_t> header = at(0x3C, 4);
  if (!header || at(*header, 4) != 0x4550u) return std::nullopt;  // "PE\0\0"
  const std::size_t coff = *header + 4;
  const std::size_t optional = coff + 20;
  std::optional<std::uint32_t> sectionCount = at(coff + 2, 2), optionalSize = at(coff + 16, 2);
  if (!sectionCount || !optionalSize || at(optional, 2) != 0x20Bu) return std::nullopt;  // PE32+
  PeSecurity pe;
  pe.fileCharacteristics = static_cast<std::uint16_t>(at(coff + 18, 2).value_or(0));
  pe.dllCharacteristics = static_cast<std::uint16_t>(at(optional + 70, 2).value_or(0));
  if (at(optional + 108, 4).value_or(0) > 5) pe.relocationsSize = at(optional + 112 + 5 * 8 + 4, 4).value_or(0);
  for (std::size_t i = 0; i < *sectionCount; ++i) {
    const std::size_t section = optional + *optionalSize + 40 * i;
    std::optional<std::uint32_t> characteristics = at(section + 36, 4);
    if (!characteristics) return std::nullopt;
    std::string name = bytes.substr(section, 8);
    pe.sections.emplace_back(name.substr(0, name.find('\0')), *characteristics);
  }
  return pe;
}

// ASLR with high entropy, DEP and no Terminal Server compatibility shims are asked for by the
// build itself, not left to the linker's defaults, and no section may be written and run both.
TEST_F(ShippedExecutableTest, BothProgramsAskForAslrDepAndNoWritableCode) {
  constexpr std::uint16_t kHighEntropyVa = 0x20, kDynamicBase = 0x40, kNxCompat = 0x100, kTerminalServerAware = 0x8000;
  constexpr std::uint32_t kExecute = 0x20000000, kWrite = 0x80000000;
  for (const std::filesystem::path& program : {paths.launcher(), checkTool()}) {
    SCOPED_TRACE(program.filename().string());
    std::optional<PeSecurity> pe = readPeSecurity(readWholeFile(program));
    ASSERT_TRUE(pe) << "not a 64-bit PE file";
    for (auto [flag, name] : {std::pair{kHighEntropyVa, "HIGH_ENTROPY_VA"}, std::pair{kDynamicBase, "DYNAMIC_BASE"},
                              std::pair{kNxCompat, "NX_COMPAT"}, std::pair{kTerminalServerAware, "TERMINAL_SERVER_AWARE"}}) {
      EXPECT_TRUE(pe->dllCharacteristics & flag) << name << " is missing";
    }
    // A movable image needs its relocations.
    EXPECT_FALSE(pe->fileCharacteristics & 0x0001) << "relocations stripped";
    EXPECT_GT(pe->relocationsSize, 0u);
    ASSERT_FALSE(pe->sections.empty());
    for (const auto& [name, characteristics] : pe->sections) {
      EXPECT_FALSE((characteristics & kExecute) && (characteristics & kWrite)) << name << " is writable and executable";
    }
  }
}

// Stripped, with the default icon: no verbose terminate handler and no unused sections.
TEST_F(ShippedExecutableTest, IsAtMost200KiB) {
  EXPECT_LE(std::filesystem::file_size(paths.launcher()), 200u * 1024u);
}

// The studio's page gives the size a studio will see; it stays within 10 KiB of the build's.
TEST_F(ShippedExecutableTest, TheStudioPageGivesItsSize) {
  const std::string page = readWholeFile(paths.source / "docs" / "studio.md");
  std::smatch said;
  ASSERT_TRUE(std::regex_search(page, said, std::regex(R"(msvcrt\)\. It is about (\d+) KiB)")))
      << "docs/studio.md no longer gives the launcher's size";
  const double built = static_cast<double>(std::filesystem::file_size(paths.launcher())) / 1024.0;
  EXPECT_LE(std::abs(std::stod(said[1].str()) - built), 10.0)
      << "docs/studio.md says about " << said[1] << " KiB; the build has " << built << " KiB";
}

std::string utf16(std::string_view ascii) {
  std::string units;
  for (char c : ascii) {
    units += c;
    units += '\0';
  }
  return units;
}

// The version resource (UTF-16) and the application manifest (UTF-8) as they sit in the file.
TEST_F(ShippedExecutableTest, CarriesItsVersionAndApplicationManifest) {
  std::string bytes = readWholeFile(paths.launcher());
  for (std::string_view text : {"ProductName", "Tollvane", "FileDescription", "Tollvane game launcher",
                                "ProductVersion", TOLLVANE_E2E_VERSION}) {
    EXPECT_NE(bytes.find(utf16(text)), std::string::npos) << text;
  }
  for (std::string_view text : {R"(level="asInvoker")", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                                ">true/pm</dpiAware>", ">PerMonitorV2</dpiAwareness>",
                                R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"}) {
    EXPECT_NE(bytes.find(text), std::string::npos) << text;
  }
}

// The version resource as Windows reads it, with the defaults of a build nobody branded: the
// optional company name and copyright are left out.
TEST_F(ShippedExecutableTest, VersionResourceHasTheDefaultTexts) {
  std::filesystem::path reader = paths.testProgram("report_version_info");
  ASSERT_TRUE(built(reader));
  std::optional<std::string> info =
      wineOutput({reader.string(), windowsPathOf(paths.launcher())}, testFolder() / "version.txt");
  ASSERT_TRUE(info);
  std::string version = TOLLVANE_E2E_VERSION;
  EXPECT_EQ(*info, "FILEVERSION=" + version + ".0\n"
                   "PRODUCTVERSION=" + version + ".0\n"
                   "FileDescription=Tollvane game launcher\n"
                   "FileVersion=" + version + "\n"
                   "InternalName=tollvane\n"
                   "OriginalFilename=tollvane.exe\n"
                   "ProductName=Tollvane\n"
                   "ProductVersion=" + version + "\n");
}

}  // namespace
}  // namespace tollvane::e2e
