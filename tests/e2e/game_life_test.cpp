// The game's life in the launcher, as a store client sees it: with wait=game the launcher stays
// until the game and all it started have ended and passes the game's status on; with watch= a game
// that stops at once gets message 7; keep= keeps the earlier sessions' logs; a running game's log
// is never cut. Without these keys the launcher starts the game exactly as before.
#include <algorithm>
#include <functional>
#include <map>

#include "launcher/box_texts.h"
#include "launcher/game_life.h"
#include "launcher/messages.h"
#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

// What store_client.exe wrote down about the launcher it started and waited for.
struct StoreView {
  ExitStatus client;
  std::map<std::string, std::string> report;

  std::uint32_t status() const { return static_cast<std::uint32_t>(std::stoul(report.at("status"), nullptr, 16)); }
};

std::map<std::string, std::string> keyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return values;
}

struct StoreOptions {
  bool job = false;                    // the store keeps the launcher in a job of its own
  std::optional<unsigned> endAfterMs;  // the store ends the launcher then ("Stop")
  std::vector<std::pair<std::string, std::string>> environment;
};

class GameLifeTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    ASSERT_TRUE(built(paths.testProgram("store_client")));
  }

  // The store client's command for the launcher of `game`; its report goes to `reportFile`.
  ProcessOptions storeCommand(const GameFolder& game, const StoreOptions& options,
                              const std::filesystem::path& reportFile) const {
    const std::filesystem::path lineFile = game.root().parent_path() / "store-line.txt";
    std::string bytes;
    for (char16_t unit : launcherCommandLine(game, u"")) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    writeFile(lineFile, bytes);
    std::vector<std::string> command{paths.testProgram("store_client").string()};
    if (options.job) command.push_back("--job");
    if (options.endAfterMs) {
      command.push_back("--end-after");
      command.push_back(std::to_string(*options.endAfterMs));
    }
    command.insert(command.end(), {windowsPathOf(reportFile), windowsPathOf(game.launcher()), windowsPathOf(lineFile)});
    ProcessOptions process = SharedSessions::get().wine().command(command);
    // A store client is on the player's desktop, and so whatever it starts.
    process.setEnvironment.emplace_back("DISPLAY", SharedSessions::get().display().display());
    process.setEnvironment.insert(process.setEnvironment.end(), options.environment.begin(), options.environment.end());
    return process;
  }

  StoreView startAsStore(const GameFolder& game, const StoreOptions& options = {}) {
    const std::filesystem::path reportFile = game.root().parent_path() / "store-report.txt";
    std::filesystem::remove(reportFile);
    StoreView view;
    view.client = runProcess(storeCommand(game, options, reportFile), 90s);
    view.report = keyValues(readWholeFile(reportFile));
    EXPECT_EQ(view.client.code, 0) << "the store client failed";
    EXPECT_TRUE(view.report.contains("status")) << "no report from the store client";
    return view;
  }

  // The store client on the display, every box closed as a player would.
  BoxRun startAsStoreExpectingBox(const GameFolder& game, const StoreOptions& options, StoreView& view) {
    const std::filesystem::path reportFile = game.root().parent_path() / "store-report.txt";
    std::filesystem::remove(reportFile);
    BoxRun run = runAndCloseBoxes(storeCommand(game, options, reportFile), SharedSessions::get().display(),
                                  {.relay = false, .traceFile = game.root().parent_path() / "box-trace.txt"});
    view.client = run.exit;
    view.report = keyValues(readWholeFile(reportFile));
    EXPECT_TRUE(view.report.contains("status")) << "no report from the store client";
    return run;
  }

  std::unique_ptr<GameFolder> gameWithProbe(std::string_view manifest, std::string_view suffix = "") {
    std::unique_ptr<GameFolder> game = makeGame(suffix);
    game->copyInto(probe(), "probe.exe");
    game->writeManifest(manifest);
    return game;
  }
};

// The status comes from the game, after it has ended; without wait= the store sees the launcher's 0
// while the game still runs, as before.
TEST_F(GameLifeTest, WaitPassesTheGamesExitStatusOnOnceItHasEnded) {
  struct Case {
    const char* manifest;
    const char* exitStatus;
    std::uint32_t seen;
    bool gameEndedFirst;
  };
  const Case cases[] = {
      {"exe=probe.exe\nwait=game\n", "3", 3, true},
      {"exe=probe.exe\nwait=game\n", "0xC0000005", 0xC0000005, true},
      {"exe=probe.exe\nwait=game\n", "0", 0, true},
      {"exe=probe.exe\n", "3", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.manifest) + " status " + c.exitStatus);
    std::unique_ptr<GameFolder> game = gameWithProbe(c.manifest);
    const std::filesystem::path done = game->root() / "report.txt.done";
    StoreView view = startAsStore(*game, {.environment = {{"PROBE_HOLD_MS", "4000"}, {"PROBE_EXIT_STATUS", c.exitStatus}}});
    EXPECT_EQ(view.status(), c.seen);
    EXPECT_EQ(std::filesystem::exists(done), c.gameEndedFirst) << "the store saw the end before the game's";
    EXPECT_TRUE(waitForFile(done, 30s));
  }
}

// A child that the game starts and that outlives it keeps the launcher waiting, also when the
// launcher itself runs inside the store's job (nested jobs); the status is still the game's own.
TEST_F(GameLifeTest, AChildThatOutlivesTheGameKeepsTheLauncherWaiting) {
  for (bool storeJob : {false, true}) {
    SCOPED_TRACE(storeJob ? "inside the store's job" : "without a job of the store's");
    std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nwait=game\n", storeJob ? "-job" : "");
    StoreView view = startAsStore(
        *game, {.job = storeJob, .environment = {{"PROBE_CHILD_MS", "3000"}, {"PROBE_EXIT_STATUS", "7"}}});
    EXPECT_EQ(view.status(), 7u);
    EXPECT_EQ(view.report["in_job"], storeJob ? "1" : "0");
    std::optional<probe::ProbeReport> report = waitForReport(game->root() / "report.txt", 1s);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->childPid);
    EXPECT_NE(*report->childPid, 0u) << "the game could not start its child";
    EXPECT_TRUE(std::filesystem::exists(game->root() / "report.txt.child.done"))
        << "the launcher ended before the game's child";
  }
}

// The store ends the launcher while it waits: the game runs on to its own end, since the launcher's
// job ends nothing when its handle closes.
TEST_F(GameLifeTest, TheLauncherNeverEndsTheGame) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nwait=game\n");
  const std::filesystem::path done = game->root() / "report.txt.done";
  StoreView view = startAsStore(*game, {.endAfterMs = 1000, .environment = {{"PROBE_HOLD_MS", "5000"}}});
  EXPECT_EQ(view.status(), 1u) << "ended by the store";
  EXPECT_FALSE(std::filesystem::exists(done)) << "the launcher was not waiting for the game";
  EXPECT_TRUE(waitForFile(done, 30s)) << "the game was ended with the launcher";
}

// Under Wine the first window on the desktop starts the desktop's own process, which lives as long
// as any program is on the desktop. A game whose window is the first, while another program joins
// the desktop and stays after the game: the launcher still ends with the game, since that process
// is never in the game's job. (desktop_user.exe; the other program waits for the game's window
// and holds the desktop until the test lets it go, a minute at most.)
TEST_F(GameLifeTest, TheDesktopsProcessNeverKeepsTheLauncherWaiting) {
  ASSERT_TRUE(built(paths.testProgram("desktop_user")));
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(paths.testProgram("desktop_user"), "game.exe");
  const std::filesystem::path shown = game->root().parent_path() / "shown";
  const std::filesystem::path ready = game->root().parent_path() / "ready";
  const std::filesystem::path release = game->root().parent_path() / "release";
  game->writeManifest("exe=game.exe\nwait=game\nverbatim=game\nverbatim=" + windowsPathOf(shown) + "\nverbatim=" +
                      windowsPathOf(ready) + "\n");
  ProcessOptions otherOptions = SharedSessions::get().wine().command(
      {paths.testProgram("desktop_user").string(), "other", windowsPathOf(shown), windowsPathOf(ready),
       windowsPathOf(release)});
  otherOptions.setEnvironment.emplace_back("DISPLAY", SharedSessions::get().display().display());
  RunningProcess other = spawnProcess(otherOptions);
  StoreView view = startAsStore(*game);
  const bool otherStillRan = !other.poll();
  writeFile(release, "");
  EXPECT_EQ(view.status(), 5u) << "the game's own status";
  EXPECT_TRUE(std::filesystem::exists(ready)) << "the other program never joined the desktop";
  EXPECT_TRUE(otherStillRan) << "the launcher waited until the other program had left the desktop";
  ExitStatus otherEnd = other.wait(90s);
  EXPECT_EQ(otherEnd.code, 0) << "the other program";
}

// The calls, in order: the job and its port before the start, the game created suspended, put in
// the job and then resumed, blocking waits on the port. Without the keys: none of them, and the
// start's flags as ever.
TEST_F(GameLifeTest, TheJobInTheTraceAndNoneWithoutTheKeys) {
  const char* const kCalls[] = {"KERNEL32.CreateJobObjectW",   "KERNEL32.CreateIoCompletionPort",
                                "KERNEL32.SetInformationJobObject", "KERNEL32.CreateProcessW",
                                "KERNEL32.AssignProcessToJobObject", "KERNEL32.ResumeThread",
                                "KERNEL32.GetQueuedCompletionStatus", "KERNEL32.WaitForSingleObject"};
  auto traceOf = [&](std::string_view manifest, std::string_view suffix) {
    std::unique_ptr<GameFolder> game = gameWithProbe(manifest, suffix);
    const std::filesystem::path trace = game->root().parent_path() / "relay.txt";
    // On the display: with wait=game the launcher has Wine's desktop made, and a desktop made
    // without a display would stay so for every box after it in this session.
    ExitStatus status = launch(*game, {.environment = {{"WINEDEBUG", "+relay"},
                                                       {"DISPLAY", SharedSessions::get().display().display()}},
                                       .wineOutput = trace});
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(waitForReport(game->root() / "report.txt"));
    return readWholeFile(trace);
  };

  const std::string waiting = traceOf("exe=probe.exe\nwait=game\n", "-wait");
  std::vector<std::string> order;
  for (std::size_t at = waiting.find(":Call KERNEL32."); at != std::string::npos; at = waiting.find(":Call KERNEL32.", at + 1)) {
    std::string name = waiting.substr(at + 6, waiting.find('(', at) - at - 6);
    if (std::find(std::begin(kCalls), std::end(kCalls), name) != std::end(kCalls) &&
        (order.empty() || order.back() != name)) {
      order.push_back(name);
    }
  }
  const std::vector<std::string> expected{"KERNEL32.CreateJobObjectW",      "KERNEL32.CreateIoCompletionPort",
                                          "KERNEL32.SetInformationJobObject", "KERNEL32.CreateProcessW",
                                          "KERNEL32.AssignProcessToJobObject", "KERNEL32.ResumeThread",
                                          "KERNEL32.GetQueuedCompletionStatus", "KERNEL32.WaitForSingleObject"};
  EXPECT_EQ(order, expected) << "the job's calls, repeats folded";
  std::vector<std::vector<RelayArgument>> starts = relayCalls(waiting, "KERNEL32.CreateProcessW");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].at(5).value & 0xFFFFFFFF, 0x08000404u) << "CREATE_SUSPENDED added, nothing else";
  std::vector<std::vector<RelayArgument>> settings = relayCalls(waiting, "KERNEL32.SetInformationJobObject");
  ASSERT_EQ(settings.size(), 1u) << "the job is given its port and no limit";
  EXPECT_EQ(settings[0].at(1).value & 0xFFFFFFFF, 7u) << "JobObjectAssociateCompletionPortInformation";
  for (const std::vector<RelayArgument>& wait : relayCalls(waiting, "KERNEL32.GetQueuedCompletionStatus")) {
    EXPECT_EQ(wait.at(4).value & 0xFFFFFFFF, kJobCheckMilliseconds) << "a blocking wait, asking the job when silent";
  }

  const std::string plain = traceOf("exe=probe.exe\n", "-plain");
  for (const char* call : kCalls) {
    if (std::string_view(call) == "KERNEL32.CreateProcessW") continue;
    EXPECT_TRUE(relayCalls(plain, call).empty()) << call << " without wait= or watch=";
  }
  std::vector<std::vector<RelayArgument>> plainStarts = relayCalls(plain, "KERNEL32.CreateProcessW");
  ASSERT_EQ(plainStarts.size(), 1u);
  EXPECT_EQ(plainStarts[0].at(5).value & 0xFFFFFFFF, 0x08000400u);
}

std::string stoppedBoxText(std::uint32_t status, bool batchScript) {
  return stoppedText(builtInBoxTexts(), status, batchScript, "", [](std::uint32_t) -> std::optional<std::string> {
    return std::nullopt;
  });
}

// A game whose DLL is missing ends in the loader with 0xC0000135 (for real: the DLL it imports is
// left out); a batch script whose program is missing ends with cmd.exe's 9009. Both get message 7
// and pass their status on; a game that ends well at once gets no box.
TEST_F(GameLifeTest, WatchShowsWhyTheGameStoppedAtOnce) {
  struct Case {
    const char* name;
    std::function<void(const GameFolder&)> layOut;
    std::optional<std::string> box;
    std::uint32_t status;
  };
  const Case cases[] = {
      {"MissingDll",
       [&](const GameFolder& game) {
         game.copyInto(paths.testProgram("needs_component"), "game.exe");
         game.writeManifest("exe=game.exe\nwatch=10\n");
       },
       stoppedBoxText(0xC0000135, false), 0xC0000135},
      // The line after the missing program makes Wine 10's cmd.exe pass 9009 on as Windows' and
      // Wine 8's do; alone, Wine 10's would end with 1.
      {"BatchScriptsProgramMissing",
       [](const GameFolder& game) {
         writeFile(game.root() / "start.bat", "@echo off\r\nno-such-program.exe\r\nexit /b %ERRORLEVEL%\r\n");
         game.writeManifest("exe=start.bat\nwatch=10\nwait=game\n");
       },
       stoppedBoxText(9009, true), 9009},
      {"QuickZero",
       [&](const GameFolder& game) {
         game.copyInto(probe(), "probe.exe");
         game.writeManifest("exe=probe.exe\nwatch=10\n");
       },
       std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GameFolder> game = makeGame(std::string("-") + c.name);
    c.layOut(*game);
    StoreView view;
    BoxRun run = startAsStoreExpectingBox(*game, {}, view);
    EXPECT_EQ(run.exit.code, 0) << "the store client";
    EXPECT_EQ(view.status(), c.status);
    EXPECT_EQ(run.windowsClosed, c.box ? 1 : 0);
    ASSERT_EQ(run.texts.size(), c.box ? 1u : 0u);
    if (c.box) EXPECT_EQ(run.texts[0].utf8(), *c.box);
  }
}

// Message 7 speaks the installer's language as the failure boxes do: a studio's launcher with
// Swedish words (tests/support/swedish_messages.txt), `language=sv` on a display in English.
TEST_F(GameLifeTest, WatchShowsItsBoxInTheInstallersLanguage) {
  const std::filesystem::path swedish = paths.windowsBuild / "tests" / "studio" / "ashen.exe";
  ASSERT_TRUE(built(swedish));
  std::unique_ptr<GameFolder> game = makeGame();
  std::filesystem::copy_file(swedish, game->launcher(), std::filesystem::copy_options::overwrite_existing);
  game->copyInto(paths.testProgram("needs_component"), "game.exe");
  game->writeManifest("exe=game.exe\nwatch=10\nlanguage=sv\n");
  ProcessOptions options = SharedSessions::get().wine().command({game->launcher().string()});
  options.setEnvironment.insert(options.setEnvironment.end(), {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}});
  BoxRun run = runAndCloseBoxes(options, SharedSessions::get().display(),
                                {.traceFile = game->root().parent_path() / "trace.txt", .caption = "Ashen Tide"});
  EXPECT_EQ(run.windowsClosed, 1) << "one box captioned Ashen Tide";
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(),
            "Ashen Tide avslutades direkt efter starten.\n\nEn komponent som spelet beh\xC3\xB6ver saknas. Installera om "
            "Ashen Tide.\n\nSlutstatus: 0xC0000135");
}

// A game still running when the watch ends: the launcher exits 0 then and leaves it be.
TEST_F(GameLifeTest, WatchEndsWithZeroWhileTheGameRunsOn) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nwatch=1\n");
  const std::filesystem::path done = game->root() / "report.txt.done";
  StoreView view = startAsStore(*game, {.environment = {{"PROBE_HOLD_MS", "8000"}, {"PROBE_EXIT_STATUS", "5"}}});
  EXPECT_EQ(view.status(), 0u);
  EXPECT_FALSE(std::filesystem::exists(done));
  EXPECT_TRUE(waitForFile(done, 30s));
}

// Both keys: the watch decides the box, the wait when the launcher ends. A game still running when
// the watch is over is waited for silently; a game that stops at once gets its box, and what it
// started still keeps the launcher after the box is closed. The status is the game's either way.
TEST_F(GameLifeTest, WatchAndWaitTogether) {
  {
    SCOPED_TRACE("the game runs on past the watch");
    std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nwatch=1\nwait=game\n", "-past");
    StoreView view = startAsStore(*game, {.environment = {{"PROBE_HOLD_MS", "4000"}, {"PROBE_EXIT_STATUS", "5"}}});
    EXPECT_EQ(view.status(), 5u);
    EXPECT_TRUE(std::filesystem::exists(game->root() / "report.txt.done")) << "the launcher ended with the watch";
  }
  {
    SCOPED_TRACE("the game crashes at once, its child runs on");
    std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nwatch=10\nwait=game\n", "-crash");
    StoreView view;
    BoxRun run = startAsStoreExpectingBox(
        *game, {.environment = {{"PROBE_CHILD_MS", "6000"}, {"PROBE_EXIT_STATUS", "0xC0000005"}}}, view);
    EXPECT_EQ(view.status(), 0xC0000005u);
    ASSERT_EQ(run.texts.size(), 1u);
    EXPECT_EQ(run.texts[0].utf8(), stoppedBoxText(0xC0000005, false));
    std::optional<probe::ProbeReport> report = waitForReport(game->root() / "report.txt", 1s);
    ASSERT_TRUE(report && report->childPid);
    EXPECT_NE(*report->childPid, 0u) << "the game could not start its child";
    EXPECT_TRUE(std::filesystem::exists(game->root() / "report.txt.child.done"))
        << "the launcher ended with the box, before the game's child";
  }
}

// keep=2 after three starts: the last session's log, the one before in game.1.log, the first in
// game.2.log; a fourth start drops the first. A start that fails after the game check keeps them.
TEST_F(GameLifeTest, KeepKeepsTheEarlierSessionsLogs) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nstdout=logs/game.log\nstderr=logs/game.log\nkeep=2\n");
  std::filesystem::create_directories(game->root() / "logs");
  auto start = [&](const std::string& session) {
    std::filesystem::remove(game->root() / "report.txt");
    ExitStatus status = launch(*game, {.environment = {{"PROBE_STDOUT", session}}});
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(waitForReport(game->root() / "report.txt"));
  };
  auto log = [&](const char* name) { return readWholeFile(game->root() / "logs" / name); };
  start("one");
  start("two");
  start("three");
  EXPECT_EQ(log("game.log"), "three\nprobe stderr\n");
  EXPECT_EQ(log("game.1.log"), "two\nprobe stderr\n");
  EXPECT_EQ(log("game.2.log"), "one\nprobe stderr\n");
  start("four");
  EXPECT_EQ(log("game.2.log"), "two\nprobe stderr\n");
  EXPECT_FALSE(std::filesystem::exists(game->root() / "logs" / "game.3.log"));

  // A bad working directory fails the start after the logs are opened: the last session is kept.
  game->writeManifest("exe=probe.exe\ncwd=nowhere\nstdout=" + windowsPathOf(game->root() / "logs" / "game.log") +
                      "\nkeep=2\n");
  BoxRun run = launchExpectingBox(*game, false);
  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(log("game.log"), "");
  EXPECT_EQ(log("game.1.log"), "four\nprobe stderr\n");
  EXPECT_EQ(log("game.2.log"), "three\nprobe stderr\n");
}

// A second start while the game still writes its log: that log stays whole, byte for byte, and the
// second start's output goes to the null device.
TEST_F(GameLifeTest, ARunningGamesLogIsNeverCut) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nstdout=game.log\nkeep=1\n");
  const std::filesystem::path log = game->root() / "game.log";
  ExitStatus first = launch(*game, {.environment = {{"PROBE_HOLD_MS", "6000"}, {"PROBE_LATE_OUTPUT", "1"}}});
  EXPECT_EQ(first.code, 0);
  ASSERT_TRUE(waitForReport(game->root() / "report.txt"));
  const std::string before = readWholeFile(log);
  EXPECT_EQ(before, "probe stdout\n");

  const std::filesystem::path secondReport = game->root() / "second.txt";
  ExitStatus second = launch(*game, {.environment = {{"PROBE_REPORT", windowsPathOf(secondReport)}, {"PROBE_STDOUT", "second"}}});
  EXPECT_EQ(second.code, 0);
  std::optional<probe::ProbeReport> report = waitForReport(secondReport);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->standardOutput.kind, "char") << "the second start's output goes to the null device";
  EXPECT_EQ(readWholeFile(log), before) << "the running game's log was touched";
  EXPECT_FALSE(std::filesystem::exists(game->root() / "game.1.log")) << "a running game's log is not kept either";

  ASSERT_TRUE(waitForFile(game->root() / "report.txt.done", 30s));
  EXPECT_EQ(readWholeFile(log), "probe stdout\nprobe stdout late\n") << "the first game's lines, and nothing before them";
}

}  // namespace
}  // namespace tollvane::e2e
