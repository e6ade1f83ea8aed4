// The demo game's installers from examples/installers/, built by scripts/installers with the probe
// packed as the game, installed silently under Wine into a folder with a blank and a non-ASCII
// letter, as a player in Germany might choose: installer\launch.txt has the bytes it should,
// tollvane-check finds nothing wrong in the installed folder, the installed launcher starts the
// game with what launch.txt says, and the uninstaller takes the folder away.
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "tests/e2e/suite.h"
#include "tests/support/json.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

// C:\Spiele\Nordlicht Höhe
const std::string kFolder = "C:\\Spiele\\Nordlicht H\xC3\xB6he";

enum class Kind { Nsis, Msi };

struct Recipe {
  std::string name;
  std::string installer;  // as scripts/installers names it
  Kind kind;
  // installer\launch.txt as installed; empty: the demo's own file, shipped as it is.
  std::string manifest;
  std::vector<std::string> extraEnvironment;  // NAME=value the manifest adds to the demo's
};

// What every installer test shares: a clean install folder, Wine commands, tollvane-check.
class InstallFolderTest : public LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    ASSERT_TRUE(built(checkTool()));
    folder_ = testFolder();
    // A run stopped halfway may have left its installed game behind.
    std::filesystem::remove_all(installed());
  }

  void TearDown() override { std::filesystem::remove_all(installed()); }

  std::filesystem::path driveC() const { return SharedSessions::get().wine().prefix() / "drive_c"; }
  std::filesystem::path installed() const { return driveC() / "Spiele" / "Nordlicht H\xC3\xB6he"; }
  std::filesystem::path checkTool() const { return paths.windowsBuild / "tollvane-check.exe"; }

  // A Windows program under the suite's Wine; its output in LOG.out and LOG.err. Wine reads the
  // non-ASCII letters of arguments and file names in the Unix locale's character set, so that is
  // UTF-8 whatever the machine's own locale; it also makes the system's ANSI code page 1252.
  ExitStatus wine(const std::vector<std::string>& command, const std::string& log,
                  std::vector<std::pair<std::string, std::string>> environment = {}) {
    ProcessOptions options = SharedSessions::get().wine().command(command);
    options.setEnvironment.insert(options.setEnvironment.end(), {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    options.standardOutput = folder_ / (log + ".out");
    options.standardError = folder_ / (log + ".err");
    return runProcess(options, 3min);
  }

  // An NSIS installer run silently into the install folder. NSIS takes /D= only unquoted and last,
  // blanks and all, as a player types it at a prompt; wine would quote an argument with a blank,
  // so cmd.exe gets the line in pieces and joins them with blanks.
  ExitStatus installWithNsis(const std::string& setupFile) {
    std::vector<std::string> command = {"cmd", "/c", setupFile, "/S"};
    std::string directory = "/D=" + kFolder;
    for (std::size_t at = 0, blank; at <= directory.size(); at = blank + 1) {
      blank = std::min(directory.find(' ', at), directory.size());
      command.push_back(directory.substr(at, blank - at));
    }
    return wine(command, "install");
  }

  // msiexec /i with INSTALLDIR="..." as a player types it, on an exact command line through
  // tollvane-start's line file: Wine 10's msiexec, as Windows', refuses a "NAME=value" quoted
  // whole (1639), which is what Wine makes of an argument with a blank.
  ExitStatus installWithMsiexec(const std::string& setupFile, const std::string& folder) {
    std::filesystem::path line = folder_ / "msiexec-line.txt";
    writeFile(line, "C:\\windows\\system32\\msiexec.exe /i " + setupFile + " /qn INSTALLDIR=\"" + folder + "\"\n");
    return wine({(paths.windowsBuild / "tollvane-start.exe").string(), "--line-file", windowsPathOf(line)}, "install");
  }

  // tollvane-check --format json on a folder; nothing when it gave no report.
  std::optional<json::Value> check(const std::string& gameFolder) {
    ExitStatus status = wine({checkTool().string(), "--format", "json", gameFolder}, "check");
    EXPECT_FALSE(status.timedOut);
    EXPECT_NE(status.code, 2) << readWholeFile(folder_ / "check.err");
    std::optional<json::Value> report = json::parse(readWholeFile(folder_ / "check.out"));
    EXPECT_TRUE(report) << readWholeFile(folder_ / "check.out");
    if (report) lastCheckStatus_ = status.code;
    return report;
  }

  std::filesystem::path folder_;
  int lastCheckStatus_ = -1;
};

class InstallerTest : public InstallFolderTest, public ::testing::WithParamInterface<Recipe> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstallFolderTest::SetUp());
    for (const std::filesystem::path& leftover : shortcuts()) std::filesystem::remove(leftover);
    std::filesystem::path out = folder_ / "installers";
    CommandResult build = runCommand({"bash", (paths.scripts / "installers").string(), out.string()},
                                     folder_ / "installers.log",
                                     {{"TOLLVANE_WINDOWS_BUILD", paths.windowsBuild.string()},
                                      {"INSTALLERS_LAUNCHER", paths.launcher().string()},
                                      {"INSTALLERS_GAME", probe().string()}},
                                     5min);
    ASSERT_TRUE(build.succeeded()) << build.output;
    // Started from C:\Setup, as from a player's download folder, whatever the path of the build.
    std::filesystem::create_directories(driveC() / "Setup");
    std::filesystem::copy_file(out / GetParam().installer, driveC() / "Setup" / GetParam().installer,
                               std::filesystem::copy_options::overwrite_existing);
  }

  std::string setupFile() const { return "C:\\Setup\\" + GetParam().installer; }

  void install() {
    ExitStatus status = GetParam().kind == Kind::Nsis
                            ? installWithNsis(setupFile())
                            : installWithMsiexec(setupFile(), kFolder);
    ASSERT_FALSE(status.timedOut);
    ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
    ASSERT_TRUE(std::filesystem::is_regular_file(installed() / "tollvane.exe"));
  }

  void uninstall() {
    // The NSIS uninstaller copies itself to the temporary folder and goes on from there, so that
    // it can remove its own file: the first process ends at once.
    ExitStatus status = GetParam().kind == Kind::Nsis
                            ? wine({kFolder + "\\uninstall.exe", "/S"}, "uninstall")
                            : wine({"msiexec", "/x", setupFile(), "/qn"}, "uninstall");
    ASSERT_FALSE(status.timedOut);
    ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "uninstall.err");
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::filesystem::exists(installed()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(200ms);
    }
  }

  // Every Start menu entry called "Tollvane Demo" (Wine's Windows Installer puts an MSI's in the
  // user's own Programs folder, not the one for all users).
  std::vector<std::filesystem::path> shortcuts() const {
    std::vector<std::filesystem::path> found;
    for (const char* top : {"users", "ProgramData"}) {
      std::error_code error;
      for (auto it = std::filesystem::recursive_directory_iterator(driveC() / top, error);
           it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "Tollvane Demo.lnk") found.push_back(it->path());
      }
    }
    return found;
  }
};

TEST_P(InstallerTest, InstallsIntoANonAsciiFolderStartsTheGameAndUninstalls) {
  const Recipe& recipe = GetParam();
  ASSERT_NO_FATAL_FAILURE(install());

  // The manifest, byte for byte: UTF-8 without a byte-order mark, the folder's ö as C3 B6.
  std::string manifest = readWholeFile(installed() / "installer" / "launch.txt");
  EXPECT_EQ(manifest, recipe.manifest.empty() ? readWholeFile(paths.source / "examples/demo/launch.txt")
                                              : recipe.manifest);
  EXPECT_EQ(shortcuts().size(), 1u) << "the Start menu entry";
  EXPECT_EQ(readWholeFile(installed() / "tollvane-LICENSE.txt"), readWholeFile(paths.source / "LICENSE"))
      << "the launcher's licence beside it";

  // tollvane-check on the installed folder, as docs/studio.md asks a studio to run it on a test
  // install: nothing but notes.
  std::optional<json::Value> report = check(kFolder);
  ASSERT_TRUE(report);
  EXPECT_EQ(lastCheckStatus_, 0);
  EXPECT_EQ((*report)["installRoot"].text, kFolder);
  EXPECT_TRUE((*report)["failure"].isNull());
  for (const json::Value& finding : (*report)["findings"].items) {
    EXPECT_EQ(finding["severity"].text, "note") << finding["code"].text << ": " << finding["message"].text;
  }

  // The installed launcher, started as the Start menu entry starts it.
  std::filesystem::path reportFile = folder_ / "report.txt";
  ExitStatus launched = wine({kFolder + "\\tollvane.exe"}, "launch", {{"PROBE_REPORT", windowsPathOf(reportFile)}});
  EXPECT_EQ(launched.code, 0);
  std::optional<probe::ProbeReport> received = waitForReport(reportFile);
  ASSERT_TRUE(received) << "the game did not start";
  const std::string game = kFolder + "\\bin\\demo_game.exe";
  const std::string level = kFolder + "\\data\\levels\\level2.map";
  const std::string settings = kFolder + "\\config\\settings.ini";
  EXPECT_EQ(received->commandLine, "\"" + game + "\" \"" + level + "\" \"" + settings + "\"");
  EXPECT_EQ(received->argv, (std::vector<std::string>{game, level, settings}));
  EXPECT_EQ(received->currentDirectory, kFolder + "\\save");
  EXPECT_EQ(received->environmentValue("DEMO_PLAYER"), "Ada");
  EXPECT_EQ(received->environmentValue("DEMO_DIFFICULTY"), "hard");
  for (const std::string& variable : recipe.extraEnvironment) {
    std::size_t equals = variable.find('=');
    EXPECT_EQ(received->environmentValue(variable.substr(0, equals)), variable.substr(equals + 1));
  }
  for (const probe::ProbeStream* stream : {&received->standardOutput, &received->standardError}) {
    EXPECT_EQ(stream->kind, "disk");
    // Every recipe's manifest sends both into the player's own folder.
    const std::string log = "\\AppData\\Local\\Tollvane\\Demo\\logs\\game.log";
    EXPECT_TRUE(stream->path.ends_with(log)) << stream->path;
  }

  ASSERT_NO_FATAL_FAILURE(uninstall());
  EXPECT_FALSE(std::filesystem::exists(installed())) << "the uninstaller left the game folder behind";
  EXPECT_TRUE(shortcuts().empty()) << "the uninstaller left the Start menu entry behind";
}

const Recipe kRecipes[] = {
    {"NsisStatic", "tollvane-demo-static.exe", Kind::Nsis, "", {}},
    {"NsisWriteAtInstall", "tollvane-demo-write-at-install.exe", Kind::Nsis,
     "# written by Tollvane Setup at install time\n"
     "exe=bin/demo_game.exe\n"
     "cwd=save\n"
     "arg=data/levels/level2.map\n"
     "arg=config/settings.ini\n"
     "env=DEMO_PLAYER=Ada\n"
     "env=DEMO_DIFFICULTY=hard\n"
     "env=DEMO_DATA=" + kFolder + "\\data\n"
     "stdout={LocalAppData}/Tollvane/Demo/logs/game.log\n"
     "stderr={LocalAppData}/Tollvane/Demo/logs/game.log\n"
     "keep=1\n",
     {"DEMO_DATA=" + kFolder + "\\data"}},
    {"Msi", "tollvane-demo.msi", Kind::Msi, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Installers, InstallerTest, ::testing::ValuesIn(kRecipes),
                         [](const ::testing::TestParamInfo<Recipe>& info) { return info.param.name; });

}  // namespace
}  // namespace tollvane::e2e

namespace tollvane::e2e {
namespace {

// The ways of writing launch.txt at install time that docs/studio.md warns against, done with
// NSIS's own instructions into the non-ASCII folder (tests/e2e/installer_traps.nsi): tollvane-check
// names each one's fault with the finding it gives, and finds no such fault in the UTF-8 one;
// utf8.nsh writes quotes and dollar signs as its comments say.
TEST_F(InstallFolderTest, CheckNamesEachWrongWayOfWritingTheManifest) {
  std::filesystem::path traps = driveC() / "Setup" / "installer-traps.exe";
  std::filesystem::create_directories(traps.parent_path());
  CommandResult build = runCommand({"makensis", "-V2", "-WX", "-DOUTFILE=" + traps.string(),
                                    "-DEXAMPLES=" + (paths.source / "examples/installers/nsis").string(),
                                    (paths.source / "tests/e2e/installer_traps.nsi").string()},
                                   folder_ / "makensis.log");
  ASSERT_TRUE(build.succeeded()) << "makensis (Debian's nsis, installed by scripts/setup):\n" << build.output;
  ExitStatus status = installWithNsis("C:\\Setup\\installer-traps.exe");
  ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");

  struct Way {
    const char* folder;
    const char* finding;  // the error that names the fault; empty: none of the encoding errors
  };
  const Way ways[] = {
      {"ansi", "TV002"}, {"utf16", "TV002"}, {"utf16-bom", "TV002"}, {"utf8-bom", "TV003"}, {"utf8", ""},
  };
  for (const Way& way : ways) {
    std::optional<json::Value> report = check(kFolder + "\\" + way.folder);
    ASSERT_TRUE(report) << way.folder;
    std::set<std::string> errors;
    for (const json::Value& finding : (*report)["findings"].items) {
      if (finding["severity"].text == "error") errors.insert(finding["code"].text);
    }
    std::string all;
    for (const std::string& code : errors) all += code + " ";
    if (*way.finding != '\0') {
      EXPECT_TRUE(errors.contains(way.finding)) << way.folder << ": " << all;
    } else {
      EXPECT_FALSE(errors.contains("TV002") || errors.contains("TV003")) << way.folder << ": " << all;
    }
  }
  // Quotes, dollar signs and backquotes as utf8.nsh says to write them, byte for byte.
  EXPECT_EQ(readWholeFile(installed() / "utf8-texts" / "installer" / "launch.txt"),
            "exe=bin/game.exe\n"
            "verbatim=-title \"Nordlicht\"\n"
            "verbatim=-say \"it's\"\n"
            "arg=" + kFolder + "\\data costs $5 `x`\n"
            "env=MOTD=$5 and $INSTDIR stay 'as written'\n");
}

}  // namespace
}  // namespace tollvane::e2e

namespace tollvane::e2e {
namespace {

// A studio's own game through `make installers`: a game folder of the test's own (the probe as
// the game, a manifest with a verbatim switch, file names with characters the recipes must
// escape), and the launcher of a build that names it nordlicht.exe. Each kind installs silently
// into C:\Spiele\Nordlicht Höhe\<kind>, the check is clean there, the installed launcher starts
// the game, and the uninstaller takes the folder and the Start menu entry away.
enum class StudioKind { Nsis, Msi, Inno };

struct StudioCase {
  std::string name;
  StudioKind kind;
  std::string scope;  // INSTALLERS_SCOPE
};

void writeWithFolders(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  writeFile(path, bytes);
}

const std::string kStudioGameName = "Nordlicht H\xC3\xB6he";
const std::string kStudioPublisher = "Str\xC3\xB6m \"&\" $tudios";
const std::string kStudioManifest =
    "exe=bin/nordlicht-game.exe\n"
    "arg=data/levels/fjord & see.map\n"
    "verbatim=-windowed\n";

void PrintTo(const StudioCase& studioCase, std::ostream* out) { *out << studioCase.name; }

class StudioInstallerTest : public InstallFolderTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstallFolderTest::SetUp());
    for (const std::filesystem::path& leftover : shortcuts()) std::filesystem::remove(leftover);
  }

  // Lays out the game folder and a Windows build that names its launcher nordlicht.exe, and runs
  // scripts/installers on them with the studio's settings.
  void buildInstallers(const std::string& scope, const std::string& manifest = kStudioManifest) {
    std::filesystem::path game = folder_ / "Nordlicht game";
    writeWithFolders(game / "installer" / "launch.txt", manifest);
    writeWithFolders(game / "data" / "levels" / "fjord & see.map", "fjord\n");
    writeWithFolders(game / "data" / "Str\xC3\xB6m $ons 'saga'.txt", "saga\n");
    std::filesystem::create_directories(game / "bin");
    std::filesystem::copy_file(probe(), game / "bin" / "nordlicht-game.exe");
    std::filesystem::path build = folder_ / "studio build";
    writeWithFolders(build / "CMakeCache.txt", "TOLLVANE_ORIGINAL_FILENAME:STRING=nordlicht.exe\n");
    std::filesystem::copy_file(paths.launcher(), build / "nordlicht.exe");
    out_ = folder_ / "installers";
    CommandResult built = runCommand({"bash", (paths.scripts / "installers").string(), out_.string()},
                                     folder_ / "installers.log",
                                     {{"TOLLVANE_WINDOWS_BUILD", build.string()},
                                      {"INSTALLERS_GAME_FOLDER", game.string()},
                                      {"INSTALLERS_NAME", kStudioGameName},
                                      {"INSTALLERS_PUBLISHER", kStudioPublisher},
                                      {"INSTALLERS_VERSION", "1.3.0"},
                                      {"INSTALLERS_SCOPE", scope},
                                      // Inno Setup's compiler, where it runs, runs in the suite's prefix.
                                      {"WINEPREFIX", SharedSessions::get().wine().prefix().string()}},
                                     5min);
    ASSERT_TRUE(built.succeeded()) << built.output;
    buildOutput_ = built.output;
  }

  // The installer of `kind` copied to C:\Setup, as from a player's download folder.
  std::string setupFile(StudioKind kind) {
    const char* names[] = {"nordlicht-nsis.exe", "nordlicht.msi", "nordlicht-inno.exe"};
    std::string name = names[static_cast<int>(kind)];
    std::filesystem::create_directories(driveC() / "Setup");
    std::filesystem::copy_file(out_ / name, driveC() / "Setup" / name, std::filesystem::copy_options::overwrite_existing);
    return "C:\\Setup\\" + name;
  }

  // NSIS's /D= unquoted and last, as docs/studio.md shows it, through tollvane-start's line file.
  ExitStatus startExactly(const std::string& line) {
    writeWithFolders(folder_ / "setup-line.txt", line + "\n");
    return wine({(paths.windowsBuild / "tollvane-start.exe").string(), "--line-file",
                 windowsPathOf(folder_ / "setup-line.txt")},
                "install");
  }

  ExitStatus install(StudioKind kind, const std::string& target) {
    std::string setup = setupFile(kind);
    switch (kind) {
      case StudioKind::Nsis:
        return startExactly(setup + " /S /D=" + target);
      case StudioKind::Msi:
        return installWithMsiexec(setup, target);
      case StudioKind::Inno:
        return inno({setup, "/VERYSILENT", "/SUPPRESSMSGBOXES", "/DIR=" + target}, "install");
    }
    return {};
  }

  ExitStatus uninstall(StudioKind kind, const std::string& target) {
    switch (kind) {
      case StudioKind::Nsis:
        return wine({target + "\\uninstall.exe", "/S"}, "uninstall");
      case StudioKind::Msi:
        return wine({"msiexec", "/x", "C:\\Setup\\nordlicht.msi", "/qn"}, "uninstall");
      case StudioKind::Inno:
        return inno({target + "\\unins000.exe", "/VERYSILENT", "/SUPPRESSMSGBOXES"}, "uninstall");
    }
    return {};
  }

  // A 32-bit program (Inno Setup's setups), on the suite's display, which they need.
  ExitStatus inno(const std::vector<std::string>& command, const std::string& log) {
    ProcessOptions options = SharedSessions::get().wine().command32(command);
    options.setEnvironment.insert(options.setEnvironment.end(),
                                  {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"},
                                   {"DISPLAY", SharedSessions::get().display().display()}});
    options.standardOutput = folder_ / (log + ".out");
    options.standardError = folder_ / (log + ".err");
    return runProcess(options, 3min);
  }

  std::vector<std::filesystem::path> shortcuts() const {
    std::vector<std::filesystem::path> found;
    for (const char* top : {"users", "ProgramData"}) {
      std::error_code error;
      for (auto it = std::filesystem::recursive_directory_iterator(driveC() / top, error);
           it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == kStudioGameName + ".lnk") found.push_back(it->path());
      }
    }
    return found;
  }

  // Installs, checks, starts and uninstalls one kind in C:\Spiele\Nordlicht Höhe\<kind>.
  void installStartAndUninstall(StudioKind kind, const std::string& kindName) {
    const std::string target = kFolder + "\\" + kindName;
    const std::filesystem::path folder = installed() / kindName;
    ExitStatus installing = install(kind, target);
    ASSERT_FALSE(installing.timedOut);
    ASSERT_EQ(installing.code, 0) << readWholeFile(folder_ / "install.err");
    ASSERT_TRUE(std::filesystem::is_regular_file(folder / "nordlicht.exe")) << "nothing installed in " << folder;
    EXPECT_EQ(readWholeFile(folder / "installer" / "launch.txt"), kStudioManifest);
    EXPECT_EQ(readWholeFile(folder / "data" / "Str\xC3\xB6m $ons 'saga'.txt"), "saga\n");
    EXPECT_EQ(shortcuts().size(), 1u) << "the Start menu entry";

    std::optional<json::Value> report = check(target);
    ASSERT_TRUE(report);
    EXPECT_EQ(lastCheckStatus_, 0);
    EXPECT_TRUE((*report)["failure"].isNull());
    for (const json::Value& finding : (*report)["findings"].items) {
      EXPECT_EQ(finding["severity"].text, "note") << finding["code"].text << ": " << finding["message"].text;
    }

    std::filesystem::path reportFile = folder_ / (kindName + "-report.txt");
    ExitStatus launched = wine({target + "\\nordlicht.exe"}, "launch", {{"PROBE_REPORT", windowsPathOf(reportFile)}});
    EXPECT_EQ(launched.code, 0);
    std::optional<probe::ProbeReport> received = waitForReport(reportFile);
    ASSERT_TRUE(received) << "the game did not start";
    EXPECT_EQ(received->commandLine, "\"" + target + "\\bin\\nordlicht-game.exe\" \"" + target +
                                         "\\data\\levels\\fjord & see.map\" -windowed");

    ExitStatus removing = uninstall(kind, target);
    ASSERT_FALSE(removing.timedOut);
    ASSERT_EQ(removing.code, 0) << readWholeFile(folder_ / "uninstall.err");
    // The NSIS and Inno Setup uninstallers go on from a copy of themselves after the first
    // process ends.
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::filesystem::exists(folder) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(200ms);
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the uninstaller left the game folder behind";
    EXPECT_TRUE(shortcuts().empty()) << "the uninstaller left the Start menu entry behind";
  }

  std::filesystem::path out_;
  std::string buildOutput_;
};

class StudioInstallerKindTest : public StudioInstallerTest, public ::testing::WithParamInterface<StudioCase> {};

TEST_P(StudioInstallerKindTest, InstallsTheStudiosGameStartsItAndUninstalls) {
  ASSERT_NO_FATAL_FAILURE(buildInstallers(GetParam().scope));
  installStartAndUninstall(GetParam().kind, GetParam().kind == StudioKind::Nsis ? "nsis" : "msi");
}

const StudioCase kStudioCases[] = {
    {"NsisPerMachine", StudioKind::Nsis, "per-machine"},
    {"NsisPerUser", StudioKind::Nsis, "per-user"},
    {"MsiPerMachine", StudioKind::Msi, "per-machine"},
    {"MsiPerUser", StudioKind::Msi, "per-user"},
};

INSTANTIATE_TEST_SUITE_P(StudioInstallers, StudioInstallerKindTest, ::testing::ValuesIn(kStudioCases),
                         [](const ::testing::TestParamInfo<StudioCase>& info) { return info.param.name; });

// Most games install per machine, into Program Files, which a player cannot write: the recipe's
// default folder there, a manifest that logs into the player's own folder, and a start that writes
// the log there and nothing at all in the game folder.
TEST_F(StudioInstallerTest, PerMachineInstallInProgramFilesLogsIntoThePlayersFolder) {
  const std::string logs = "Str\xC3\xB6m Studios\\Nordlicht\\logs";
  ASSERT_NO_FATAL_FAILURE(buildInstallers("per-machine", "exe=bin/nordlicht-game.exe\n"
                                                         "stdout={LocalAppData}/Str\xC3\xB6m Studios/Nordlicht/logs/game.log\n"));
  const std::filesystem::path programFiles = driveC() / "Program Files" / kStudioGameName;
  std::filesystem::remove_all(programFiles);
  // The player's earlier log, of an earlier run of this test.
  for (const auto& user : std::filesystem::directory_iterator(driveC() / "users")) {
    std::filesystem::remove_all(user.path() / "AppData" / "Local" / "Str\xC3\xB6m Studios");
  }

  // No /D=: the recipe's own default folder.
  ExitStatus installing = startExactly(setupFile(StudioKind::Nsis) + " /S");
  ASSERT_EQ(installing.code, 0) << readWholeFile(folder_ / "install.err");
  ASSERT_TRUE(std::filesystem::is_regular_file(programFiles / "nordlicht.exe")) << "not in Program Files";
  const std::string before = snapshotOf(programFiles);

  const std::string installedAt = "C:\\Program Files\\" + kStudioGameName;
  std::filesystem::path reportFile = folder_ / "report.txt";
  ExitStatus launched =
      wine({installedAt + "\\nordlicht.exe"}, "launch", {{"PROBE_REPORT", windowsPathOf(reportFile)}});
  EXPECT_EQ(launched.code, 0);
  std::optional<probe::ProbeReport> received = waitForReport(reportFile);
  ASSERT_TRUE(received) << "the game did not start";
  EXPECT_EQ(received->standardOutput.kind, "disk");
  EXPECT_TRUE(received->standardOutput.path.ends_with("\\AppData\\Local\\" + logs + "\\game.log"))
      << received->standardOutput.path;
  EXPECT_EQ(received->stdoutWrite, "ok");
  bool found = false;
  for (const auto& user : std::filesystem::directory_iterator(driveC() / "users")) {
    std::filesystem::path log = user.path() / "AppData" / "Local" / "Str\xC3\xB6m Studios" / "Nordlicht" / "logs" / "game.log";
    if (std::filesystem::exists(log)) found = readWholeFile(log) == "probe stdout\n";
  }
  EXPECT_TRUE(found) << "the game's log is not in the player's folder";
  EXPECT_EQ(snapshotOf(programFiles), before) << "the start wrote into the game folder";

  ExitStatus removing = wine({installedAt + "\\uninstall.exe", "/S"}, "uninstall");
  ASSERT_EQ(removing.code, 0) << readWholeFile(folder_ / "uninstall.err");
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::filesystem::exists(programFiles) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_FALSE(std::filesystem::exists(programFiles)) << "the uninstaller left the game folder behind";
}

// What can be checked of the Inno Setup script without running Inno Setup: the settings in their
// places, escaped for Inno Setup, the scope's folder and rights, and an AppId that is the game's
// own. The script is filled in whether or not the compiler can run here.
TEST_F(StudioInstallerTest, InnoSetupScriptCarriesTheSettings) {
  std::map<std::string, std::string> appIds;
  for (const char* scope : {"per-machine", "per-user"}) {
    SCOPED_TRACE(scope);
    ASSERT_NO_FATAL_FAILURE(buildInstallers(scope));
    std::string script = readWholeFile(out_ / "nordlicht.iss");
    ASSERT_TRUE(script.starts_with("\xEF\xBB\xBF")) << "Inno Setup reads a script without a BOM as ANSI";
    bool perUser = std::string(scope) == "per-user";
    for (const std::string& line :
         {"AppName=" + kStudioGameName, "AppPublisher=" + kStudioPublisher, std::string("AppVersion=1.3.0"),
          std::string("PrivilegesRequired=") + (perUser ? "lowest" : "admin"),
          std::string("DefaultDirName=") + (perUser ? "{localappdata}\\Programs\\" : "{autopf}\\") + kStudioGameName,
          std::string("  #define LauncherFile \"nordlicht.exe\""), std::string("OutputBaseFilename=nordlicht-inno"),
          "Name: \"{autoprograms}\\" + kStudioGameName + "\"; Filename: \"{app}\\nordlicht.exe\"; WorkingDir: \"{app}\"",
          std::string("Source: \"{#GameFiles}\\*\"; DestDir: \"{app}\"; Flags: ignoreversion recursesubdirs createallsubdirs")}) {
      EXPECT_NE(script.find("\n" + line + "\n"), std::string::npos) << line << "\n" << script;
    }
    std::size_t appId = script.find("\nAppId={{");
    ASSERT_NE(appId, std::string::npos);
    appIds[scope] = script.substr(appId + 9, script.find('\n', appId + 1) - appId - 9);
    EXPECT_EQ(appIds[scope].size(), 37u) << appIds[scope] << ": a GUID and its closing brace";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  EXPECT_EQ(appIds["per-machine"], appIds["per-user"]) << "one game, one AppId";
}

// Settings no installer can carry are refused before anything is built, each with a line that
// names the setting.
TEST_F(StudioInstallerTest, RefusesSettingsNoInstallerCanCarry) {
  std::filesystem::path game = folder_ / "game";
  writeWithFolders(game / "installer" / "launch.txt", kStudioManifest);
  struct Case {
    std::string setting;
    std::string value;
    std::string says;
  };
  const Case cases[] = {
      {"INSTALLERS_NAME", "Nordlicht: Fjord", "INSTALLERS_NAME may not hold any of"},
      {"INSTALLERS_NAME", "Nordlicht.", "INSTALLERS_NAME may not start with a blank nor end in a blank or a dot"},
      {"INSTALLERS_NAME", "Nordlicht\tFjord", "INSTALLERS_NAME holds a control character"},
      {"INSTALLERS_NAME", "Nordlicht H\xF6he", "INSTALLERS_NAME is not UTF-8 text"},
      {"INSTALLERS_NAME", "", "INSTALLERS_NAME is empty"},
      {"INSTALLERS_PUBLISHER", "Str\xC3\xB6m {Studios}", "INSTALLERS_PUBLISHER may not hold any of"},
      {"INSTALLERS_VERSION", "1.3.0 beta", "INSTALLERS_VERSION must be numbers such as 1.3.0"},
      {"INSTALLERS_VERSION", "256.0.0", "INSTALLERS_VERSION must be numbers such as 1.3.0"},
      {"INSTALLERS_VERSION", "1.2.65536", "INSTALLERS_VERSION must be numbers such as 1.3.0"},
      {"INSTALLERS_SCOPE", "everyone", "INSTALLERS_SCOPE must be per-machine or per-user: \"everyone\""},
      {"INSTALLERS_GAME_FOLDER", (folder_ / "absent").string(),
       "INSTALLERS_GAME_FOLDER: " + (folder_ / "absent").string() + " is no folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + "=" + c.value);
    std::map<std::string, std::string> settings = {{"TOLLVANE_WINDOWS_BUILD", paths.windowsBuild.string()},
                                                   {"INSTALLERS_GAME_FOLDER", game.string()},
                                                   {"INSTALLERS_NAME", kStudioGameName},
                                                   {"INSTALLERS_PUBLISHER", kStudioPublisher},
                                                   {"INSTALLERS_VERSION", "1.3.0"},
                                                   {"INSTALLERS_SCOPE", "per-user"}};
    settings[c.setting] = c.value;
    CommandResult built = runCommand({"bash", (paths.scripts / "installers").string(), (folder_ / "out").string()},
                                     folder_ / "installers.log", {settings.begin(), settings.end()});
    EXPECT_FALSE(built.succeeded());
    EXPECT_NE(built.output.find("installers: " + c.says), std::string::npos) << built.output;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out" / "tollvane-nsis.exe"));
  }
}

// Inno Setup's compiler and the setups it builds are 32-bit Windows programs: where this machine
// cannot run them, make installers says so and leaves the script, and this test says why it did
// not run.
TEST_F(StudioInstallerTest, InnoSetupInstallsTheStudiosGameStartsItAndUninstalls) {
  for (const char* scope : {"per-machine", "per-user"}) {
    SCOPED_TRACE(scope);
    ASSERT_NO_FATAL_FAILURE(buildInstallers(scope));
    ASSERT_TRUE(std::filesystem::exists(out_ / "nordlicht.iss"));
    std::size_t notBuilt = buildOutput_.find("installers: Inno Setup not built here: ");
    if (notBuilt != std::string::npos) {
      ASSERT_FALSE(std::filesystem::exists(out_ / "nordlicht-inno.exe"));
      const std::string reason = buildOutput_.substr(notBuilt, buildOutput_.find('\n', notBuilt) - notBuilt);
      // Only a kernel without 32-bit programs excuses the run: where they run, a missing wine32 or
      // compiler is a set-up fault, and the test fails for it.
      ASSERT_NE(reason.find("cannot run 32-bit programs"), std::string::npos) << reason;
      GTEST_SKIP() << reason;
    }
    installStartAndUninstall(StudioKind::Inno, std::string("inno-") + scope);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
}

}  // namespace
}  // namespace tollvane::e2e
