// Successful launches, checked through what the probe game received: command line, working
// directory, environment, standard handles and output files; the launcher's prompt exit; and what
// it loads only when a box is due.
#include <algorithm>
#include <cctype>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;
using probe::ProbeReport;

// Starts a small probe program through the launcher and compares the report it writes, and the
// files it leaves, with what the manifest asked for. Most tests follow one path: make a folder,
// copy the probe in, write the manifest, launch, wait for the report, compare. The wait is needed
// because the launcher exits while the game still runs. What the probe cannot see, such as
// creation flags or modules looked up, is read from Wine's traces instead, and two tests provoke a
// failure box to examine its text and its visual style.
bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

class LaunchSuccessTest : public LauncherTest {
 protected:
  // Launches, expects status 0, and gives the probe's report.
  std::optional<ProbeReport> launchAndReport(const GameFolder& game, const std::filesystem::path& report,
                                             const LaunchOptions& options = {}) {
    ExitStatus status = launch(game, options);
    EXPECT_FALSE(status.timedOut);
    EXPECT_EQ(status.code, 0) << "status 1 means a failure box was due";
    std::optional<ProbeReport> parsed = waitForReport(report);
    EXPECT_TRUE(parsed) << "the game did not report from " << report;
    return parsed;
  }

  // Launches the probe alone (`exe=probe.exe`) with Wine's trace `channels` on and gives the
  // trace's text, or nothing when the game did not report.
  std::optional<std::string> traceOfProbeLaunch(const GameFolder& game, const std::string& channels) {
    game.copyInto(probe(), "probe.exe");
    game.writeManifest("exe=probe.exe\n");
    // The trace is written beside the game folder, not into it, so the folder holds nothing but
    // the game's own files.
    std::filesystem::path trace = game.root().parent_path() / "wine-trace.txt";
    std::optional<ProbeReport> report =
        launchAndReport(game, game.root() / "report.txt", {.environment = {{"WINEDEBUG", channels}}, .wineOutput = trace});
    if (!report) return std::nullopt;
    return readWholeFile(trace);
  }
};

TEST_F(LaunchSuccessTest, GameReceivesTheManifestsArgumentsDirectoryEnvironmentAndFiles) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "bin/probe.exe");
  std::filesystem::create_directories(game->root() / "data");
  // The manifest uses CRLF line ends, repeats one argument and has spaces after the last file
  // name. The expectations below hold only if the carriage returns and those spaces are dropped
  // and the repeated argument is kept.
  game->writeManifest(
      "# written by Tollvane Setup\r\n"
      "exe=bin/probe.exe\r\n"
      "cwd=data\r\n"
      "arg=-windowed\r\n"
      "arg=C:\\Tools\\x y.cfg\r\n"
      "arg=C:\\Tools\\x y.cfg\r\n"
      "env=TOLLVANE_MODE=demo=1\r\n"
      "env=TOLLVANE_EMPTY=\r\n"
      "stdout=logs.out\r\n"
      "stderr=logs.err   \r\n");
  // The report is looked for beside the probe in bin, although the working directory is data. The
  // extra variable goes to the launcher itself, to show that the manifest's env lines add to the
  // inherited environment rather than replace it.
  std::optional<ProbeReport> report = launchAndReport(*game, game->root() / "bin" / "report.txt",
                                                      {.environment = {{"TOLLVANE_FROM_PARENT", "kept"}}});
  ASSERT_TRUE(report);

  std::string folder = windowsPathOf(game->root());
  std::string program = folder + "\\bin\\probe.exe";
  EXPECT_TRUE(report->commandLine.starts_with("\"" + program + "\" ")) << report->commandLine;
  // An argument that is not an absolute path is resolved against the game folder, even one that
  // looks like an option: "-windowed" arrives as folder\-windowed. The absolute path arrives
  // unchanged and as one argument despite its space, so the command line must have quoted it.
  EXPECT_EQ(report->argv,
            (std::vector<std::string>{program, folder + "\\-windowed", "C:\\Tools\\x y.cfg", "C:\\Tools\\x y.cfg"}));
  EXPECT_EQ(report->currentDirectory, folder + "\\data");
  // The name ends at the first equals sign after "env=", and the rest is the value:
  // "TOLLVANE_MODE=demo=1" gives "demo=1".
  EXPECT_EQ(report->environmentValue("TOLLVANE_MODE"), "demo=1");
  EXPECT_EQ(report->environmentValue("TOLLVANE_EMPTY"), "");
  EXPECT_EQ(report->environmentValue("TOLLVANE_FROM_PARENT"), "kept");
  // 0x100 is STARTF_USESTDHANDLES. The other flags are masked out, so they may change without
  // failing the test.
  EXPECT_EQ(report->startupFlags & 0x100u, 0x100u) << "standard handles passed";
  EXPECT_EQ(report->standardInput.kind, "char") << "standard input is the null device";
  // Reading the null device gives end of file at once, so the probe counts no bytes and does not
  // block.
  EXPECT_EQ(report->stdinBytes, 0u);
  // Output files are resolved against the working directory, not the game folder.
  EXPECT_EQ(report->standardOutput.kind, "disk");
  EXPECT_TRUE(endsWith(report->standardOutput.path, "\\data\\logs.out")) << report->standardOutput.path;
  EXPECT_EQ(report->standardError.kind, "disk");
  EXPECT_TRUE(endsWith(report->standardError.path, "\\data\\logs.err")) << report->standardError.path;
  EXPECT_EQ(readWholeFile(game->root() / "data" / "logs.out"), "probe stdout\n");
  EXPECT_EQ(readWholeFile(game->root() / "data" / "logs.err"), "probe stderr\n");
}

TEST_F(LaunchSuccessTest, WithoutOutputFilesBothStreamsGoToTheNullDevice) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest("exe=probe.exe");  // no final line feed
  std::optional<ProbeReport> report = launchAndReport(*game, game->root() / "report.txt");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->currentDirectory, windowsPathOf(game->root())) << "the game folder by default";
  EXPECT_EQ(report->standardOutput.kind, "char");
  EXPECT_EQ(report->standardError.kind, "char");
  // The handles must be usable as well as present: the game's writes succeed and their data is
  // discarded.
  EXPECT_EQ(report->stdoutWrite, "ok");
  EXPECT_EQ(report->stderrWrite, "ok");
}

TEST_F(LaunchSuccessTest, OutputFileInAMissingFolderFallsBackToTheNullDeviceSilently) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  // Only stdout points into a missing folder. stderr is valid, which shows that each stream falls
  // back on its own.
  game->writeManifest("exe=probe.exe\nstdout=no/such/folder/out.txt\nstderr=err.txt\n");
  std::optional<ProbeReport> report = launchAndReport(*game, game->root() / "report.txt");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->standardOutput.kind, "char");
  EXPECT_EQ(report->stdoutWrite, "ok");
  EXPECT_EQ(report->standardError.kind, "disk");
  EXPECT_EQ(readWholeFile(game->root() / "err.txt"), "probe stderr\n");
  // The launcher does not create the missing folders of an output path inside the game folder.
  EXPECT_FALSE(std::filesystem::exists(game->root() / "no"));
}

TEST_F(LaunchSuccessTest, LauncherExitsWhileTheGameStillRuns) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest("exe=probe.exe\n");
  std::filesystem::path done = game->root() / "report.txt.done";
  // The probe is told to hold for 8 seconds. If the launcher waited for it, the marker file would
  // already exist when launch returns; the 30 seconds allowed below leave room for the hold and a
  // slow start.
  ExitStatus status = launch(*game, {.environment = {{"PROBE_HOLD_MS", "8000"}}});
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(std::filesystem::exists(done)) << "the launcher waited for the game";
  EXPECT_TRUE(waitForFile(done, 30s)) << "the game did not run on after the launcher";
}

TEST_F(LaunchSuccessTest, LaunchersOwnArgumentsChangeNothing) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  game->writeManifest("exe=probe.exe\narg=one\nstdout=out.txt\n");
  std::filesystem::path reportPath = game->root() / "report.txt";
  std::optional<ProbeReport> plain = launchAndReport(*game, reportPath);
  ASSERT_TRUE(plain);
  // Removes the first run's report, so that what is parsed next comes from the second launch.
  std::filesystem::remove(reportPath);
  // The arguments imitate a manifest line, options, a help switch, text with a space and an empty
  // string. The second report must match the first in command line, arguments, working directory
  // and output path.
  std::optional<ProbeReport> withArguments = launchAndReport(
      *game, reportPath, {.arguments = {"exe=C:\\other.exe", "--cwd", "C:\\", "/?", "two words", ""}});
  ASSERT_TRUE(withArguments);
  EXPECT_EQ(withArguments->commandLine, plain->commandLine);
  EXPECT_EQ(withArguments->argv, plain->argv);
  EXPECT_EQ(withArguments->currentDirectory, plain->currentDirectory);
  EXPECT_EQ(withArguments->standardOutput.path, plain->standardOutput.path);
}

TEST_F(LaunchSuccessTest, GameFolderWithCharactersBeyondAscii) {
  // Latin, CJK and a character above U+FFFF, in the folder and in an argument.
  std::unique_ptr<GameFolder> game = makeGameAt(testFolder() / "Spiel \xC3\x9C\x62\x65r \xE9\x81\x8A\xE6\x88\xB2 \xF0\x9F\x8E\xAE");
  game->copyInto(probe(), "bin/probe.exe");
  // The argument and the output file name are UTF-8 bytes, with two-byte and three-byte sequences.
  // The argument is relative, so it reaches the game behind the folder's own non-ASCII path.
  game->writeManifest("exe=bin/probe.exe\narg=\xC3\xA9t\xC3\xA9\nstdout=\xE6\x97\xA5\xE5\xBF\x97.txt\n");
  std::optional<ProbeReport> report = launchAndReport(*game, game->root() / "bin" / "report.txt");
  ASSERT_TRUE(report);
  std::string folder = windowsPathOf(game->root());
  ASSERT_EQ(report->argv.size(), 2u);
  EXPECT_EQ(report->argv[0], folder + "\\bin\\probe.exe");
  EXPECT_EQ(report->argv[1], folder + "\\\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(report->currentDirectory, folder);
  EXPECT_EQ(readWholeFile(game->root() / "\xE6\x97\xA5\xE5\xBF\x97.txt"), "probe stdout\n");
}

TEST_F(LaunchSuccessTest, GameFolderLongerThan260Characters) {
  // Wine 8 cannot start a program whose own path or working directory is that long, so the
  // launcher and its manifest live in the long folder while the game and its working directory
  // are short absolute paths.
  std::filesystem::path root = testFolder();
  std::filesystem::path longFolder = root;
  // Six folders of 50 letters make 300 characters before separators, past the 260 of MAX_PATH,
  // while each name stays within the usual 255-byte limit of a Linux file name.
  for (int i = 0; i < 6; ++i) longFolder /= std::string(50, static_cast<char>('a' + i));
  std::unique_ptr<GameFolder> game = makeGameAt(longFolder / "Game");
  std::string folder = windowsPathOf(game->root());
  // Checks the test's own premise: with a shorter path the rest would pass without showing
  // anything about long ones.
  ASSERT_GT(folder.size(), 260u);
  std::filesystem::path shortGame = root / "g" / "probe.exe";
  std::filesystem::create_directories(shortGame.parent_path());
  std::filesystem::copy_file(probe(), shortGame);
  // The long folder still matters in two places: stdout names it in full, and "save/slot1" is
  // resolved against it, with its slash turned into a backslash.
  game->writeManifest("exe=" + windowsPathOf(shortGame) + "\ncwd=" + windowsPathOf(root / "g") +
                      "\nstdout=" + folder + "\\out.txt\narg=save/slot1\n");
  std::optional<ProbeReport> report = launchAndReport(*game, root / "g" / "report.txt");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->argv.size(), 2u);
  EXPECT_EQ(report->argv[1], folder + "\\save\\slot1");
  EXPECT_EQ(report->currentDirectory, windowsPathOf(root / "g"));
  EXPECT_EQ(readWholeFile(game->root() / "out.txt"), "probe stdout\n");
}

TEST_F(LaunchSuccessTest, FailureBoxFromAGameFolderLongerThan260Characters) {
  const std::filesystem::path root = testFolder();
  std::filesystem::path longFolder = root;
  for (int i = 0; i < 6; ++i) longFolder /= std::string(50, static_cast<char>('a' + i));
  std::unique_ptr<GameFolder> game = makeGameAt(longFolder / "Game");
  game->writeManifest("exe=game.exe\n");
  // The text is longer than what Wine's trace shows of a string: it is read from the box itself.
  BoxRun run = runAndCloseBoxes(SharedSessions::get().wine().command({game->launcher().string()}),
                                SharedSessions::get().display(),
                                {.relay = false,
                                 .traceFile = root / "trace.txt",
                                 .readWindow = SharedSessions::get().wine().command({paths.testProgram("read_box").string()})});
  // The box's text is obtained in two ways: windowTexts comes from the read_box program and must
  // be complete, while texts comes from the trace and is expected to be cut short.
  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.windowTexts.size(), 1u);
  std::string expected = withGamePath("{game}\\game.exe is missing.\n\nRun Tollvane Setup again to rebuild the game.", *game);
  EXPECT_GT(expected.size(), 300u);
  EXPECT_EQ(run.windowTexts[0], expected);
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_TRUE(run.texts[0].truncated) << "the trace was expected to cut this text";
  // The part the trace did keep must be the beginning of the full text, so the two sources agree
  // on the same box.
  EXPECT_TRUE(expected.starts_with(run.texts[0].start())) << run.texts[0].start();
}

// Both streams on one file, spelled the same or differently: the game's writes follow each other
// instead of overwriting each other from the start of the file.
struct SharedFileCase {
  const char* name;
  const char* standardOutput;
  const char* standardError;
  const char* file;  // relative to the game folder
};

// Inherits launchAndReport from LaunchSuccessTest and adds the spelling as the parameter.
class SharedOutputFileTest : public LaunchSuccessTest, public ::testing::WithParamInterface<SharedFileCase> {};

TEST_P(SharedOutputFileTest, HoldsTheOutputLineThenTheErrorLine) {
  const SharedFileCase& spelling = GetParam();
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  std::filesystem::create_directories(game->root() / "logs");
  // The old text is longer than the 26 characters written later, so a file that was not truncated
  // would keep a tail of it.
  writeFile(game->root() / spelling.file, "old contents that must go away, longer than the new ones\n");
  game->writeManifest(std::string("exe=probe.exe\nstdout=") + spelling.standardOutput +
                      "\nstderr=" + spelling.standardError + "\n");
  std::optional<ProbeReport> report = launchAndReport(*game, game->root() / "report.txt");
  ASSERT_TRUE(report);
  // Each probe line has 13 characters. With two independent file positions, both writes would
  // start at 0 and the file would hold just "probe stderr\n"; the expected 26 characters need a
  // shared position or appending writes.
  EXPECT_EQ(readWholeFile(game->root() / spelling.file), "probe stdout\nprobe stderr\n");
}

// Apart from the first, each case gives the two streams different text for the same file, so
// comparing the manifest's strings would not be enough to notice that they share it. The case and
// parent-folder variants rest on Windows path rules, which Wine applies on top of the Linux file
// system.
INSTANTIATE_TEST_SUITE_P(
    Spellings, SharedOutputFileTest,
    ::testing::Values(SharedFileCase{"SameText", "log.txt", "log.txt", "log.txt"},
                      SharedFileCase{"DotSlash", "log.txt", "./log.txt", "log.txt"},
                      SharedFileCase{"OtherCase", "logs/game.log", "LOGS/GAME.LOG", "logs/game.log"},
                      SharedFileCase{"ThroughParent", "logs/game.log", "logs/../logs/game.log", "logs/game.log"}),
    [](const ::testing::TestParamInfo<SharedFileCase>& info) { return std::string(info.param.name); });

TEST_F(LaunchSuccessTest, AsksForNoWindowAndInheritedHandlesOnly) {
  std::unique_ptr<GameFolder> game = makeGame();
  std::optional<std::string> trace = traceOfProbeLaunch(*game, "+relay");
  ASSERT_TRUE(trace);
  // The inner lists hold the traced arguments in the order of CreateProcessW's ten parameters: 0
  // is the application name, 4 the inherit flag, 5 the creation flags and 7 the current directory.
  // The size checks must precede the indexing.
  std::vector<std::vector<RelayArgument>> calls = relayCalls(*trace, "KERNEL32.CreateProcessW");
  ASSERT_EQ(calls.size(), 1u) << "one start, no retry";
  ASSERT_EQ(calls[0].size(), 10u);
  EXPECT_EQ(calls[0][4].value & 0xFFFFFFFF, 1u) << "bInheritHandles";
  // 0x08000000 is CREATE_NO_WINDOW and 0x400 is CREATE_UNICODE_ENVIRONMENT. Comparing for equality
  // means that a further creation flag fails the test.
  EXPECT_EQ(calls[0][5].value & 0xFFFFFFFF, 0x08000400u) << "CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT";
  ASSERT_TRUE(calls[0][0].text);
  EXPECT_EQ(calls[0][0].text->utf8(), windowsPathOf(game->root() / "probe.exe"));
  ASSERT_TRUE(calls[0][7].text);
  // The manifest has no cwd line, yet the game folder is passed explicitly, so the game does not
  // inherit the launcher's own working directory.
  EXPECT_EQ(calls[0][7].text->utf8(), windowsPathOf(game->root()));
}

// Windows passes the launcher's process error mode on to the game (Wine does not, so only the
// calls can show it): the launcher may quiet its own thread, never the process.
TEST_F(LaunchSuccessTest, LeavesTheProcessErrorModeForTheGameAsItFoundIt) {
  std::unique_ptr<GameFolder> game = makeGame();
  std::optional<std::string> trace = traceOfProbeLaunch(*game, "+relay");
  ASSERT_TRUE(trace);
  const std::string& lines = *trace;
  EXPECT_TRUE(relayCalls(lines, "KERNEL32.SetErrorMode").empty()) << "the game would inherit the mode";
  // The thread call shows that these calls reach the trace at all.
  std::vector<std::vector<RelayArgument>> threadCalls = relayCalls(lines, "KERNEL32.SetThreadErrorMode");
  ASSERT_EQ(threadCalls.size(), 1u);
  ASSERT_EQ(threadCalls[0].size(), 2u);
  // 3 is 1 | 2, the two flags named in the message. The call's second argument, where Windows
  // stores the old mode, is not checked.
  EXPECT_EQ(threadCalls[0][0].value & 0xFFFFFFFF, 3u) << "SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX";
  EXPECT_EQ(relayCalls(lines, "KERNEL32.CreateProcessW").size(), 1u);
}

// Common Controls 6, which draw the box in the current visual style, are loaded for a box; a
// launch that shows none never even looks them up (the application manifest does not name them).
TEST_F(LaunchSuccessTest, OnlyABoxLoadsItsVisualStyle) {
  auto mentionsTheStyle = [](std::string trace) {
    std::transform(trace.begin(), trace.end(), trace.begin(), [](unsigned char c) { return std::tolower(c); });
    return trace.find("microsoft.windows.common-controls") != std::string::npos;
  };

  std::unique_ptr<GameFolder> failing = makeGame("-box");
  failing->writeManifest("exe=missing.exe\n");
  std::filesystem::path boxTrace = failing->root().parent_path() / "loads.txt";
  BoxRun run = runAndCloseBoxes(SharedSessions::get().wine().command({failing->launcher().string()}),
                                SharedSessions::get().display(),
                                {.relay = false, .traceLoads = true, .traceFile = boxTrace});
  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.windowsClosed, 1);
  EXPECT_TRUE(mentionsTheStyle(readWholeFile(boxTrace))) << "the box was drawn without the visual style";

  // The launcher's own lines only: the game's console (Wine 10 starts conhost.exe for it) looks
  // the style up for itself. The launcher's thread is the one that loaded its executable.
  std::unique_ptr<GameFolder> game = makeGame("-started");
  std::optional<std::string> lookups = traceOfProbeLaunch(*game, "+actctx,+loaddll");
  ASSERT_TRUE(lookups);
  std::string escapedLauncher;
  for (char c : windowsPathOf(game->launcher())) escapedLauncher += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::size_t launcherLoaded = lookups->find(":trace:loaddll:build_module Loaded L\"" + escapedLauncher + "\"");
  ASSERT_NE(launcherLoaded, std::string::npos) << "the trace shows no load of the launcher";
  const std::size_t lineStart = lookups->rfind('\n', launcherLoaded) + 1;
  const std::string launcherThread = lookups->substr(lineStart, launcherLoaded - lineStart) + ":";
  std::string launcherLines;
  for (std::size_t at = 0; at < lookups->size();) {
    std::size_t end = std::min(lookups->find('\n', at), lookups->size());
    if (lookups->compare(at, launcherThread.size(), launcherThread) == 0) launcherLines += lookups->substr(at, end - at + 1);
    at = end + 1;
  }
  EXPECT_NE(launcherLines.find("msvcrt.dll"), std::string::npos) << "nothing traced of the launcher";
  EXPECT_FALSE(mentionsTheStyle(launcherLines)) << launcherLines;
}

}  // namespace
}  // namespace tollvane::e2e
