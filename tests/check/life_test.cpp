// The game's life after the start in the tool's report: wait=, watch= and keep= as the launcher
// reads them, the values it ignores and lines given again, the batch route, a keep= with no log,
// and the logs keep= renames, in the text and JSON forms.
#include <gtest/gtest.h>

#include <algorithm>

#include "check/check.h"
#include "check/output.h"
#include "tests/check/check_folder.h"
#include "tests/support/json.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/handle.h"
#endif

namespace tollvane::check {
namespace {

using GameLife = CheckFolderTest;

// "CODE@LINE" of each finding, sorted.
std::vector<std::string> keysOf(const CheckReport& report) {
  std::vector<std::string> keys;
  for (const Finding& finding : report.findings) {
    keys.push_back(std::string(finding.code) + (finding.line ? "@" + std::to_string(*finding.line) : ""));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST_F(GameLife, ValuesTheLauncherIgnoresAndLinesGivenAgain) {
  writeProgram("game.exe");
  write("start.bat", "@echo off\r\n");
  write("logs/.keep", "");
  struct Case {
    std::string lines;  // after exe=
    std::vector<std::string> findings;
    bool waits;
    std::optional<unsigned> watch;
    unsigned keep;
    std::string says = {};
    bool lifeLines = true;  // the manifest has a wait, watch or keep line the launcher reads as one
  };
  const Case cases[] = {
      {"wait=game\nwatch=10\nkeep=2\nstdout=logs/out.txt\n", {}, true, 10, 2},
      {"watch=05\nkeep=0\n", {}, false, 5, 0},
      // Ignored: other words, other case, out of range, a unit or a sign; what stays in force.
      {"wait=yes\n", {"TV090@2"}, false, std::nullopt, 0, "so the launcher does not wait for the game"},
      {"wait=Game\n", {"TV090@2"}, false, std::nullopt, 0, "write `wait=game`"},
      {"watch=0\nwatch=61\n", {"TV090@2", "TV090@3"}, false, std::nullopt, 0, "the number is not from 1 to 60"},
      {"watch=10s\n", {"TV090@2"}, false, std::nullopt, 0, "write `watch=10`"},
      {"watch= 10\n", {"TV090@2"}, false, std::nullopt, 0, "write `watch=10`"},
      {"keep=10\nstdout=logs/out.txt\n", {"TV090@2"}, false, std::nullopt, 0, "the number is not from 0 to 9"},
      {"keep=-1\n", {"TV090@2"}, false, std::nullopt, 0, "it is no number from 0 to 9"},
      // A later ignored line leaves the earlier value in force, and is no line given again.
      {"watch=20\nwatch=90\n", {"TV090@3"}, false, 20, 0, "so another line's watch=20 counts"},
      // Given again: the last value the launcher reads wins.
      {"keep=1\nkeep=3\nstdout=logs/out.txt\nkeep=x\n", {"TV023@2", "TV090@5"}, false, std::nullopt, 3,
       "is given again on line 3, which wins"},
      {"wait=game\nwait=game\n", {"TV023@2"}, true, std::nullopt, 0},
      // Keys in other case or misspelt, as any key.
      {"Wait=game\nwacth=5\n", {"TV020@2", "TV025@3"}, false, std::nullopt, 0, "", false},
      // keep= with no log to keep.
      {"keep=1\n", {"TV092@2"}, false, std::nullopt, 1, "there is no stdout or stderr line"},
      {"keep=1\nstdout=logs\n", {"TV052@3", "TV092@2"}, false, std::nullopt, 1, "no file in a folder"},
      {"keep=1\nstdout=logs/NUL\n", {"TV071@3", "TV092@2"}, false, std::nullopt, 1, "no file in a folder"},
      {"keep=1\nstdout=\\\\.\\pipe\\game\n", {"TV080@3", "TV092@2"}, false, std::nullopt, 1, "no file in a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    writeManifest("exe=game.exe\n" + c.lines);
    std::expected<CheckReport, std::string> report =
        checkGameFolder({.gameFolder = samples::utf8(folder), .installRoot = "C:\\Games\\Sample"});
    ASSERT_TRUE(report) << report.error();
    const std::string text = formatText(*report);
    std::vector<std::string> expected = c.findings;
    std::sort(expected.begin(), expected.end());
#ifdef _WIN32
    // The Windows tool looks for the pipe itself, and finds none: the stream is lost.
    std::replace(expected.begin(), expected.end(), std::string("TV080@3"), std::string("TV050@3"));
    std::sort(expected.begin(), expected.end());
#endif
    EXPECT_EQ(keysOf(*report), expected) << text;
    ASSERT_TRUE(report->launch) << text;
    EXPECT_EQ(report->launch->waits, c.waits);
    EXPECT_EQ(report->launch->watchSeconds, c.watch);
    EXPECT_EQ(report->launch->keeps, c.keep);
    EXPECT_EQ(report->launch->hasLifeLines, c.lifeLines);
    if (!c.says.empty()) EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

TEST_F(GameLife, WaitingOrWatchingABatchScriptPassesOnTheScriptsStatus) {
  write("start.bat", "@echo off\r\n");
  for (const std::string& line : {"wait=game", "watch=5"}) {
    SCOPED_TRACE(line);
    writeManifest("exe=start.bat\n" + line + "\n");
    std::expected<CheckReport, std::string> report =
        checkGameFolder({.gameFolder = samples::utf8(folder), .installRoot = "C:\\Games\\Sample"});
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(keysOf(*report), (std::vector<std::string>{"TV060@1", "TV091@2"})) << formatText(*report);
  }
  // A program is watched for itself.
  writeProgram("game.exe");
  writeManifest("exe=game.exe\nwait=game\nwatch=5\n");
  std::expected<CheckReport, std::string> report =
      checkGameFolder({.gameFolder = samples::utf8(folder), .installRoot = "C:\\Games\\Sample"});
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(report->findings.empty()) << formatText(*report);
}

// The plan's lines: only a manifest that says something of the game's life has them; each log
// keep= renames, the oldest first, as the launcher renames them; one file for both streams once.
TEST_F(GameLife, TheReportShowsTheLifeAndTheLogsKeepRenames) {
  writeProgram("game.exe");
  write("logs/.keep", "");
  writeManifest("exe=game.exe\nstdout=logs/out.txt\n");
  EXPECT_EQ(run({}).standardOutput.find("Waits:"), std::string::npos) << "no life lines without the keys";

  writeManifest("exe=game.exe\nstdout=logs/out.txt\nstderr=logs/OUT.txt\nstdout=logs/console\nstderr=logs/out.txt\nkeep=2\n");
  ToolRun text = run({"--install-root", "C:\\Games\\Sample"});
  EXPECT_NE(text.standardOutput.find("Waits:             no: the launcher exits 0 as soon as the game has started\n"
                                     "Watches:           no\n"
                                     "Keeps:             2 earlier sessions' logs"),
            std::string::npos)
      << text.standardOutput;
  EXPECT_NE(text.standardOutput.find("  C:\\Games\\Sample\\logs\\console.1 -> console.2\n"
                                     "  C:\\Games\\Sample\\logs\\console -> console.1\n"
                                     "  C:\\Games\\Sample\\logs\\out.1.txt -> out.2.txt\n"
                                     "  C:\\Games\\Sample\\logs\\out.txt -> out.1.txt\n"),
            std::string::npos)
      << text.standardOutput;

  writeManifest("exe=game.exe\nstdout=logs/out.txt\nstderr=logs/OUT.txt\nkeep=3\nwait=game\nwatch=30\n");
  std::optional<json::Value> report = json::parse(run({"--format", "json", "--install-root", "C:\\Games\\Sample"}).standardOutput);
  ASSERT_TRUE(report);
  const json::Value& launch = (*report)["launch"];
  EXPECT_TRUE(launch["waits"].boolean);
  EXPECT_EQ(launch["watchSeconds"].number, 30);
  EXPECT_EQ(launch["keeps"].number, 3);
  const std::vector<json::Value>& kept = launch["stdout"]["keptAs"].items;
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].text, "C:\\Games\\Sample\\logs\\out.1.txt");
  EXPECT_EQ(kept[2].text, "C:\\Games\\Sample\\logs\\out.3.txt");
  EXPECT_TRUE(launch["stderr"]["keptAs"].items.empty()) << "the one file of both streams is kept once";
}

#ifdef _WIN32
// A log that a process writes now, as a game still running writes its own: the Windows tool
// says that a start leaves it as it is. Held here by this test's own open for writing, which
// shares reading and writing as a game's log file does.
TEST_F(GameLife, ALogWrittenNowIsLeftAsItIs) {
  writeProgram("game.exe");
  write("logs/out.txt", "the last session's log\n");
  writeManifest("exe=game.exe\nstdout=logs/out.txt\nstderr=logs/out.txt\nkeep=1\n");
  auto check = [&] {
    std::expected<CheckReport, std::string> report = checkGameFolder({.gameFolder = samples::utf8(folder)});
    EXPECT_TRUE(report) << report.error();
    return report;
  };
  {
    const std::wstring log = (folder / "logs" / "out.txt").wstring();
    FileHandle writer(CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
    std::expected<CheckReport, std::string> held = check();
    ASSERT_TRUE(held && held->launch);
    EXPECT_EQ(keysOf(*held), (std::vector<std::string>{"TV051@3", "TV093@2"})) << formatText(*held);
    EXPECT_EQ(held->launch->standardOutput->written, std::optional<bool>(true));
    EXPECT_NE(formatText(*held).find("keeps no earlier log of it"), std::string::npos) << formatText(*held);
  }
  std::expected<CheckReport, std::string> free = check();
  ASSERT_TRUE(free && free->launch);
  EXPECT_EQ(keysOf(*free), (std::vector<std::string>{"TV051@3"})) << formatText(*free);
  EXPECT_EQ(free->launch->standardOutput->written, std::optional<bool>(false));
}
#else
TEST_F(GameLife, TheLinuxToolCannotTellALogWrittenNow) {
  writeProgram("game.exe");
  write("logs/out.txt", "x");
  writeManifest("exe=game.exe\nstdout=logs/out.txt\n");
  std::expected<CheckReport, std::string> report = checkGameFolder({.gameFolder = samples::utf8(folder)});
  ASSERT_TRUE(report && report->launch);
  EXPECT_EQ(report->launch->standardOutput->written, std::nullopt);
}
#endif

}  // namespace
}  // namespace tollvane::check
