// Absolute paths: written for the user an installer ran as (both tools warn), and checked on the
// machine the Windows tool runs on like any path in the game folder, where the Linux tool can only
// say that it did not check them.
#include <gtest/gtest.h>

#include <algorithm>

#include "check/check.h"
#include "check/output.h"
#include "tests/check/check_folder.h"

namespace tollvane::check {
namespace {

using AbsolutePaths = CheckFolderTest;

std::vector<std::string> codesOf(const CheckReport& report) {
  std::vector<std::string> codes;
  for (const Finding& finding : report.findings) codes.emplace_back(finding.code);
  std::sort(codes.begin(), codes.end());
  return codes;
}

const Finding* findingOf(const CheckReport& report, std::string_view code) {
  for (const Finding& finding : report.findings) {
    if (finding.code == code) return &finding;
  }
  return nullptr;
}

TEST_F(AbsolutePaths, APathInOneUsersProfileIsWrittenForThatUserAlone) {
  writeProgram("game.exe");
  struct Case {
    std::string line;
    std::optional<std::string> rewrite;  // the fix's suggestion; nothing: no TV081 at all
  };
  const Case cases[] = {
      {"cwd=C:\\users\\Administrator\\AppData\\Local\\Kestrelmoor\\AshenTide", "cwd={LocalAppData}/Kestrelmoor/AshenTide"},
      {"stdout=C:\\Users\\Ada\\AppData\\Roaming\\K\\log.txt", "stdout={RoamingAppData}/K/log.txt"},
      {"arg=D:\\Users\\Ada\\Saved Games\\K\\slot.sav", "arg={SavedGames}/K/slot.sav"},
      {"stderr=\\\\?\\C:\\Users\\Ada\\Documents\\K\\err.txt", "stderr={Documents}/K/err.txt"},
      {"stdout=C:/Documents and Settings/Ada/My Documents/log.txt", "stdout={Documents}/log.txt"},
      {"stdout=C:\\Documents and Settings\\Ada\\Local Settings\\Application Data\\K\\log.txt",
       "stdout={LocalAppData}/K/log.txt"},
      // In the profile, but in none of the player's folders: the advice names them all.
      {"stdout=C:\\Users\\Ada\\Desktop\\log.txt", "{LocalAppData}/…, {RoamingAppData}/…"},
      {"exe=C:\\Users\\Ada\\Games\\game.exe", "{LocalAppData}/…, {RoamingAppData}/…"},
      // Folders every user shares, and paths that only look like a profile.
      {"stdout=C:\\Users\\Public\\Documents\\log.txt", std::nullopt},
      {"stdout=C:\\Users\\Default\\log.txt", std::nullopt},
      {"stdout=C:\\Users\\log.txt", std::nullopt},
      {"stdout=logs/Users/Ada/log.txt", std::nullopt},
      {"stdout=\\\\server\\share\\Users\\Ada\\log.txt", std::nullopt},
      {"stdout={LocalAppData}/K/log.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const bool isExe = c.line.starts_with("exe=");
    writeManifest((isExe ? "" : "exe=game.exe\n") + c.line + "\n");
    std::expected<CheckReport, std::string> report =
        checkGameFolder({.gameFolder = samples::utf8(folder), .installRoot = "C:\\Games\\Sample"});
    ASSERT_TRUE(report) << report.error();
    const Finding* profile = findingOf(*report, "TV081");
    ASSERT_EQ(profile != nullptr, c.rewrite.has_value()) << formatText(*report);
    if (!profile) continue;
    EXPECT_EQ(profile->severity, Severity::Warning);
    EXPECT_EQ(profile->line, std::optional<std::size_t>(isExe ? 1 : 2));
    EXPECT_NE(profile->fix.find(*c.rewrite), std::string::npos) << profile->fix;
  }
}

// A game installed for one user, in that user's profile (as a per-user installer puts it), has
// no other players: paths in that profile are no finding; another user's still are.
TEST_F(AbsolutePaths, AGameInstalledForOneUserMayUseThatUsersProfile) {
  writeProgram("game.exe");
  const std::string root = "C:\\Users\\Ada\\AppData\\Local\\Programs\\Fjordwacht";
  const std::pair<std::string, bool> cases[] = {
      {"stdout=C:\\Users\\Ada\\AppData\\Local\\Nordlicht\\log.txt", false},
      {"stdout=c:\\users\\ada\\Documents\\log.txt", false},
      {"stdout=C:\\Users\\Administrator\\AppData\\Local\\Nordlicht\\log.txt", true},
      {"stdout=D:\\Users\\Ada\\log\\out.txt", true},
  };
  for (const auto& [line, warned] : cases) {
    SCOPED_TRACE(line);
    writeManifest("exe=game.exe\n" + line + "\n");
    std::expected<CheckReport, std::string> report =
        checkGameFolder({.gameFolder = samples::utf8(folder), .installRoot = root});
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(findingOf(*report, "TV081") != nullptr, warned) << formatText(*report);
  }
}

// The folders of the player the tool stands for are known wherever they lie: the Linux tool's
// modelled profile, the Windows tool's own user's folders.
TEST_F(AbsolutePaths, ThePlayersOwnFoldersAreKnownWhereverTheyLie) {
  writeProgram("game.exe");
  PlayerProfile profile{.root = "D:\\Profiles", .player = "ada"};
  Result<WinPath> folderPath = machineKnownFolders(profile)(KnownFolder::LocalAppData);
  ASSERT_TRUE(folderPath);
  const std::string local = folderPath->text();
  writeManifest("exe=game.exe\nstdout=" + local + "\\Kestrelmoor\\log.txt\n");
  std::expected<CheckReport, std::string> report = checkGameFolder(
      {.gameFolder = samples::utf8(folder), .installRoot = "C:\\Games\\Sample", .profile = profile});
  ASSERT_TRUE(report) << report.error();
  const Finding* found = findingOf(*report, "TV081");
  ASSERT_NE(found, nullptr) << formatText(*report);
  EXPECT_NE(found->fix.find("write `stdout={LocalAppData}/Kestrelmoor/log.txt`"), std::string::npos) << found->fix;
}

// What the launcher would meet at each absolute path: the Windows tool looks on its machine (a
// Wine prefix here: C:\windows exists, C:\Tollvane No Such Folder does not), the Linux tool notes
// that it cannot.
TEST_F(AbsolutePaths, TheWindowsToolChecksThemOnItsOwnMachine) {
  writeProgram("game.exe");
  struct Case {
    std::string manifest;
    std::vector<std::string> windows;  // codes, sorted
    int windowsFailure;                // the box's message; 0 for none
    std::vector<std::string> linux;
  };
  const std::string missing = "C:\\Tollvane No Such Folder";
  const Case cases[] = {
      {"exe=" + missing + "\\game.exe\n", {"TV011"}, 5, {"TV080"}},
      {"exe=game.exe\ncwd=" + missing + "\\save\n", {"TV015"}, 6, {"TV080"}},
      {"exe=game.exe\ncwd=C:\\windows\n", {}, 0, {"TV080"}},
      {"exe=game.exe\nstdout=" + missing + "\\log.txt\n", {"TV050"}, 0, {"TV080"}},
      {"exe=game.exe\nstdout=C:\\windows\n", {"TV052"}, 0, {"TV080"}},
      {"exe=game.exe\nstdout=C:\\windows\\tollvane-check-test.txt\n", {}, 0, {"TV080"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    writeManifest(c.manifest);
    std::expected<CheckReport, std::string> report =
        checkGameFolder({.gameFolder = samples::utf8(folder), .installRoot = "C:\\Games\\Sample"});
    ASSERT_TRUE(report) << report.error();
#ifdef _WIN32
    EXPECT_EQ(codesOf(*report), c.windows) << formatText(*report);
    EXPECT_EQ(report->failure ? report->failure->message : 0, c.windowsFailure) << formatText(*report);
#else
    EXPECT_EQ(codesOf(*report), c.linux) << formatText(*report);
    EXPECT_FALSE(report->failure) << formatText(*report);
#endif
  }
}

}  // namespace
}  // namespace tollvane::check
