// Builds of tollvane.exe beside the Windows build, configured from scratch: a studio's texts in
// the version resource, and the same bytes from the same source built in another place.
#include <map>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

// The settings of a build's CMakeCache.txt, NAME to value.
std::map<std::string, std::string> cacheEntries(const std::filesystem::path& cacheFile) {
  std::map<std::string, std::string> entries;
  std::string text = readWholeFile(cacheFile);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#' || line.starts_with("//")) continue;
    std::size_t colon = line.find(':');
    std::size_t equals = line.find('=');
    if (colon == std::string::npos || equals == std::string::npos || colon > equals) continue;
    entries[line.substr(0, colon)] = line.substr(equals + 1);
  }
  return entries;
}

// CMake wraps a message's long lines: every run of white space as one blank.
std::string oneLine(const std::string& text) {
  std::string joined;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) {
      joined += c;
    } else if (!joined.empty() && joined.back() != ' ') {
      joined += ' ';
    }
  }
  return joined;
}

class ShippedBuildTest : public E2ETest {
 protected:
  // Configures `source` with the Windows preset into `folder`, for tollvane.exe alone, and builds it.
  void buildLauncher(const std::filesystem::path& source, const std::filesystem::path& folder,
                     const std::vector<std::string>& definitions) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> configure = {"cmake", "--preset", "windows", "-S", source.string(), "-B", folder.string(),
                                          "-DTOLLVANE_LAUNCHER_ONLY=ON"};
    configure.insert(configure.end(), definitions.begin(), definitions.end());
    CommandResult configured = runCommand(configure, folder.parent_path() / "configure.log", {}, 5min);
    ASSERT_TRUE(configured.succeeded()) << configured.output;
    CommandResult built = runCommand({"cmake", "--build", folder.string()}, folder.parent_path() / "build.log", {}, 15min);
    ASSERT_TRUE(built.succeeded()) << built.output;
  }

  static std::string sha256(const std::filesystem::path& file, const std::filesystem::path& scratch) {
    ProcessOptions options;
    options.argv = {"sha256sum", file.string()};
    return captureOutput(options, 60s, scratch).value_or("?").substr(0, 64);
  }
};

// Every text goes through the CMake cache and the resource compiler unharmed: quotes, a
// semicolon (a list separator to CMake), backslashes, Latin-1 and a character beyond the BMP.
TEST_F(ShippedBuildTest, CarriesTheStudiosNameFromTheCacheVariables) {
  std::filesystem::path reader = paths.testProgram("report_version_info");
  ASSERT_TRUE(built(reader));
  std::filesystem::path folder = testFolder();
  ASSERT_NO_FATAL_FAILURE(buildLauncher(paths.source, folder / "build",
                                        {"-DTOLLVANE_PRODUCT_NAME=Nordlicht \"Quest\"; Deluxe",
                                         "-DTOLLVANE_COMPANY_NAME=Str\xC3\xB6m Studios \xC2\xA9",
                                         "-DTOLLVANE_FILE_DESCRIPTION=Starts C:\\Games\\Nordlicht\\ \\\"n\\\"",
                                         "-DTOLLVANE_COPYRIGHT=\xC2\xA9 2026 Str\xC3\xB6m Studios AB \xF0\x9F\x8E\xAE",
                                         "-DTOLLVANE_ORIGINAL_FILENAME=nordlicht.exe",
                                         "-DTOLLVANE_PRODUCT_VERSION=2.4.010 beta"}));

  // The built file bears the name the version resource gives it.
  EXPECT_FALSE(std::filesystem::exists(folder / "build" / "tollvane.exe"));
  std::optional<std::string> info =
      wineOutput({reader.string(), windowsPathOf(folder / "build" / "nordlicht.exe")}, folder / "version.txt");
  ASSERT_TRUE(info);
  std::string version = TOLLVANE_E2E_VERSION;
  EXPECT_EQ(*info, "FILEVERSION=" + version + ".0\n"
                   "PRODUCTVERSION=2.4.10.0\n"
                   "CompanyName=Str\xC3\xB6m Studios \xC2\xA9\n"
                   "FileDescription=Starts C:\\Games\\Nordlicht\\ \\\"n\\\"\n"
                   "FileVersion=" + version + "\n"
                   "InternalName=tollvane\n"
                   "LegalCopyright=\xC2\xA9 2026 Str\xC3\xB6m Studios AB \xF0\x9F\x8E\xAE\n"
                   "OriginalFilename=nordlicht.exe\n"
                   "ProductName=Nordlicht \"Quest\"; Deluxe\n"
                   "ProductVersion=2.4.010 beta\n");
  // The application manifest describes the program as the version resource does.
  EXPECT_NE(readWholeFile(folder / "build" / "nordlicht.exe")
                .find("<description>Starts C:\\Games\\Nordlicht\\ \\&quot;n\\&quot;</description>"),
            std::string::npos);
}

// A messages file the configure step refuses stops it with the file, the line and the fault; so
// does a launcher file name that is no Windows program's name. One build folder serves them all.
TEST_F(ShippedBuildTest, ConfigureRefusesABadMessagesFileWithFileLineAndFault) {
  std::filesystem::path folder = testFolder();
  struct Case {
    const char* name;
    std::string definition;
    std::string contents;  // of bad.txt, when the case writes one
    std::string says;      // "{file}" for the messages file's path
  };
  const Case cases[] = {
      {"unknown key", "-DTOLLVANE_MESSAGES={file}", "[default]\ncaption=N\ntitle=N\n", "{file}:3: unknown key `title`"},
      {"unknown language", "-DTOLLVANE_MESSAGES={file}", "[klingon]\n", "{file}:1: unknown language tag [klingon]"},
      {"missing placeholder", "-DTOLLVANE_MESSAGES={file}", "[de]\nmissing=Fehlt.\n",
       "{file}:2: missing must hold {path} once; it holds none"},
      {"repeated placeholder", "-DTOLLVANE_MESSAGES={file}", "[fr]\ncannot-start={path} {path} {error}\n",
       "{file}:2: cannot-start must hold {path} once; it holds it 2 times"},
      {"control character", "-DTOLLVANE_MESSAGES={file}", "[ja]\ncaption=N\x1B[31m\n",
       "{file}:2: control character U+001B"},
      {"not UTF-8", "-DTOLLVANE_MESSAGES={file}", "[default]\n\ncaption=Str\xF6m\n",
       "{file}:3: text that is not UTF-8 (column 12)"},
      {"no such file", "-DTOLLVANE_MESSAGES=" + (folder / "absent.txt").string(), "",
       "TOLLVANE_MESSAGES: no file " + (folder / "absent.txt").string()},
      {"file name with a folder", "-DTOLLVANE_ORIGINAL_FILENAME=bin/nordlicht.exe", "",
       "TOLLVANE_ORIGINAL_FILENAME must be a file name ending in .exe"},
      {"file name without .exe", "-DTOLLVANE_ORIGINAL_FILENAME=nordlicht", "",
       "TOLLVANE_ORIGINAL_FILENAME must be a file name ending in .exe"},
  };
  std::filesystem::path file = folder / "bad.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(file, c.contents);
    auto withFile = [&](std::string text) {
      for (std::size_t at = text.find("{file}"); at != std::string::npos; at = text.find("{file}", at)) {
        text.replace(at, 6, file.string());
      }
      return text;
    };
    // Every case starts from the defaults, so that only its own setting is wrong.
    CommandResult configured =
        runCommand({"cmake", "--preset", "windows", "-S", paths.source.string(), "-B", (folder / "build").string(),
                    "-DTOLLVANE_LAUNCHER_ONLY=ON", "-DTOLLVANE_MESSAGES=", "-DTOLLVANE_ORIGINAL_FILENAME=tollvane.exe",
                    withFile(c.definition)},
                   folder / "configure.log", {}, 5min);
    EXPECT_FALSE(configured.succeeded());
    EXPECT_NE(oneLine(configured.output).find(withFile(c.says)), std::string::npos) << configured.output;
  }
}

// The Windows build's tollvane.exe, rebuilt from a copy of its source in another folder, into
// another build folder, with the same settings: no time stamp, path or order may differ.
TEST_F(ShippedBuildTest, RebuiltElsewhereFromTheSameSourceIsByteForByteTheSame) {
  ASSERT_TRUE(built(paths.launcher()));
  std::map<std::string, std::string> cache = cacheEntries(paths.windowsBuild / "CMakeCache.txt");
  std::filesystem::path source = cache["CMAKE_HOME_DIRECTORY"];
  ASSERT_FALSE(source.empty());

  std::filesystem::path folder = testFolder();
  std::filesystem::path copy = folder / "elsewhere" / "tollvane-source";
  for (const char* part : {"CMakeLists.txt", "CMakePresets.json", "cmake", "examples", "launcher", "platform", "process"}) {
    std::filesystem::create_directories(copy);
    std::filesystem::copy(source / part, copy / part, std::filesystem::copy_options::recursive);
  }
  std::vector<std::string> definitions = {"-DCMAKE_BUILD_TYPE=" + cache["CMAKE_BUILD_TYPE"]};
  for (const char* name : {"TOLLVANE_ICON", "TOLLVANE_PRODUCT_NAME", "TOLLVANE_PRODUCT_VERSION", "TOLLVANE_COMPANY_NAME",
                           "TOLLVANE_FILE_DESCRIPTION", "TOLLVANE_COPYRIGHT", "TOLLVANE_ORIGINAL_FILENAME",
                           "TOLLVANE_MESSAGES"}) {
    std::string value = cache[name];
    // The default icon is taken from the copy, so that no path of the first build is reused.
    std::string inSource = source.string() + "/";
    if (value.starts_with(inSource)) value = (copy / value.substr(inSource.size())).string();
    definitions.push_back("-D" + std::string(name) + "=" + value);
  }
  std::filesystem::path rebuild = copy.parent_path() / "out" / "windows-again";
  ASSERT_NO_FATAL_FAILURE(buildLauncher(copy, rebuild, definitions));

  std::filesystem::path again = rebuild / paths.launcher().filename();
  std::string first = readWholeFile(paths.launcher());
  std::string second = readWholeFile(again);
  std::string firstHash = sha256(paths.launcher(), folder / "sha256.txt");
  std::string secondHash = sha256(again, folder / "sha256.txt");
  RecordProperty("first_sha256", firstHash);
  RecordProperty("second_sha256", secondHash);
  std::printf("  %s  %s\n  %s  %s\n", firstHash.c_str(), paths.launcher().c_str(), secondHash.c_str(),
              again.c_str());
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second) << "the two builds differ";
}

}  // namespace
}  // namespace tollvane::e2e
