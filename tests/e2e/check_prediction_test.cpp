// What tollvane-check predicts where a start goes wrong, beside what the real launcher then does
// under Wine: the box the Windows tool says the player will see is the box the launcher shows, a
// stream it says is lost reaches the game as the null device, and below the player's folders the
// launcher makes no folder the tool does not say it makes. The Linux tool, which cannot look at
// the player's machine, gives the same findings wherever it can know them.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/suite.h"
#include "tests/support/json.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

std::string unixUser() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

// The codes of a report's findings, sorted.
std::vector<std::string> codesOf(const json::Value& report) {
  std::vector<std::string> codes;
  for (const json::Value& finding : report["findings"].items) codes.push_back(finding["code"].text);
  std::sort(codes.begin(), codes.end());
  return codes;
}

struct PredictionCase {
  const char* name;
  std::string manifest;
  std::vector<std::string> windowsCodes;  // sorted
  std::vector<std::string> linuxCodes;    // sorted
  bool box;  // the start fails with message 6; otherwise the game starts
  // For a game that starts: the streams that reach it as the null device.
  bool outputLost = false;
  bool errorsLost = false;
  // Folders of the player's profile (relative to it, with '/') that the launch must not make.
  std::vector<std::string> notMade = {};
};

void PrintTo(const PredictionCase& c, std::ostream* out) { *out << c.name; }

std::vector<PredictionCase> predictionCases() {
  const std::string administrator = "C:\\users\\Administrator\\AppData\\Local\\Kestrelmoor\\AshenTide";
  return {
      // Written at install time for the administrator's profile, which the player lacks.
      {"ProfileWorkingDirectory", "exe=probe.exe\ncwd=" + administrator + "\n", {"TV015", "TV081"}, {"TV080", "TV081"},
       true},
      {"ProfileOutput", "exe=probe.exe\nstdout=" + administrator + "\\logs\\out.txt\n", {"TV050", "TV081"},
       {"TV080", "TV081"}, false, true},
      // Below the player's folders only plain names are made.
      {"DotsInWorkingDirectory", "exe=probe.exe\ncwd={SavedGames}/Tollvane Dots/../Tollvane Other\n", {"TV072"},
       {"TV072"}, true, false, false, {"Saved Games/Tollvane Dots", "Saved Games/Tollvane Other"}},
      {"DotsInOutput", "exe=probe.exe\nstdout={LocalAppData}/../Tollvane Escape/out.txt\n", {"TV072"}, {"TV072"}, false,
       true, false, {"AppData/Tollvane Escape"}},
      {"RenamedPieceInWorkingDirectory", "exe=probe.exe\ncwd={LocalAppData}/Tollvane b. /c\n", {"TV071"}, {"TV071"}, true,
       false, false, {"AppData/Local/Tollvane b", "AppData/Local/Tollvane b. "}},
      {"RenamedPieceInOutput", "exe=probe.exe\nstderr={LocalAppData}/Tollvane a /b/y.txt\n", {"TV071"}, {"TV071"}, false,
       false, true, {"AppData/Local/Tollvane a", "AppData/Local/Tollvane a "}},
  };
}

class CheckPredictionTest : public LauncherTest {
 protected:
  std::filesystem::path profile() const { return SharedSessions::get().wine().prefix() / "drive_c" / "users" / unixUser(); }

  // The tool's JSON report on the game folder; nothing when it gave none.
  std::optional<json::Value> report(ProcessOptions options, const std::filesystem::path& output) {
    options.standardOutput = output;
    ExitStatus status = runProcess(options, 120s);
    EXPECT_FALSE(status.timedOut || status.signaled);
    EXPECT_NE(status.code, 2) << readWholeFile(output);
    std::optional<json::Value> parsed = json::parse(readWholeFile(output));
    EXPECT_TRUE(parsed) << readWholeFile(output);
    return parsed;
  }
  std::optional<json::Value> windowsReport(const GameFolder& game) {
    return report(SharedSessions::get().wine().command({(paths.windowsBuild / "tollvane-check.exe").string(), "--format",
                                                        "json", windowsPathOf(game.root())}),
                  game.root().parent_path() / "windows.json");
  }
  std::optional<json::Value> linuxReport(const GameFolder& game) {
    return report(ProcessOptions{.argv = {TOLLVANE_E2E_HOST_CHECK, "--format", "json", "--install-root",
                                          windowsPathOf(game.root()), "--profile-root", "C:\\users", "--player",
                                          unixUser(), game.root().string()}},
                  game.root().parent_path() / "linux.json");
  }
};

class PredictionTest : public CheckPredictionTest, public ::testing::WithParamInterface<PredictionCase> {};

TEST_P(PredictionTest, TheLauncherDoesWhatTheWindowsToolPredicts) {
  const PredictionCase& c = GetParam();
  for (const std::string& folder : c.notMade) std::filesystem::remove_all(profile() / folder);
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest(c.manifest);

  std::optional<json::Value> windows = windowsReport(*game);
  ASSERT_TRUE(windows);
  EXPECT_EQ(codesOf(*windows), c.windowsCodes);
  std::optional<json::Value> linux = linuxReport(*game);
  ASSERT_TRUE(linux);
  EXPECT_EQ(codesOf(*linux), c.linuxCodes);

  if (c.box) {
    ASSERT_FALSE((*windows)["failure"].isNull()) << "the Windows tool predicts no box";
    EXPECT_EQ((*windows)["failure"]["message"].number, 6);
    BoxRun run = launchExpectingBox(*game);
    EXPECT_EQ(run.exit.code, 1);
    ASSERT_EQ(run.texts.size(), 1u) << "the launcher showed no box";
    EXPECT_EQ(run.texts[0].utf8(), (*windows)["failure"]["text"].text);
  } else {
    ASSERT_TRUE((*windows)["failure"].isNull()) << (*windows)["failure"]["text"].text;
    const json::Value& shown = (*windows)["launch"];
    ExitStatus status = launch(*game);
    EXPECT_EQ(status.code, 0) << "the launcher showed a box";
    std::optional<probe::ProbeReport> received = waitForReport(game->root() / "report.txt");
    ASSERT_TRUE(received) << "the game did not report";
    // A lost stream is one that reaches the game as the null device; the tool says so by its
    // folder, missing, and made by no one.
    const std::pair<const char*, bool> streams[] = {{"stdout", c.outputLost}, {"stderr", c.errorsLost}};
    for (const auto& [stream, lost] : streams) {
      SCOPED_TRACE(stream);
      const probe::ProbeStream& seen = std::string_view(stream) == "stdout" ? received->standardOutput : received->standardError;
      if (!lost) continue;
      EXPECT_EQ(seen.kind, "char") << "the game's stream is " << seen.kind << " " << seen.path;
      ASSERT_FALSE(shown[stream].isNull());
      EXPECT_EQ(shown[stream]["folderExists"].boolean, false);
      EXPECT_FALSE(shown[stream]["createdAtStart"].boolean);
    }
  }
  for (const std::string& folder : c.notMade) {
    EXPECT_FALSE(std::filesystem::exists(profile() / folder)) << folder << " was made";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PredictionTest, ::testing::ValuesIn(predictionCases()),
                         [](const ::testing::TestParamInfo<PredictionCase>& info) { return std::string(info.param.name); });

// A manifest that is a pipe: the Linux tool refuses it at once rather than wait for a writer;
// under Wine the pipe reads as empty, and the box the Windows tool predicts is the launcher's.
TEST_F(CheckPredictionTest, AManifestThatIsAPipe) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  std::filesystem::create_directories(game->root() / "installer");
  ASSERT_EQ(::mkfifo((game->root() / "installer" / "launch.txt").c_str(), 0600), 0);

  const std::filesystem::path output = game->root().parent_path() / "linux.txt";
  ExitStatus refused = runProcess(
      ProcessOptions{.argv = {TOLLVANE_E2E_HOST_CHECK, game->root().string()}, .standardError = output}, 10s);
  EXPECT_FALSE(refused.timedOut) << "the Linux tool waited on the pipe";
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(readWholeFile(output).find("is not a regular file"), std::string::npos) << readWholeFile(output);

  std::optional<json::Value> windows = windowsReport(*game);
  ASSERT_TRUE(windows);
  ASSERT_FALSE((*windows)["failure"].isNull());
  BoxRun run = launchExpectingBox(*game);
  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.texts.size(), 1u) << "the launcher showed no box";
  EXPECT_EQ(run.texts[0].utf8(), (*windows)["failure"]["text"].text);
}

// keep=2 after two starts: the logs the Windows tool says keep= renames, and to what, are the ones
// the launcher renames.
TEST_F(CheckPredictionTest, TheLogsKeepRenamesAreTheOnesTheToolShows) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest("exe=probe.exe\nstdout=logs/out.txt\nkeep=2\n");
  std::filesystem::create_directories(game->root() / "logs");
  writeFile(game->root() / "logs" / "out.txt", "the last session\n");
  writeFile(game->root() / "logs" / "out.1.txt", "the one before\n");
  std::optional<json::Value> windows = windowsReport(*game);
  ASSERT_TRUE(windows);
  const std::vector<json::Value>& kept = (*windows)["launch"]["stdout"]["keptAs"].items;
  ASSERT_EQ(kept.size(), 2u) << readWholeFile(game->root().parent_path() / "windows.json");
  EXPECT_EQ(kept[0].text, windowsPathOf(game->root() / "logs" / "out.1.txt"));
  EXPECT_EQ(kept[1].text, windowsPathOf(game->root() / "logs" / "out.2.txt"));

  EXPECT_EQ(launch(*game).code, 0);
  ASSERT_TRUE(waitForReport(game->root() / "report.txt"));
  // The newest earlier log under the first name the tool gave, the one before it under the second.
  EXPECT_EQ(readWholeFile(game->root() / "logs" / "out.1.txt"), "the last session\n");
  EXPECT_EQ(readWholeFile(game->root() / "logs" / "out.2.txt"), "the one before\n");
}

// A log that another process holds, as a game still running holds its own: the Windows tool says
// that a start leaves it as it is, and the launcher does, giving the game the null device.
TEST_F(CheckPredictionTest, ALogHeldNowIsLeftAsTheToolSays) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest("exe=probe.exe\nstdout=logs/out.txt\nkeep=1\n");
  const std::filesystem::path log = game->root() / "logs" / "out.txt";
  std::filesystem::create_directories(log.parent_path());
  writeFile(log, "the running game's log\n");
  const std::filesystem::path ready = game->root().parent_path() / "hold.ready";
  const std::filesystem::path release = game->root().parent_path() / "hold.release";
  RunningProcess holder = spawnProcess(SharedSessions::get().wine().command(
      {paths.testProgram("hold_file").string(), windowsPathOf(log), windowsPathOf(ready), windowsPathOf(release)}));
  ASSERT_TRUE(waitForFile(ready, 60s)) << "hold_file.exe did not open the log";

  std::optional<json::Value> windows = windowsReport(*game);
  ASSERT_TRUE(windows);
  EXPECT_EQ(codesOf(*windows), std::vector<std::string>{"TV093"});
  EXPECT_TRUE((*windows)["launch"]["stdout"]["written"].boolean);
  EXPECT_EQ(launch(*game).code, 0);
  std::optional<probe::ProbeReport> received = waitForReport(game->root() / "report.txt");
  ASSERT_TRUE(received) << "the game did not report";
  EXPECT_EQ(received->standardOutput.kind, "char") << "the null device";
  writeFile(release, "");
  holder.wait(30s);
  EXPECT_EQ(readWholeFile(log), "the running game's log\n");
  EXPECT_FALSE(std::filesystem::exists(game->root() / "logs" / "out.1.txt")) << "a log held open was kept";
}

}  // namespace
}  // namespace tollvane::e2e
