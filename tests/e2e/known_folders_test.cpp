// The player's own folders, with the real launcher under Wine: a game's log, working directory and
// settings file in the profile of the player who starts it, folders made there at the start, and
// what a launch that names none of them loads (nothing more than before).
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "tests/e2e/suite.h"
#include "tests/support/json.h"

namespace tollvane::e2e {
namespace {

using probe::ProbeReport;

// The Unix user, whose name Wine gives the prefix's profile.
std::string unixUser() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

// One of the player's folders taken out of the suite's prefix for one test, on the Linux side,
// and put back when the test ends, whatever it did; one that a run stopped half-way left aside
// is put back first. Whatever the test made in its place is removed.
class FolderTakenAway {
 public:
  explicit FolderTakenAway(std::filesystem::path folder)
      : folder_(std::move(folder)), aside_(folder_.string() + ".taken away by a test") {
    std::error_code error;
    if (!std::filesystem::exists(folder_) && std::filesystem::exists(aside_)) std::filesystem::rename(aside_, folder_, error);
    std::filesystem::rename(folder_, aside_, error);
    taken_ = !error && !std::filesystem::exists(folder_);
  }
  FolderTakenAway(const FolderTakenAway&) = delete;
  FolderTakenAway& operator=(const FolderTakenAway&) = delete;
  ~FolderTakenAway() {
    if (!taken_) return;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    std::filesystem::rename(aside_, folder_, error);
  }
  bool taken() const { return taken_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path aside_;
  bool taken_ = false;
};

class KnownFoldersTest : public LauncherTest {
 protected:
  // The player's profile in the suite's prefix, as Linux sees it and as the game sees it.
  std::filesystem::path profile() const { return SharedSessions::get().wine().prefix() / "drive_c" / "users" / unixUser(); }
  std::string windowsProfile() const { return "C:\\users\\" + unixUser(); }

  std::optional<ProbeReport> launchAndReport(const GameFolder& game, const LaunchOptions& options = {}) {
    ExitStatus status = launch(game, options);
    EXPECT_FALSE(status.timedOut);
    EXPECT_EQ(status.code, 0) << "status 1 means a failure box was due";
    std::optional<ProbeReport> report = waitForReport(game.root() / "report.txt");
    EXPECT_TRUE(report) << "the game did not report";
    return report;
  }

  // The modules the launcher loaded, lower case, from Wine's +loaddll trace: the lines of the
  // thread that loaded the launcher itself (the game, and any process Wine starts meanwhile, have
  // threads of their own).
  std::optional<std::string> loadsOfALaunch(std::string_view manifest, std::string_view suffix) {
    std::unique_ptr<GameFolder> game = makeGame(suffix);
    game->copyInto(paths.testProgram("report_player_language"), "game.exe");
    game->writeManifest(manifest);
    std::filesystem::path trace = game->root().parent_path() / "loads.txt";
    ExitStatus status = launch(*game, {.environment = {{"WINEDEBUG", "+loaddll"}}, .wineOutput = trace});
    EXPECT_EQ(status.code, 0);
    if (status.code != 0) return std::nullopt;
    std::string text = readWholeFile(trace);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string launcherName = game->launcher().filename().string();
    std::transform(launcherName.begin(), launcherName.end(), launcherName.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::size_t own = text.find(launcherName + "\" at ");
    EXPECT_NE(own, std::string::npos) << "the launcher's own load is not in the trace";
    if (own == std::string::npos) return std::nullopt;
    const std::size_t lineStart = text.rfind('\n', own) + 1;  // npos + 1 is 0: the first line
    const std::string thread = text.substr(lineStart, text.find(':', lineStart) - lineStart + 1);
    std::string launcherLines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (text.compare(at, thread.size(), thread) == 0) launcherLines += text.substr(at, end - at + 1);
      at = end + 1;
    }
    return launcherLines;
  }
};

TEST_F(KnownFoldersTest, LogWorkingDirectoryAndSettingsAreInThePlayersFolders) {
  const std::filesystem::path studio = profile() / "AppData" / "Local" / "Nordlicht";
  const std::filesystem::path saves = profile() / "Saved Games" / "Fjordwacht";
  std::filesystem::remove_all(studio);
  std::filesystem::remove_all(saves);
  ASSERT_TRUE(std::filesystem::is_directory(profile() / "AppData" / "Local")) << profile();

  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest(
      "exe=probe.exe\n"
      "cwd={SavedGames}/Fjordwacht\n"
      "arg={Documents}/My Games/Fjordwacht/settings.ini\n"
      "stdout={LocalAppData}/Nordlicht/Fjordwacht/logs/out.txt\n"
      "stderr={LocalAppData}/Nordlicht/Fjordwacht/logs/out.txt\n");
  const std::string before = snapshotOf(game->root());
  // What the Windows tool predicts for the player who runs it, before the folders exist.
  std::optional<std::string> checked =
      wineOutput({(paths.windowsBuild / "tollvane-check.exe").string(), "--format", "json", windowsPathOf(game->root())},
                 game->root().parent_path() / "check.json");
  ASSERT_TRUE(checked) << "tollvane-check found an error or did not run";
  std::optional<json::Value> prediction = json::parse(*checked);
  ASSERT_TRUE(prediction) << *checked;
  const json::Value& shown = (*prediction)["launch"];
  std::optional<ProbeReport> report = launchAndReport(*game);
  ASSERT_TRUE(report);
  EXPECT_EQ(shown["workingDirectory"].text, report->currentDirectory);
  EXPECT_TRUE(shown["workingDirectoryInPlayersFolder"].boolean);
  EXPECT_EQ(shown["commandLine"].text, report->commandLine);
  EXPECT_EQ("\\\\?\\" + shown["stdout"]["path"].text, report->standardOutput.path);
  EXPECT_TRUE(shown["stdout"]["playersFolder"].boolean);
  EXPECT_EQ(shown["stdout"]["folderExists"].kind, json::Value::Kind::Bool);
  EXPECT_FALSE(shown["stdout"]["folderExists"].boolean) << "made only at the start";

  EXPECT_EQ(report->currentDirectory, windowsProfile() + "\\Saved Games\\Fjordwacht");
  EXPECT_TRUE(std::filesystem::is_directory(saves)) << "the working directory was not made";
  ASSERT_EQ(report->argv.size(), 2u);
  EXPECT_EQ(report->argv[1], windowsProfile() + "\\Documents\\My Games\\Fjordwacht\\settings.ini");
  EXPECT_EQ(report->standardOutput.kind, "disk");
  // The game sees its open file by its final path, which has the extended prefix.
  EXPECT_EQ(report->standardOutput.path,
            "\\\\?\\" + windowsProfile() + "\\AppData\\Local\\Nordlicht\\Fjordwacht\\logs\\out.txt");
  EXPECT_EQ(readWholeFile(studio / "Fjordwacht" / "logs" / "out.txt"), "probe stdout\nprobe stderr\n");

  // The game folder holds what it held, and the probe's report.
  std::filesystem::remove(game->root() / "report.txt");
  std::filesystem::remove(game->root() / "report.txt.done");
  EXPECT_EQ(snapshotOf(game->root()), before);
}

// A game that takes its save folder as a switch and its log folder from the environment: the game
// gets the player's folders there, the rest of each value as written, and nothing is made; the
// Windows tool shows the same.
TEST_F(KnownFoldersTest, SwitchesAndEnvironmentValuesGetThePlayersFolders) {
  std::filesystem::remove_all(profile() / "Saved Games" / "Ashen Tide");
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest(
      "exe=probe.exe\n"
      "verbatim=-savedir={SavedGames}/Ashen Tide\n"
      "verbatim={localappdata}\\Kestrelmoor\n"
      "verbatim=-savedir \"{SavedGames}/Ashen Tide\"\n"
      "env=ASHEN_SAVEDIR={SavedGames}/Ashen Tide\n"
      "env=ASHEN_OPTS=-log={LocalAppData}/Kestrelmoor/log.txt\n"
      "env=ASHEN_LATER=-a=1 -log={LocalAppData}/x\n");
  const std::string saves = windowsProfile() + "\\Saved Games\\Ashen Tide";
  const std::string local = windowsProfile() + "\\AppData\\Local";

  ProcessOptions check = SharedSessions::get().wine().command(
      {(paths.windowsBuild / "tollvane-check.exe").string(), "--format", "json", windowsPathOf(game->root())});
  check.standardOutput = game->root().parent_path() / "check.json";
  EXPECT_EQ(runProcess(check, std::chrono::seconds(120)).code, 0);
  std::optional<json::Value> prediction = json::parse(readWholeFile(check.standardOutput));
  ASSERT_TRUE(prediction) << readWholeFile(check.standardOutput);
  const json::Value& shown = (*prediction)["launch"];
  // The one name written where the launcher does not read it is flagged.
  std::vector<std::string> codes;
  for (const json::Value& finding : (*prediction)["findings"].items) codes.push_back(finding["code"].text);
  EXPECT_EQ(codes, (std::vector<std::string>{"TV039", "TV039"}));

  std::optional<ProbeReport> report = launchAndReport(*game);
  ASSERT_TRUE(report);
  const std::vector<std::string> expectedArguments = {
      "-savedir=" + saves, local + "\\Kestrelmoor", "-savedir \"{SavedGames}/Ashen Tide\""};
  ASSERT_EQ(report->argv.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(report->argv.begin() + 1, report->argv.end()), expectedArguments);
  EXPECT_EQ(report->environmentValue("ASHEN_SAVEDIR"), saves);
  EXPECT_EQ(report->environmentValue("ASHEN_OPTS"), "-log=" + local + "\\Kestrelmoor\\log.txt");
  EXPECT_EQ(report->environmentValue("ASHEN_LATER"), "-a=1 -log={LocalAppData}/x");
  EXPECT_FALSE(std::filesystem::exists(profile() / "Saved Games" / "Ashen Tide")) << "nothing is made for such a value";

  EXPECT_EQ(shown["commandLine"].text, report->commandLine);
  std::vector<std::string> shownArguments;
  for (const json::Value& argument : shown["arguments"].items) shownArguments.push_back(argument.text);
  EXPECT_EQ(shownArguments, expectedArguments);
  for (const json::Value& entry : shown["environment"].items) {
    EXPECT_EQ(report->environmentValue(entry["name"].text), entry["value"].text) << entry["name"].text;
  }
  EXPECT_EQ(shown["environment"].items.size(), 3u);
}

// A player whose Saved Games folder is gone: the system is asked for the folder as it is, so the
// launch stops with the start message, the tool predicts that box, and neither makes the folder.
TEST_F(KnownFoldersTest, APlayersFolderThatIsMissingStopsTheLaunchAndIsNotMade) {
  const std::filesystem::path saves = profile() / "Saved Games";
  FolderTakenAway takenAway(saves);
  ASSERT_TRUE(takenAway.taken()) << saves;
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest("exe=probe.exe\ncwd={SavedGames}/Fjordwacht\n");

  ProcessOptions check = SharedSessions::get().wine().command(
      {(paths.windowsBuild / "tollvane-check.exe").string(), "--format", "json", windowsPathOf(game->root())});
  check.standardOutput = game->root().parent_path() / "check.json";
  ExitStatus checkStatus = runProcess(check, std::chrono::seconds(120));
  EXPECT_EQ(checkStatus.code, 1) << "the tool must find the error that stops the launch";
  std::optional<json::Value> prediction = json::parse(readWholeFile(check.standardOutput));
  ASSERT_TRUE(prediction) << readWholeFile(check.standardOutput);
  EXPECT_FALSE(std::filesystem::exists(saves)) << "the tool made the folder";

  BoxRun run = launchExpectingBox(*game);
  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.texts.size(), 1u);
  const std::string shown = run.texts[0].utf8();
  EXPECT_TRUE(shown.starts_with("Could not start " + windowsPathOf(game->root()) + "\\probe.exe: ")) << shown;
  EXPECT_EQ((*prediction)["failure"]["text"].text, shown);
  EXPECT_FALSE(std::filesystem::exists(game->root() / "report.txt")) << "the game ran";
  EXPECT_FALSE(std::filesystem::exists(saves)) << "the launcher made the folder";
}

TEST_F(KnownFoldersTest, AnyOtherFirstPieceIsStillANameInTheGameFolder) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  std::filesystem::create_directories(game->root() / "{AppData}");
  game->writeManifest("exe=probe.exe\narg=logs/{LocalAppData}\nstdout={AppData}/out.txt\n");
  std::optional<ProbeReport> report = launchAndReport(*game);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->argv.size(), 2u);
  EXPECT_EQ(report->argv[1], windowsPathOf(game->root()) + "\\logs\\{LocalAppData}");
  EXPECT_EQ(readWholeFile(game->root() / "{AppData}" / "out.txt"), "probe stdout\n");
}

TEST_F(KnownFoldersTest, OnlyAManifestThatNamesAPlayersFolderLoadsTheShell) {
  std::filesystem::remove_all(profile() / "AppData" / "Local" / "Nordlicht" / "Loads");
  // Braces that name no player's folder where the launcher would read one load nothing either.
  std::optional<std::string> plain =
      loadsOfALaunch("exe=game.exe\nstdout=out.txt\nverbatim=-x {SavedGames}\nenv=MODE=a=b={Documents}\n", "-plain");
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->find("msvcrt.dll"), std::string::npos) << "nothing traced";
  for (std::string_view dll : {"shell32.dll", "ole32.dll", "combase.dll", "shlwapi.dll", "user32.dll"}) {
    EXPECT_EQ(plain->find(dll), std::string::npos) << dll << " loaded by a launch that names no player's folder";
  }

  std::optional<std::string> named = loadsOfALaunch("exe=game.exe\nstdout={LocalAppData}/Nordlicht/Loads/out.txt\n", "-named");
  ASSERT_TRUE(named);
  EXPECT_NE(named->find("shell32.dll"), std::string::npos) << "the lookup did not load the shell";
  EXPECT_TRUE(std::filesystem::exists(profile() / "AppData" / "Local" / "Nordlicht" / "Loads" / "out.txt"));
}

}  // namespace
}  // namespace tollvane::e2e
