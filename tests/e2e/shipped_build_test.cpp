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
// semicolon (a list separator to CMake), backslashes, Latin-1 and a character beyond the BMP. The
// file version and the internal name follow the product version and the file's name unless the
// studio gives its own; either way every entry reads back as given, and the application manifest
// stays well-formed XML. Both builds share one build folder, so the second rebuilds the resources.
TEST_F(ShippedBuildTest, CarriesTheStudiosNameFromTheCacheVariables) {
  std::filesystem::path reader = paths.testProgram("report_version_info");
  ASSERT_TRUE(built(reader));
  std::filesystem::path folder = testFolder();
  struct Build {
    const char* name;
    std::vector<std::string> definitions;
    const char* file;
    std::string versionInfo;  // as report_version_info.exe writes it
    std::string description;  // the application manifest's, as written there
  };
  const Build builds[] = {
      {"texts with quotes and backslashes; versions and name derived",
       {"-DTOLLVANE_PRODUCT_NAME=Nordlicht \"Quest\"; Deluxe", "-DTOLLVANE_COMPANY_NAME=Str\xC3\xB6m Studios \xC2\xA9",
        "-DTOLLVANE_FILE_DESCRIPTION=Starts C:\\Games\\Nordlicht\\ \\\"n\\\" <&>",
        "-DTOLLVANE_COPYRIGHT=\xC2\xA9 2026 Str\xC3\xB6m Studios AB \xF0\x9F\x8E\xAE",
        "-DTOLLVANE_ORIGINAL_FILENAME=nordlicht.exe", "-DTOLLVANE_PRODUCT_VERSION=2.4.010 beta"},
       "nordlicht.exe",
       "FILEVERSION=2.4.10.0\n"
       "PRODUCTVERSION=2.4.10.0\n"
       "CompanyName=Str\xC3\xB6m Studios \xC2\xA9\n"
       "FileDescription=Starts C:\\Games\\Nordlicht\\ \\\"n\\\" <&>\n"
       "FileVersion=2.4.010 beta\n"
       "InternalName=nordlicht\n"
       "LegalCopyright=\xC2\xA9 2026 Str\xC3\xB6m Studios AB \xF0\x9F\x8E\xAE\n"
       "OriginalFilename=nordlicht.exe\n"
       "ProductName=Nordlicht \"Quest\"; Deluxe\n"
       "ProductVersion=2.4.010 beta\n",
       "Starts C:\\Games\\Nordlicht\\ \\&quot;n\\&quot; &lt;&amp;&gt;"},
      {"file version and internal name of their own",
       {"-DTOLLVANE_PRODUCT_NAME=Nordlicht", "-DTOLLVANE_COMPANY_NAME=Str\xC3\xB6m Studios",
        "-DTOLLVANE_FILE_DESCRIPTION=Nordlicht H\xC3\xB6he", "-DTOLLVANE_COPYRIGHT=\xC2\xA9 2026 Str\xC3\xB6m Studios AB",
        "-DTOLLVANE_PRODUCT_VERSION=2.4.1", "-DTOLLVANE_FILE_VERSION=1.3.0.7", "-DTOLLVANE_INTERNAL_NAME=nordlicht"},
       "tollvane.exe",
       "FILEVERSION=1.3.0.7\n"
       "PRODUCTVERSION=2.4.1.0\n"
       "CompanyName=Str\xC3\xB6m Studios\n"
       "FileDescription=Nordlicht H\xC3\xB6he\n"
       "FileVersion=1.3.0.7\n"
       "InternalName=nordlicht\n"
       "LegalCopyright=\xC2\xA9 2026 Str\xC3\xB6m Studios AB\n"
       "OriginalFilename=tollvane.exe\n"
       "ProductName=Nordlicht\n"
       "ProductVersion=2.4.1\n",
       "Nordlicht H\xC3\xB6he"},
  };
  for (const Build& build : builds) {
    SCOPED_TRACE(build.name);
    // The settings of the build before go first; only a build's own apply.
    std::vector<std::string> definitions = {"-UTOLLVANE_*", "-DTOLLVANE_LAUNCHER_ONLY=ON"};
    definitions.insert(definitions.end(), build.definitions.begin(), build.definitions.end());
    ASSERT_NO_FATAL_FAILURE(buildLauncher(paths.source, folder / "build", definitions));

    // The built file bears the name the version resource gives it.
    std::filesystem::path launcher = folder / "build" / build.file;
    std::optional<std::string> info = wineOutput({reader.string(), windowsPathOf(launcher)}, folder / "version.txt");
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, build.versionInfo);
    // The application manifest describes the program as the version resource does, and is XML.
    std::filesystem::path manifest = folder / "build" / "launcher" / "resources" / "tollvane.manifest";
    EXPECT_NE(readWholeFile(launcher).find("<description>" + build.description + "</description>"), std::string::npos);
    CommandResult wellFormed = runCommand({"xmllint", "--noout", manifest.string()}, folder / "xmllint.log");
    EXPECT_TRUE(wellFormed.succeeded()) << wellFormed.output;
  }
}

// A messages file the configure step refuses stops it with the file, the line and the fault; so
// does a launcher file name that is no Windows program's name, and a version text, description or
// icon path that is not UTF-8 or holds a control character, in one line that names the setting.
// One build folder serves them all.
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
      // Version texts, the description and the icon's path: UTF-8 without control characters.
      {"Latin-1 description", "-DTOLLVANE_FILE_DESCRIPTION=Str\xF6m Studios", "",
       "TOLLVANE_FILE_DESCRIPTION is not UTF-8 text (byte 4 is 0xF6): give it in UTF-8"},
      {"Latin-1 internal name", "-DTOLLVANE_INTERNAL_NAME=H\xF6he", "",
       "TOLLVANE_INTERNAL_NAME is not UTF-8 text (byte 2 is 0xF6)"},
      {"cut UTF-8 sequence in the file name", "-DTOLLVANE_ORIGINAL_FILENAME=H\xC3.exe", "",
       "TOLLVANE_ORIGINAL_FILENAME is not UTF-8 text (byte 2 is 0xC3)"},
      {"icon path not UTF-8", "-DTOLLVANE_ICON=" + (folder / "Str\xF6m.ico").string(), "",
       "TOLLVANE_ICON is not UTF-8 text"},
      {"tab in the file version", "-DTOLLVANE_FILE_VERSION=1.3\t0.7", "",
       "TOLLVANE_FILE_VERSION holds the control character U+0009 (at byte 4)"},
      {"C1 control in the product name", "-DTOLLVANE_PRODUCT_NAME=Nordlicht\xC2\x85", "",
       "TOLLVANE_PRODUCT_NAME holds the control character U+0085 (at byte 10)"},
      {"line break in the copyright", "-DTOLLVANE_COPYRIGHT=\xC2\xA9 2026\nStr\xC3\xB6m", "",
       "TOLLVANE_COPYRIGHT holds the control character U+000A (at byte 8)"},
      {"a noncharacter in the company name", "-DTOLLVANE_COMPANY_NAME=Str\xEF\xBF\xBF", "",
       "TOLLVANE_COMPANY_NAME holds U+FFFF (at byte 4), which is not a character"},
      {"file version without numbers", "-DTOLLVANE_FILE_VERSION=beta", "",
       "TOLLVANE_FILE_VERSION must start with a version number such as 2.1.0: \"beta\""},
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
                    "-UTOLLVANE_*", "-DTOLLVANE_LAUNCHER_ONLY=ON", "-DTOLLVANE_MESSAGES=",
                    "-DTOLLVANE_ORIGINAL_FILENAME=tollvane.exe", withFile(c.definition)},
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
                           "TOLLVANE_FILE_DESCRIPTION", "TOLLVANE_COPYRIGHT", "TOLLVANE_FILE_VERSION",
                           "TOLLVANE_INTERNAL_NAME", "TOLLVANE_ORIGINAL_FILENAME", "TOLLVANE_MESSAGES"}) {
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
