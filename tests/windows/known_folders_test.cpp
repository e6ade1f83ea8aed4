// The player's folders as the launcher has them from the system, the folders it creates below
// them for output files and working directories (and nowhere else), and the launch when a folder
// cannot be had, which the system only refuses on a machine without a profile: a stand-in lookup
// fails as it would.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/known_folders.h"
#include "launcher/launcher.h"
#include "launcher/output_files.h"
#include "platform/wide.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

using testing::toWideChars;

bool isFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(toWideChars(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const std::string& path) { return GetFileAttributesW(toWideChars(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SystemKnownFolder, EachFolderIsAnExistingFolderOfThePlayersProfile) {
  const std::pair<KnownFolder, std::string_view> cases[] = {
      {KnownFolder::LocalAppData, "\\AppData\\Local"},
      {KnownFolder::RoamingAppData, "\\AppData\\Roaming"},
      {KnownFolder::SavedGames, "\\Saved Games"},
      {KnownFolder::Documents, "\\Documents"},
  };
  for (const auto& [folder, ending] : cases) {
    SCOPED_TRACE(knownFolderPiece(folder));
    Result<WinPath> path = systemKnownFolder(folder);
    ASSERT_TRUE(path) << errorText(path.error());
    EXPECT_TRUE(isAbsolute(path->view())) << path->text();
    EXPECT_TRUE(path->view().ends_with(ending)) << path->text();
    EXPECT_TRUE(isFolder(path->text())) << path->text();
  }
}

// A game folder and a player's profile of the test's own: the stand-in lookup answers with folders
// under it, so that what the launcher creates can be seen and is removed afterwards.
class PlayersFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(toWideChars(profile()).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(toWideChars(game()).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(toWideChars(game() + "\\installer").c_str(), nullptr));
  }

  std::string profile() const { return temporary.file("Local"); }
  std::string game() const { return temporary.file("Game"); }

  KnownFolderLookup lookup() const {
    std::string folder = profile();
    return [folder](KnownFolder) -> Result<WinPath> { return WinPath(folder); };
  }

  static KnownFolderLookup failingLookup() {
    return [](KnownFolder) -> Result<WinPath> { return std::unexpected(SystemError::fromOsCode(2)); };
  }

  void writeManifest(std::string_view text) const {
    ASSERT_TRUE(temporary.write("Game\\installer\\launch.txt", text));
  }

  // A program every Windows has, which ends at once.
  static std::string commandInterpreter() {
    Result<std::u16string> system = systemDirectory();
    return system ? fromWide(*system) + "\\cmd.exe" : std::string();
  }

  testing::TempFolder temporary;
};

TEST_F(PlayersFoldersTest, AnOutputFileGetsItsMissingFoldersBelowThePlayersFolder) {
  LaunchPlan plan;
  plan.standardOutput = "{LocalAppData}/Nordlicht/Fjordwacht/logs/out.txt";
  plan.standardError = "{localappdata}\\Nordlicht\\Fjordwacht\\logs\\err.txt";
  KnownFolders folders(lookup());
  OutputFiles files = openOutputFiles(plan, ResolvedPath{WinPath(game()), std::nullopt}, folders);
  EXPECT_TRUE(files.standardOutput);
  EXPECT_TRUE(files.standardError);
  EXPECT_TRUE(exists(profile() + "\\Nordlicht\\Fjordwacht\\logs\\out.txt"));
  EXPECT_TRUE(exists(profile() + "\\Nordlicht\\Fjordwacht\\logs\\err.txt"));
}

TEST_F(PlayersFoldersTest, NothingIsCreatedInTheGameFolderOrOutsideThePlayersFolder) {
  const std::string_view values[] = {
      "logs/out.txt",                           // the game folder keeps its rule: no folder, no file
      "{LocalAppData}/../Escaped/out.txt",      // would leave the player's folder
      "{LocalAppData}/a/./b/out.txt",
  };
  KnownFolders folders(lookup());
  for (std::string_view value : values) {
    SCOPED_TRACE(value);
    LaunchPlan plan;
    plan.standardOutput = std::string(value);
    OutputFiles files = openOutputFiles(plan, ResolvedPath{WinPath(game()), std::nullopt}, folders);
    EXPECT_FALSE(files.standardOutput);
  }
  EXPECT_FALSE(exists(game() + "\\logs"));
  EXPECT_FALSE(exists(temporary.file("Escaped")));
  EXPECT_FALSE(exists(profile() + "\\a"));

  // An absolute value is written where it points, though it spells a path below a working
  // directory in the player's folder: what is missing there is not made.
  const std::string workingDirectory = profile() + "\\Fjordwacht";
  ASSERT_TRUE(CreateDirectoryW(toWideChars(workingDirectory).c_str(), nullptr));
  LaunchPlan plan;
  plan.standardOutput = workingDirectory + "\\logs\\out.txt";
  OutputFiles files = openOutputFiles(plan, ResolvedPath{WinPath(workingDirectory), profile().size()}, folders);
  EXPECT_FALSE(files.standardOutput);
  EXPECT_FALSE(exists(workingDirectory + "\\logs"));
}

TEST_F(PlayersFoldersTest, AFolderThatCannotBeHadLeavesTheStreamOnTheNullDevice) {
  // The value as written, joined to the working directory, must not stand in for the folder:
  // each of these could be opened there (the game folder has a folder `{RoamingAppData}`).
  ASSERT_TRUE(CreateDirectoryW(toWideChars(game() + "\\{RoamingAppData}").c_str(), nullptr));
  const std::string_view values[] = {"{LocalAppData}/Nordlicht/out.txt", "{LocalAppData}", "{RoamingAppData}/out.txt"};
  for (std::string_view value : values) {
    SCOPED_TRACE(value);
    LaunchPlan plan;
    plan.standardOutput = std::string(value);
    plan.standardError = "err.txt";
    KnownFolders folders(failingLookup());
    OutputFiles files = openOutputFiles(plan, ResolvedPath{WinPath(game()), std::nullopt}, folders);
    EXPECT_FALSE(files.standardOutput);
    EXPECT_TRUE(files.standardError);
  }
  EXPECT_FALSE(exists(profile() + "\\Nordlicht"));
  EXPECT_FALSE(exists(game() + "\\{LocalAppData}"));
  EXPECT_FALSE(exists(game() + "\\{RoamingAppData}\\out.txt"));
}

TEST_F(PlayersFoldersTest, AWorkingDirectoryBelowThePlayersFolderIsCreatedForTheStart) {
  // Alone, and with an output file below it, whose folders would make the working directory too.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Alone", ""},
      {"WithOutput", "stdout=logs/out.txt\n"},
  };
  for (const auto& [name, output] : cases) {
    SCOPED_TRACE(name);
    const std::string folder = "Fjordwacht" + std::string(name);
    writeManifest("exe=" + commandInterpreter() + "\nverbatim=/c\nverbatim=exit\ncwd={SavedGames}/" + folder +
                  "/saves\n" + std::string(output));
    auto launched = launchFromGameFolder(WinPath(game()), lookup());
    ASSERT_TRUE(launched) << failureText(launched.error(), builtInBoxTexts());
    EXPECT_TRUE(isFolder(profile() + "\\" + folder + "\\saves"));
  }
  // An output file relative to that working directory lies below the player's folder too.
  EXPECT_TRUE(exists(profile() + "\\FjordwachtWithOutput\\saves\\logs\\out.txt"));
}

TEST_F(PlayersFoldersTest, AFolderThatCannotBeHadStopsTheLaunchWithTheStartMessage) {
  const std::string exe = commandInterpreter();
  struct Case {
    std::string manifest;
    std::string shownPath;
  };
  const Case cases[] = {
      {"exe={LocalAppData}/Game/game.exe\n", "{LocalAppData}/Game/game.exe"},
      {"exe=" + exe + "\ncwd={SavedGames}/Fjordwacht\nstdout=out.txt\n", exe},
      {"exe=" + exe + "\narg={Documents}/My Games/Fjordwacht/settings.ini\nstdout=out.txt\n", exe},
      {"exe=" + exe + "\nverbatim=-savedir={SavedGames}/Fjordwacht\nstdout=out.txt\n", exe},
      {"exe=" + exe + "\nenv=FJORDWACHT_LOGS={LocalAppData}/Nordlicht\nstdout=out.txt\n", exe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    writeManifest(c.manifest);
    auto result = launchFromGameFolder(WinPath(game()), failingLookup());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), startFailure(c.shownPath, SystemError::fromOsCode(2)));
    EXPECT_EQ(failureText(result.error(), builtInBoxTexts()),
              "Could not start " + c.shownPath + ": " + errorText(SystemError::fromOsCode(2)));
    // Stopped before anything was written: no output file in the game folder.
    EXPECT_FALSE(exists(game() + "\\out.txt"));
  }
}

}  // namespace
}  // namespace tollvane
