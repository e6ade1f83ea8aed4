// A batch script at the length limit of cmd.exe's command line. cmd.exe refuses a line of more than
// 8191 units without running the script and exits 0, so the launcher must refuse it first and say
// so, rather than report a start that never happened. Wine's cmd.exe runs lines up to 8221 units,
// so a line just past 8191 would run under Wine: the refusal seen here is the launcher's own.
#include <thread>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBatchLineLimit = 8191;

// The one argument that makes cmd.exe's whole line `lineUnits` long:
//   cmd.exe /e:ON /v:OFF /d /c ""<script>" C:\xxx...x"
// An absolute value is passed as written, and C, :, \ and x need no quotes.
std::string argumentForLine(const std::string& script, std::size_t lineUnits) {
  const std::size_t fixed = std::string_view("cmd.exe /e:ON /v:OFF /d /c \"\"").size() + script.size() +
                            std::string_view("\" ").size() + std::string_view("C:\\").size() +
                            std::string_view("\"").size();
  return "C:\\" + std::string(lineUnits - fixed, 'x');
}

class BatchLimitTest : public LauncherTest {
 protected:
  // A script that records that it ran and the argument it got; the line carries that argument.
  std::string layOut(const GameFolder& game, std::size_t lineUnits) {
    writeFile(game.root() / "start.bat", "@echo off\r\necho %~1>\"%~dp0ran.txt\"\r\n");
    std::string script = windowsPathOf(game.root() / "start.bat");
    std::string argument = argumentForLine(script, lineUnits);
    game.writeManifest("exe=start.bat\narg=" + argument + "\n");
    return argument;
  }
};

TEST_F(BatchLimitTest, ALineOfExactly8191UnitsRunsTheScript) {
  std::unique_ptr<GameFolder> game = makeGame();
  std::string argument = layOut(*game, kBatchLineLimit);
  ExitStatus status = launch(*game);
  EXPECT_FALSE(status.timedOut);
  EXPECT_EQ(status.code, 0);
  ASSERT_TRUE(waitForFile(game->root() / "ran.txt", 30s)) << "the script did not run";
  // cmd.exe may still be writing when the file appears.
  std::string ran;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       ran != argument + "\r\n" && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(100ms)) {
    ran = readWholeFile(game->root() / "ran.txt");
  }
  EXPECT_EQ(ran, argument + "\r\n") << "the whole line reached the script";
}

TEST_F(BatchLimitTest, OneUnitMoreIsRefusedWithMessage6AndStartsNothing) {
  std::unique_ptr<GameFolder> game = makeGame();
  layOut(*game, kBatchLineLimit + 1);
  std::string before = snapshotOf(game->root());

  BoxRun run = launchExpectingBox(*game);

  EXPECT_FALSE(run.exit.timedOut);
  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(run.windowsClosed, 1);
  ASSERT_EQ(run.texts.size(), 1u);
  // Wine's text for ERROR_FILENAME_EXCED_RANGE.
  EXPECT_EQ(run.texts[0].utf8(),
            withGamePath("Could not start {game}\\start.bat: File name is too long. (os error 206)", *game));
  EXPECT_TRUE(run.createProcessCalls.empty()) << "cmd.exe was started";
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(std::filesystem::exists(game->root() / "ran.txt"));
  EXPECT_EQ(snapshotOf(game->root()), before);
}

}  // namespace
}  // namespace tollvane::e2e
