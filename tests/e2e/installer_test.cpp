// The demo game's installers from examples/installers/, built by scripts/installers with the probe
// packed as the game, installed silently under Wine into a folder with a blank and a non-ASCII
// letter, as a player in Germany might choose: installer\launch.txt has the bytes it should,
// tollvane-check finds nothing wrong in the installed folder, the installed launcher starts the
// game with what launch.txt says, and the uninstaller takes the folder away.
#include <algorithm>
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

class InstallerTest : public LauncherTest, public ::testing::WithParamInterface<Recipe> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    ASSERT_TRUE(built(checkTool()));
    folder_ = testFolder();
    // A run stopped halfway may have left its installed game behind.
    std::filesystem::remove_all(installed());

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

  void TearDown() override { std::filesystem::remove_all(installed()); }

  std::filesystem::path driveC() const { return SharedSessions::get().wine().prefix() / "drive_c"; }
  std::filesystem::path installed() const { return driveC() / "Spiele" / "Nordlicht H\xC3\xB6he"; }
  std::filesystem::path checkTool() const { return paths.windowsBuild / "tollvane-check.exe"; }
  std::string setupFile() const { return "C:\\Setup\\" + GetParam().installer; }

  ExitStatus wine(const std::vector<std::string>& command, const std::string& log,
                  std::vector<std::pair<std::string, std::string>> environment = {}) {
    ProcessOptions options = SharedSessions::get().wine().command(command);
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    options.standardOutput = folder_ / (log + ".out");
    options.standardError = folder_ / (log + ".err");
    return runProcess(options, 3min);
  }

  void install() {
    ExitStatus status;
    if (GetParam().kind == Kind::Nsis) {
      // NSIS takes /D= only unquoted and last, blanks and all, as a player types it at a prompt;
      // wine would quote an argument with a blank, so cmd.exe gets the line in pieces and joins
      // them with blanks.
      std::vector<std::string> command = {"cmd", "/c", setupFile(), "/S"};
      std::string directory = "/D=" + kFolder;
      for (std::size_t at = 0, blank; at <= directory.size(); at = blank + 1) {
        blank = std::min(directory.find(' ', at), directory.size());
        command.push_back(directory.substr(at, blank - at));
      }
      status = wine(command, "install");
    } else {
      status = wine({"msiexec", "/i", setupFile(), "/qn", "INSTALLDIR=" + kFolder}, "install");
    }
    ASSERT_FALSE(status.timedOut);
    ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
    ASSERT_TRUE(std::filesystem::is_regular_file(installed() / "tollvane.exe"));
  }

  void uninstall() {
    ExitStatus status;
    if (GetParam().kind == Kind::Nsis) {
      // The uninstaller copies itself to the temporary folder and goes on from there, so that it
      // can remove its own file: the first process ends at once.
      status = wine({kFolder + "\\uninstall.exe", "/S"}, "uninstall");
    } else {
      status = wine({"msiexec", "/x", setupFile(), "/qn"}, "uninstall");
    }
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
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(driveC() / "users", error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().filename() == "Tollvane Demo.lnk") found.push_back(it->path());
    }
    for (auto it = std::filesystem::recursive_directory_iterator(driveC() / "ProgramData", error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().filename() == "Tollvane Demo.lnk") found.push_back(it->path());
    }
    return found;
  }

  std::filesystem::path folder_;
};

TEST_P(InstallerTest, InstallsIntoANonAsciiFolderStartsTheGameAndUninstalls) {
  const Recipe& recipe = GetParam();
  ASSERT_NO_FATAL_FAILURE(install());

  // The manifest, byte for byte: UTF-8 without a byte-order mark, the folder's ö as C3 B6.
  std::string manifest = readWholeFile(installed() / "installer" / "launch.txt");
  EXPECT_EQ(manifest, recipe.manifest.empty() ? readWholeFile(paths.source / "examples/demo/launch.txt")
                                              : recipe.manifest);
  EXPECT_EQ(shortcuts().size(), 1u) << "the Start menu entry";

  // tollvane-check on the installed folder, as the README asks a studio to run it on a test
  // install: nothing but notes.
  ExitStatus checked = wine({checkTool().string(), "--format", "json", kFolder}, "check");
  EXPECT_EQ(checked.code, 0) << readWholeFile(folder_ / "check.out") << readWholeFile(folder_ / "check.err");
  std::optional<json::Value> report = json::parse(readWholeFile(folder_ / "check.out"));
  ASSERT_TRUE(report) << readWholeFile(folder_ / "check.out");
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
    EXPECT_TRUE(stream->path.ends_with(kFolder + "\\save\\logs\\game.log")) << stream->path;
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
     "stdout=logs/game.log\n"
     "stderr=logs/game.log\n",
     {"DEMO_DATA=" + kFolder + "\\data"}},
    {"Msi", "tollvane-demo.msi", Kind::Msi, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Installers, InstallerTest, ::testing::ValuesIn(kRecipes),
                         [](const ::testing::TestParamInfo<Recipe>& info) { return info.param.name; });

}  // namespace
}  // namespace tollvane::e2e
