// Values that start at the player's own folders, as the tool shows them: on Linux below the
// modelled profile that --profile-root and --player set, reported as made at start; on Windows
// (under Wine) the running user's folders, checked.
#include <gtest/gtest.h>

#include "check/check.h"
#include "check/output.h"
#include "launcher/known_folders.h"
#include "tests/check/check_folder.h"
#include "tests/support/json.h"

namespace tollvane::check {
namespace {

using PlayersFolders = CheckFolderTest;

// The manifest covers a player's folder in the working directory, an argument and standard output,
// while `stderr` is relative, so its place follows from `cwd`. Paths are written with `/` here,
// and the tests expect them back with `\`.
constexpr std::string_view kFjordwacht =
    "exe=game.exe\n"
    "cwd={SavedGames}/Fjordwacht\n"
    "arg={Documents}/My Games/Fjordwacht/settings.ini\n"
    "stdout={LocalAppData}/Nordlicht/Fjordwacht/logs/out.txt\n"
    "stderr=logs/err.txt\n";

// Switches and environment values that start at the player's folders.
constexpr std::string_view kAshenTide =
    "exe=game.exe\n"
    "env=ASHEN_SAVEDIR={SavedGames}/Ashen Tide\n"
    "env=ASHEN_OPTS=-log={LocalAppData}/Kestrelmoor/log.txt\n"
    "verbatim=-savedir={SavedGames}/Ashen Tide\n"
    "verbatim=-windowed\n";

// The text report's line that starts with `label`, without the label's padding.
std::string reportLine(const std::string& report, std::string_view label) {
  // The first occurrence anywhere in the report counts, not just one at the start of a line. A
  // short label such as "1." therefore needs a report in which nothing above that item contains
  // the same characters.
  std::size_t at = report.find(std::string(label));
  // A missing label gives an empty string, so the caller's comparison fails with a readable
  // difference instead of `substr` throwing on npos.
  if (at == std::string::npos) return {};
  std::size_t end = report.find('\n', at);
  // With a two-character label at 100 and the line's end at 130, this takes 130 - 100 - 2 = 28
  // characters from 102. On a last line without a newline `end` is npos, the count stays huge and
  // `substr` stops at the end of the text.
  std::string line = report.substr(at + label.size(), end - at - label.size());
  // Only leading spaces go; spacing inside the line stays and must match. The label needs a value
  // after it, because an all-blank rest would make this `substr(npos)`, which throws.
  return line.substr(line.find_first_not_of(' '));
}

#ifndef _WIN32

TEST_F(PlayersFolders, TheLinuxToolShowsTheModelledProfileAsMadeAtStart) {
  writeProgram("game.exe");
  writeManifest(kFjordwacht);
  // Each profile is the root, a backslash and the player's name: `D:\Profiles` and `Ada` give
  // `D:\Profiles\Ada`. The first case pins the defaults, and the last one passes the switches in
  // their `--name=value` form.
  const std::pair<std::vector<std::string>, std::string_view> cases[] = {
      {{}, "C:\\Users\\player"},
      {{"--profile-root", "D:\\Profiles", "--player", "Ada"}, "D:\\Profiles\\Ada"},
      {{"--profile-root=C:\\users", "--player=root"}, "C:\\users\\root"},
  };
  for (const auto& [options, profile] : cases) {
    SCOPED_TRACE(std::string(profile));
    ToolRun result = run(options);
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
    const std::string root(profile);
    EXPECT_EQ(reportLine(result.standardOutput, "Working directory:"),
              root + "\\Saved Games\\Fjordwacht (the player's folder: created at start)");
    EXPECT_EQ(reportLine(result.standardOutput, "Standard output:"),
              root + "\\AppData\\Local\\Nordlicht\\Fjordwacht\\logs\\out.txt (the player's folder: created at start)");
    // Relative to a working directory in the player's folder, so made there too.
    EXPECT_EQ(reportLine(result.standardOutput, "Standard error:"),
              root + "\\Saved Games\\Fjordwacht\\logs\\err.txt (the player's folder: created at start)");
    // Unlike the paths above, an argument carries no note about being created. The comparison
    // covers the whole rest of the line, so an added note would fail here.
    EXPECT_EQ(reportLine(result.standardOutput, "1."), root + "\\Documents\\My Games\\Fjordwacht\\settings.ini");
    // Searching for the prefix catches every finding code from TV000 to TV099 at once.
    EXPECT_EQ(result.standardOutput.find("TV0"), std::string::npos) << "no finding expected";
  }
}

TEST_F(PlayersFolders, JsonSaysWhichPathsAreThePlayersOwn) {
  writeProgram("game.exe");
  // The appended lines repeat keys that the manifest already has, and the later ones are expected
  // to win: `cwd` becomes `bin`, and `err.txt` lands inside it. Only standard output still starts
  // at a player's folder.
  writeManifest(std::string(kFjordwacht) + "stderr=err.txt\ncwd=bin\n");
  // This puts `bin` on disk, which the `folderExists` expectation for standard error relies on.
  write("bin/.keep", "");
  ToolRun result = run({"--format", "json"});
  std::optional<json::Value> report = json::parse(result.standardOutput);
  ASSERT_TRUE(report) << result.standardOutput;
  const json::Value& launch = (*report)["launch"];
  // The kinds are asserted first so that a member that is absent or not a boolean cannot pass for
  // false further down.
  ASSERT_EQ(launch["workingDirectoryInPlayersFolder"].kind, json::Value::Kind::Bool);
  ASSERT_EQ(launch["stderr"]["playersFolder"].kind, json::Value::Kind::Bool);
  EXPECT_FALSE(launch["workingDirectoryInPlayersFolder"].boolean);
  EXPECT_TRUE(launch["stdout"]["playersFolder"].boolean);
  // Null means not known, as opposed to false for missing: the profile is only modelled here, so
  // there is no folder to look at.
  EXPECT_TRUE(launch["stdout"]["folderExists"].isNull());
  EXPECT_FALSE(launch["stderr"]["playersFolder"].boolean);
  EXPECT_EQ(launch["stderr"]["folderExists"].boolean, true);
}

TEST_F(PlayersFolders, TheLinuxToolShowsSwitchesAndEnvironmentValuesAtTheModelledProfile) {
  writeProgram("game.exe");
  writeManifest(kAshenTide);
  // `--install-root` makes the report show the game below a Windows path instead of the test's own
  // folder on Linux.
  ToolRun result = run({"--install-root", "C:\\Games\\Ashen Tide", "--profile-root", "D:\\Profiles", "--player", "Ada"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
  // The space in `Ashen Tide` puts the whole switch in quotes, not just its value, while
  // `-windowed` stays bare. The numbered items below show the same switches without quotes.
  EXPECT_EQ(reportLine(result.standardOutput, "Command line:"),
            "\"C:\\Games\\Ashen Tide\\game.exe\" \"-savedir=D:\\Profiles\\Ada\\Saved Games\\Ashen Tide\" -windowed");
  EXPECT_EQ(reportLine(result.standardOutput, "1."),
            "-savedir=D:\\Profiles\\Ada\\Saved Games\\Ashen Tide (verbatim: the player's folder {SavedGames} resolved, "
            "the rest as written)");
  EXPECT_EQ(reportLine(result.standardOutput, "2."), "-windowed (verbatim: passed as written)");
  EXPECT_EQ(reportLine(result.standardOutput, "ASHEN_SAVEDIR="),
            "D:\\Profiles\\Ada\\Saved Games\\Ashen Tide  (the player's folder {SavedGames})");
  // The folder's name stands in the middle of this value: `-log=` before it is kept and only the
  // path behind it is resolved.
  EXPECT_EQ(reportLine(result.standardOutput, "ASHEN_OPTS="),
            "-log=D:\\Profiles\\Ada\\AppData\\Local\\Kestrelmoor\\log.txt  (the player's folder {LocalAppData})");
  EXPECT_EQ(result.standardOutput.find("TV0"), std::string::npos) << "no finding expected";
}

TEST_F(PlayersFolders, AProfileRootMustBeAbsoluteAndAPlayerANameOfOneFolder) {
  writeProgram("game.exe");
  writeManifest(kFjordwacht);
  // In turn: a root that is not absolute, a name with a separator, which would reach into a second
  // folder, and an empty name. Each must end with status 2, not with a report on some other
  // profile.
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--profile-root", "Users"}, {"--player", "a\\b"}, {"--player", ""}}) {
    EXPECT_EQ(run(options).exitStatus, 2) << options[0] << " " << options[1];
  }
}

#else

TEST_F(PlayersFolders, TheWindowsToolChecksTheRunningUsersFolders) {
  writeProgram("game.exe");
  // A studio folder no other test makes in this prefix.
  writeManifest(
      "exe=game.exe\ncwd={SavedGames}/Fjordwacht\nstdout={LocalAppData}/Tollvane Check Test/logs/out.txt\n"
      "stderr={Documents}/err.txt\n");
  // The check is called in-process and nothing starts the game, so the studio's folder stays
  // missing for this run and later ones.
  std::expected<CheckReport, std::string> report = checkGameFolder({.gameFolder = samples::utf8(folder)});
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->launch) << formatText(*report);
  const LaunchView& launch = *report->launch;
  EXPECT_TRUE(launch.workingDirectoryInPlayersFolder);
  // Only the end is compared, since the profile's path in front depends on who runs the test.
  EXPECT_TRUE(launch.workingDirectory.ends_with("\\Saved Games\\Fjordwacht")) << launch.workingDirectory;
  ASSERT_TRUE(launch.standardOutput && launch.standardError);
  EXPECT_TRUE(launch.standardOutput->playersFolder);
  EXPECT_TRUE(launch.standardOutput->path.ends_with("\\AppData\\Local\\Tollvane Check Test\\logs\\out.txt"))
      << launch.standardOutput->path;
  // The studio's folder is not there yet; the Documents folder is.
  EXPECT_EQ(launch.standardOutput->folderExists, false);
  EXPECT_EQ(launch.standardError->folderExists, true);
  // A missing folder below the player's folders is no finding, because the start makes it; the
  // text report just mentions it.
  EXPECT_TRUE(report->findings.empty()) << formatText(*report);
  EXPECT_NE(formatText(*report).find("(folder missing: created at start)"), std::string::npos) << formatText(*report);
}

// The running user's folders, as the launcher asks the system for them.
TEST_F(PlayersFolders, TheWindowsToolShowsSwitchesAndEnvironmentValuesAtTheRunningUsersFolders) {
  writeProgram("game.exe");
  writeManifest(kAshenTide);
  // Asking the system gives the full expected paths, so the values below can be compared whole
  // rather than by their ends.
  Result<WinPath> saves = systemKnownFolder(KnownFolder::SavedGames);
  Result<WinPath> local = systemKnownFolder(KnownFolder::LocalAppData);
  ASSERT_TRUE(saves && local);
  std::expected<CheckReport, std::string> report = checkGameFolder({.gameFolder = samples::utf8(folder)});
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(report->launch) << formatText(*report);
  const LaunchView& launch = *report->launch;
  ASSERT_EQ(launch.arguments.size(), 2u);
  EXPECT_EQ(launch.arguments[0].text, "-savedir=" + saves->text() + "\\Ashen Tide");
  EXPECT_EQ(launch.arguments[1].text, "-windowed");
  ASSERT_EQ(launch.environment.size(), 2u);
  // The entries come in order of name, not of the manifest, which sets `ASHEN_SAVEDIR` first.
  EXPECT_EQ(launch.environment[0].name, "ASHEN_OPTS");
  EXPECT_EQ(launch.environment[0].value, "-log=" + local->text() + "\\Kestrelmoor\\log.txt");
  EXPECT_EQ(launch.environment[1].value, saves->text() + "\\Ashen Tide");
  EXPECT_TRUE(report->findings.empty()) << formatText(*report);
}

#endif

// Both streams into one file that is made at start: they share it as anywhere else.
TEST_F(PlayersFolders, OneFileMadeAtStartForBothStreamsIsShared) {
  writeProgram("game.exe");
  // The two values differ only in the case of the folder's name in braces, so both must resolve to
  // one path before the sharing can be noticed.
  writeManifest("exe=game.exe\nstdout={LocalAppData}/Tollvane Check Test/logs/out.txt\n"
                "stderr={localappdata}/Tollvane Check Test/logs/out.txt\n");
  std::expected<CheckReport, std::string> report = checkGameFolder({.gameFolder = samples::utf8(folder)});
  ASSERT_TRUE(report) << report.error();
  // Exactly one finding is allowed, so the folder still to be made must not add one of its own.
  ASSERT_EQ(report->findings.size(), 1u) << formatText(*report);
  EXPECT_EQ(report->findings[0].code, "TV051");
}

}  // namespace
}  // namespace tollvane::check
