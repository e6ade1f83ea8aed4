// The shipped tollvane.exe as a file: a GUI-subsystem program that needs nothing but Windows.
#include <algorithm>
#include <cctype>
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

// Stripped, with the default icon: no verbose terminate handler and no unused sections.
TEST_F(ShippedExecutableTest, IsAtMost200KiB) {
  EXPECT_LE(std::filesystem::file_size(paths.launcher()), 200u * 1024u);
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
