// The DLLs a game needs, as the Windows tollvane-check names them on the machine it runs on,
// beside what Wine's loader says when it starts that game: a DLL nobody shipped, imported by the
// game's own DLL; and msvcp140.dll, which Wine builds in, with and without it in the system
// folder (moved aside for one test, as a machine without the Visual C++ Redistributable lacks it).
#include <algorithm>

#include "tests/e2e/suite.h"
#include "tests/support/json.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

class CheckLibrariesTest : public LauncherTest {
 protected:
  std::filesystem::path libraries() const { return paths.windowsBuild / "tests" / "libraries"; }

  std::optional<json::Value> windowsReport(const GameFolder& game) {
    ProcessOptions options = SharedSessions::get().wine().command(
        {(paths.windowsBuild / "tollvane-check.exe").string(), "--format", "json", windowsPathOf(game.root())});
    const std::filesystem::path output = game.root().parent_path() / "check.json";
    options.standardOutput = output;
    ExitStatus status = runProcess(options, 120s);
    EXPECT_FALSE(status.timedOut || status.signaled);
    EXPECT_NE(status.code, 2) << "the tool could not run";
    return json::parse(readWholeFile(output));
  }

  // The game started by Wine's loader itself, with the loader's own errors on: its exit status and
  // what the loader said.
  CommandResult runGame(const GameFolder& game, const std::string& exe) {
    ProcessOptions options = SharedSessions::get().wine().command({(game.root() / exe).string()});
    for (auto& [name, value] : options.setEnvironment) {
      if (name == "WINEDEBUG") value = "-all,err+module";
    }
    const std::filesystem::path output = game.root().parent_path() / "game-errors.txt";
    options.standardError = output;
    ExitStatus status = runProcess(options, 60s);
    return {status, readWholeFile(output)};
  }
};

// The findings of one code, as "message" texts.
std::vector<std::string> messagesOf(const json::Value& report, std::string_view code) {
  std::vector<std::string> messages;
  for (const json::Value& finding : report["findings"].items) {
    if (finding["code"].text == code) messages.push_back(finding["message"].text);
  }
  return messages;
}

TEST_F(CheckLibrariesTest, ADllNobodyShippedIsNamedAndTheGameCannotStart) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(libraries() / "needs_engine.exe", "bin/needs_engine.exe");
  game->copyInto(libraries() / "tollvane_engine.dll", "bin/tollvane_engine.dll");
  game->writeManifest("exe=bin/needs_engine.exe\n");

  std::optional<json::Value> report = windowsReport(*game);
  ASSERT_TRUE(report);
  const std::vector<std::string> missing = messagesOf(*report, "TV082");
  ASSERT_EQ(missing.size(), 1u) << readWholeFile(game->root().parent_path() / "check.json");
  EXPECT_NE(missing[0].find("`tollvane_missing_component.dll` (imported by `tollvane_engine.dll`)"), std::string::npos)
      << missing[0];

  // The launcher starts it and is gone; the loader then ends the game for want of that DLL.
  EXPECT_EQ(launch(*game).code, 0);
  CommandResult started = runGame(*game, "bin/needs_engine.exe");
  EXPECT_NE(started.status.code, 0);
  EXPECT_NE(started.output.find("tollvane_missing_component.dll"), std::string::npos) << started.output;
}

// Watched (watch=), the game that the system refuses gets the launcher's message 7: the one the
// Windows tool predicts.
TEST_F(CheckLibrariesTest, AWatchedGameWithoutItsDllGetsTheBoxTheToolPredicts) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(libraries() / "needs_engine.exe", "bin/needs_engine.exe");
  game->copyInto(libraries() / "tollvane_engine.dll", "bin/tollvane_engine.dll");
  game->writeManifest("exe=bin/needs_engine.exe\nwatch=10\n");
  std::optional<json::Value> report = windowsReport(*game);
  ASSERT_TRUE(report);
  ASSERT_FALSE((*report)["failure"].isNull()) << readWholeFile(game->root().parent_path() / "check.json");
  EXPECT_EQ((*report)["failure"]["message"].number, 7);
  EXPECT_NE((*report)["failure"]["text"].text.find("0xC0000135"), std::string::npos) << (*report)["failure"]["text"].text;
  BoxRun run = launchExpectingBox(*game);
  ASSERT_EQ(run.texts.size(), 1u) << "the launcher showed no box";
  EXPECT_EQ(run.texts[0].utf8(), (*report)["failure"]["text"].text);
  EXPECT_EQ(run.exit.code, static_cast<int>(0xC0000135u & 0xFF)) << "the game's status, as Wine passes it on";
}

// Puts the system folder's msvcp140.dll aside for the test and back afterwards, also after a run
// that was stopped midway (the next run finds it aside and puts it back first).
class WithoutVisualCppRuntime {
 public:
  explicit WithoutVisualCppRuntime(const std::filesystem::path& prefix)
      : dll_(prefix / "drive_c" / "windows" / "system32" / "msvcp140.dll"), aside_(dll_.string() + ".tollvane-aside") {
    if (std::filesystem::exists(aside_) && !std::filesystem::exists(dll_)) std::filesystem::rename(aside_, dll_);
    std::filesystem::rename(dll_, aside_);
  }
  ~WithoutVisualCppRuntime() {
    std::error_code ignored;
    std::filesystem::rename(aside_, dll_, ignored);
  }
  WithoutVisualCppRuntime(const WithoutVisualCppRuntime&) = delete;
  WithoutVisualCppRuntime& operator=(const WithoutVisualCppRuntime&) = delete;

 private:
  std::filesystem::path dll_;
  std::filesystem::path aside_;
};

TEST_F(CheckLibrariesTest, TheVisualCppRuntimeIsNamedWhereTheMachineLacksIt) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(libraries() / "needs_vc_runtime.exe", "game.exe");
  game->writeManifest("exe=game.exe\n");

  // Wine builds msvcp140.dll in: found, and the game runs.
  std::optional<json::Value> found = windowsReport(*game);
  ASSERT_TRUE(found);
  EXPECT_TRUE(messagesOf(*found, "TV082").empty()) << readWholeFile(game->root().parent_path() / "check.json");
  CommandResult ran = runGame(*game, "game.exe");
  EXPECT_EQ(ran.status.code, 0) << ran.output;

  const std::filesystem::path prefix = SharedSessions::get().wine().prefix();
  ASSERT_TRUE(std::filesystem::exists(prefix / "drive_c" / "windows" / "system32" / "msvcp140.dll"));
  WithoutVisualCppRuntime without(prefix);
  std::optional<json::Value> lacking = windowsReport(*game);
  ASSERT_TRUE(lacking);
  const std::vector<std::string> missing = messagesOf(*lacking, "TV082");
  ASSERT_EQ(missing.size(), 1u) << readWholeFile(game->root().parent_path() / "check.json");
  for (std::string_view said : {"`msvcp140.dll` (imported by `game.exe`), part of the Visual C++ 2015–2022 runtime",
                                "install the Visual C++ 2015–2022 Redistributable (x64)"}) {
    EXPECT_NE(missing[0].find(said), std::string::npos) << missing[0];
  }
  CommandResult failed = runGame(*game, "game.exe");
  EXPECT_NE(failed.status.code, 0);
  EXPECT_NE(failed.output.find("msvcp140.dll"), std::string::npos) << failed.output;
}

}  // namespace
}  // namespace tollvane::e2e
