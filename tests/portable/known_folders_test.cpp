// The player's own folders in path values: which first pieces name one, what a value resolves to,
// which folders the launcher may create for it, and what the manifest reader records when a
// folder cannot be had.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "launcher/known_folders.h"
#include "launcher/launcher.h"
#include "launcher/manifest.h"

namespace tollvane {
namespace {

constexpr std::string_view kLocal = "C:\\Users\\Ada\\AppData\\Local";
constexpr std::string_view kRoaming = "C:\\Users\\Ada\\AppData\\Roaming";
constexpr std::string_view kSaved = "C:\\Users\\Ada\\Saved Games";
constexpr std::string_view kDocuments = "C:\\Users\\Ada\\Documents";
constexpr std::string_view kGameFolder = "C:\\Program Files\\Fjordwacht";

WinPath path(std::string_view text) { return WinPath(text); }

// A profile of its own that counts the lookups.
struct Profile {
  std::array<int, 4> lookups{};
  std::optional<SystemError> failure;

  KnownFolderLookup lookup() {
    return [this](KnownFolder folder) -> Result<WinPath> {
      ++lookups[static_cast<std::size_t>(folder)];
      if (failure) return std::unexpected(*failure);
      switch (folder) {
        case KnownFolder::LocalAppData: return path(kLocal);
        case KnownFolder::RoamingAppData: return path(kRoaming);
        case KnownFolder::SavedGames: return path(kSaved);
        case KnownFolder::Documents: return path(kDocuments);
      }
      return path("");
    };
  }
};

struct ResolveCase {
  std::string_view value;
  std::string expected;
  std::optional<std::size_t> folderLength;  // none: not below a player's folder
};

std::string under(std::string_view folder, std::string_view rest) { return std::string(folder) + std::string(rest); }

TEST(KnownFolders, ValuesResolveAtThePlayersFolderTheyName) {
  const std::size_t local = kLocal.size();
  const ResolveCase cases[] = {
      {"{LocalAppData}/Nordlicht/Fjordwacht/logs/out.txt", under(kLocal, "\\Nordlicht\\Fjordwacht\\logs\\out.txt"), local},
      {"{RoamingAppData}/Nordlicht/config.ini", under(kRoaming, "\\Nordlicht\\config.ini"), kRoaming.size()},
      {"{SavedGames}/Fjordwacht", under(kSaved, "\\Fjordwacht"), kSaved.size()},
      {"{Documents}/My Games/Fjordwacht/settings.ini", under(kDocuments, "\\My Games\\Fjordwacht\\settings.ini"),
       kDocuments.size()},
      // Letter case is ignored, and the piece also ends at a backslash.
      {"{localappdata}/x.txt", under(kLocal, "\\x.txt"), local},
      {"{SAVEDGAMES}/x", under(kSaved, "\\x"), kSaved.size()},
      {"{LocalAppData}\\Nordlicht\\logs\\out.txt", under(kLocal, "\\Nordlicht\\logs\\out.txt"), local},
      // The folder itself, and an empty or doubled rest.
      {"{LocalAppData}", std::string(kLocal), local},
      {"{LocalAppData}/", std::string(kLocal), local},
      {"{LocalAppData}//x", under(kLocal, "\\x"), local},
      // ".." is appended as anywhere else, not resolved here.
      {"{LocalAppData}/../Roaming/x", under(kLocal, "\\..\\Roaming\\x"), local},
      // A piece with a root leaves the folder, exactly as it leaves the game folder.
      {"{LocalAppData}/\\Windows\\x", "C:\\Windows\\x", std::nullopt},
      {"{LocalAppData}/D:x", "D:x", std::nullopt},
      // Anything else is a literal name in the game folder, as it always was.
      {"logs/{LocalAppData}/x", under(kGameFolder, "\\logs\\{LocalAppData}\\x"), std::nullopt},
      {"{AppData}/x", under(kGameFolder, "\\{AppData}\\x"), std::nullopt},
      {"{LocalAppData }/x", under(kGameFolder, "\\{LocalAppData }\\x"), std::nullopt},
      {"{LocalAppData}x/y", under(kGameFolder, "\\{LocalAppData}x\\y"), std::nullopt},
      {" {LocalAppData}/x", under(kGameFolder, "\\ {LocalAppData}\\x"), std::nullopt},
      {"LocalAppData/x", under(kGameFolder, "\\LocalAppData\\x"), std::nullopt},
      {"C:\\Logs\\x.txt", "C:\\Logs\\x.txt", std::nullopt},
  };
  Profile profile;
  KnownFolders folders(profile.lookup());
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.value);
    Result<ResolvedPath> resolved = resolvePathValue(path(kGameFolder), std::nullopt, c.value, &folders);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path.text(), c.expected);
    EXPECT_EQ(resolved->folderLength, c.folderLength);
  }
  // Each folder was asked for once, however many values named it.
  EXPECT_EQ(profile.lookups, (std::array<int, 4>{1, 1, 1, 1}));
}

TEST(KnownFolders, WithoutFoldersEveryValueIsInTheGameFolderAndNothingIsLookedUp) {
  Result<ResolvedPath> resolved = resolvePathValue(path(kGameFolder), std::nullopt, "{LocalAppData}/x", nullptr);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->path.text(), under(kGameFolder, "\\{LocalAppData}\\x"));
  EXPECT_EQ(resolved->folderLength, std::nullopt);

  Profile profile;
  KnownFolders folders(profile.lookup());
  LaunchPlan plan = parseLaunchManifest("exe=game.exe\ncwd=bin\narg=-x\nstdout=logs/out.txt\n", path(kGameFolder), &folders);
  EXPECT_EQ(plan.exe, path(under(kGameFolder, "\\game.exe")));
  EXPECT_EQ(profile.lookups, (std::array<int, 4>{}));
}

TEST(KnownFolders, ARelativeValueStaysBelowTheWorkingDirectorysFolder) {
  const WinPath workingDirectory = path(under(kSaved, "\\Fjordwacht"));
  const std::pair<std::string_view, std::optional<std::size_t>> cases[] = {
      {"logs/out.txt", kSaved.size()},
      {"", kSaved.size()},
      {"C:\\Logs\\out.txt", std::nullopt},
      {"\\Logs\\out.txt", std::nullopt},
      // An absolute value is never the launcher's to make folders for, even where it spells a
      // path below the working directory's folder.
      {"C:\\Users\\Ada\\Saved Games\\Fjordwacht\\logs\\out.txt", std::nullopt},
      {"C:\\Users\\Ada\\Saved Games", std::nullopt},
      {"{LocalAppData}/out.txt", kLocal.size()},
  };
  Profile profile;
  KnownFolders folders(profile.lookup());
  for (const auto& [value, length] : cases) {
    SCOPED_TRACE(value);
    Result<ResolvedPath> resolved = outputFileTarget(value, ResolvedPath{workingDirectory, kSaved.size()}, &folders);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->folderLength, length);
  }
  // A game-folder working directory gives nothing to create, whatever the value.
  Result<ResolvedPath> inGameFolder = outputFileTarget("logs/out.txt", ResolvedPath{path(kGameFolder), std::nullopt}, &folders);
  ASSERT_TRUE(inGameFolder);
  EXPECT_EQ(inGameFolder->folderLength, std::nullopt);
}

TEST(KnownFolders, AFolderThatCannotBeHadIsTheLookupsError) {
  Profile profile;
  profile.failure = SystemError::fromOsCode(2);
  KnownFolders folders(profile.lookup());
  Result<ResolvedPath> resolved = resolvePathValue(path(kGameFolder), std::nullopt, "{SavedGames}/x", &folders);
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error(), SystemError::fromOsCode(2));
  // Asked once: the second value gets the same answer.
  EXPECT_FALSE(resolvePathValue(path(kGameFolder), std::nullopt, "{savedgames}", &folders));
  EXPECT_EQ(profile.lookups[static_cast<std::size_t>(KnownFolder::SavedGames)], 1);
}

TEST(KnownFolders, TheReaderRecordsAFolderThatCannotBeHadPerKey) {
  Profile profile;
  profile.failure = SystemError::fromOsCode(5);
  KnownFolders folders(profile.lookup());
  struct Case {
    std::string_view manifest;
    bool exe, cwd, arg;
  };
  const Case cases[] = {
      {"exe={LocalAppData}/Game/game.exe\n", true, false, false},
      // A later exe line that resolves replaces the one that did not.
      {"exe={LocalAppData}/Game/game.exe\nexe=game.exe\n", false, false, false},
      {"exe=game.exe\ncwd={SavedGames}/Fjordwacht\n", false, true, false},
      {"exe=game.exe\narg={Documents}/a.ini\narg=-x\n", false, false, true},
      {"exe=game.exe\nverbatim=-savedir={SavedGames}/x\n", false, false, true},
      // Output files are only resolved at the start, where they fall back to the null device.
      {"exe=game.exe\nstdout={LocalAppData}/out.txt\n", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    LaunchPlan plan = parseLaunchManifest(c.manifest, path(kGameFolder), &folders);
    EXPECT_EQ(plan.exeFolderError.has_value(), c.exe);
    EXPECT_EQ(plan.cwdFolderError.has_value(), c.cwd);
    EXPECT_EQ(plan.argFolderError.has_value(), c.arg);
    EXPECT_EQ(folderErrorOf(plan) != nullptr, c.exe || c.cwd || c.arg);
  }
  // An env value that names a folder that cannot be had stops the launch too, its value kept.
  LaunchPlan withEnv = parseLaunchManifest("exe=game.exe\nenv=SAVES={SavedGames}/x\n", path(kGameFolder), &folders);
  EXPECT_EQ(withEnv.envFolderError, SystemError::fromOsCode(5));
  EXPECT_EQ(folderErrorOf(withEnv), &*withEnv.envFolderError);
  EXPECT_EQ(withEnv.env, (std::vector<EnvironmentPair>{{"SAVES", "{SavedGames}/x"}}));
  LaunchPlan plan = parseLaunchManifest("exe={LocalAppData}/Game/game.exe\n", path(kGameFolder), &folders);
  // The message names the exe as written, never a path made up from the launcher's own folder.
  EXPECT_EQ(plan.exe, path("{LocalAppData}/Game/game.exe"));
  EXPECT_EQ(*folderErrorOf(plan), SystemError::fromOsCode(5));
}

TEST(KnownFolders, TheReaderKeepsWhereTheWorkingDirectorysFolderEnds) {
  Profile profile;
  KnownFolders folders(profile.lookup());
  LaunchPlan plan = parseLaunchManifest(
      "exe=game.exe\ncwd={SavedGames}/Fjordwacht\narg={Documents}/My Games/Fjordwacht/settings.ini\n",
      path(kGameFolder), &folders);
  EXPECT_EQ(plan.cwd, path(under(kSaved, "\\Fjordwacht")));
  EXPECT_EQ(plan.cwdFolderLength, kSaved.size());
  ASSERT_EQ(plan.args.size(), 1u);
  EXPECT_EQ(plan.args[0].text, under(kDocuments, "\\My Games\\Fjordwacht\\settings.ini"));
  EXPECT_EQ(folderErrorOf(plan), nullptr);

  LaunchPlan inGameFolder = parseLaunchManifest("exe=game.exe\ncwd={SavedGames}/x\ncwd=bin\n", path(kGameFolder), &folders);
  EXPECT_EQ(inGameFolder.cwdFolderLength, std::nullopt);
}

// Switches and environment values name a player's folder only where a game reads a path: the
// whole value, or what follows the first '=' (`-savedir=`, `GAME_OPTS=-log=`).
TEST(KnownFolders, ValuesThatAreNoPathsStartAPathOnlyAtTheirStartOrAfterTheirFirstEquals) {
  struct Case {
    std::string_view value;
    std::string expected;
  };
  const Case cases[] = {
      {"{SavedGames}/Ashen Tide", under(kSaved, "\\Ashen Tide")},
      {"-savedir={SavedGames}/Ashen Tide", "-savedir=" + under(kSaved, "\\Ashen Tide")},
      {"--log={localappdata}\\Kestrelmoor/logs/", "--log=" + under(kLocal, "\\Kestrelmoor\\logs")},
      {"={Documents}", "=" + std::string(kDocuments)},
      {"{RoamingAppData}", std::string(kRoaming)},
      // The path runs to the end of the value: a ';' or a second name is part of it.
      {"{SavedGames}/A;{Documents}/B", under(kSaved, "\\A;{Documents}\\B")},
      // A piece with a root or a drive leaves the folder, as in a path value.
      {"-x={LocalAppData}/\\Windows", "-x=C:\\Windows"},
      // Anywhere else the name is text: after a blank, a quote, a second '=', inside a piece.
      {"-savedir {SavedGames}/x", "-savedir {SavedGames}/x"},
      {"-savedir=\"{SavedGames}/x\"", "-savedir=\"{SavedGames}/x\""},
      {"a=b={SavedGames}/x", "a=b={SavedGames}/x"},
      {" {SavedGames}/x", " {SavedGames}/x"},
      {"{SavedGames}x/y", "{SavedGames}x/y"},
      {"-x={Saved Games}/y", "-x={Saved Games}/y"},
      {"logs/{LocalAppData}", "logs/{LocalAppData}"},
      {"", ""},
  };
  Profile profile;
  KnownFolders folders(profile.lookup());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Result<std::string> resolved = resolveFolderInValue(c.value, &folders);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, c.expected);
    EXPECT_EQ(knownFolderInValue(c.value).has_value(), c.expected != c.value);
  }
  EXPECT_EQ(profile.lookups, (std::array<int, 4>{1, 1, 1, 1}));

  // Without folders, as in a reader that knows no player, the value is text.
  EXPECT_EQ(resolveFolderInValue("-savedir={SavedGames}/x", nullptr), std::string("-savedir={SavedGames}/x"));
  // A folder that cannot be had is the lookup's error.
  Profile failing;
  failing.failure = SystemError::fromOsCode(2);
  KnownFolders none(failing.lookup());
  Result<std::string> lost = resolveFolderInValue("-savedir={SavedGames}/x", &none);
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error(), SystemError::fromOsCode(2));
}

TEST(KnownFolders, TheReaderResolvesEnvAndVerbatimValuesAndLeavesOthersAlone) {
  Profile profile;
  KnownFolders folders(profile.lookup());
  LaunchPlan plan = parseLaunchManifest(
      "exe=game.exe\n"
      "env=ASHEN_SAVEDIR={SavedGames}/Ashen Tide\n"
      "env=ASHEN_OPTS=-log={LocalAppData}/Kestrelmoor/log.txt\n"
      "env=PLAIN=a/b\n"
      "verbatim=-savedir={SavedGames}/Ashen Tide\n"
      "verbatim=-windowed\n"
      "verbatim={Documents}\n",
      path(kGameFolder), &folders);
  EXPECT_EQ(plan.env, (std::vector<EnvironmentPair>{{"ASHEN_SAVEDIR", under(kSaved, "\\Ashen Tide")},
                                                     {"ASHEN_OPTS", "-log=" + under(kLocal, "\\Kestrelmoor\\log.txt")},
                                                     {"PLAIN", "a/b"}}));
  EXPECT_EQ(plan.args, (std::vector<LaunchArgument>{{"-savedir=" + under(kSaved, "\\Ashen Tide"), true},
                                                     {"-windowed", true},
                                                     {std::string(kDocuments), true}}));
  EXPECT_EQ(folderErrorOf(plan), nullptr);
  // The Roaming folder was never named, so never looked up.
  EXPECT_EQ(profile.lookups, (std::array<int, 4>{1, 0, 1, 1}));
}

// The folders to create, written out as the paths they name.
std::vector<std::string> created(std::string_view file, std::size_t folderLength, bool lastIsFolder) {
  std::vector<std::string> folders;
  for (std::size_t end : foldersToCreate(file, folderLength, lastIsFolder)) folders.emplace_back(file.substr(0, end));
  return folders;
}

TEST(KnownFolders, OnlyFoldersBelowThePlayersFolderAreCreated) {
  struct Case {
    std::string path;
    std::size_t folderLength;
    bool lastIsFolder;
    std::vector<std::string> expected;
  };
  const std::string log = under(kLocal, "\\Nordlicht\\Fjordwacht\\logs\\out.txt");
  const std::size_t local = kLocal.size();
  const Case cases[] = {
      {log, local, false,
       {under(kLocal, "\\Nordlicht"), under(kLocal, "\\Nordlicht\\Fjordwacht"),
        under(kLocal, "\\Nordlicht\\Fjordwacht\\logs")}},
      // A working directory is made itself too.
      {under(kSaved, "\\Fjordwacht"), kSaved.size(), true, {under(kSaved, "\\Fjordwacht")}},
      // The player's folder itself is never made, nor anything for a file right in it.
      {std::string(kLocal), local, true, {}},
      {under(kLocal, "\\out.txt"), local, false, {}},
      // Pieces that could lead out of the folder, or into another drive or a file's stream.
      {under(kLocal, "\\..\\Roaming\\out.txt"), local, false, {}},
      {under(kLocal, "\\a\\..\\..\\out.txt"), local, false, {}},
      {under(kLocal, "\\.\\logs\\out.txt"), local, false, {}},
      {under(kLocal, "\\logs:stream\\out.txt"), local, false, {}},
      // Names that Windows makes without their trailing dots and blanks: the folder made would not
      // be the one named, and the path below it would still not exist.
      {under(kLocal, "\\b. \\c"), local, true, {}},
      {under(kLocal, "\\a \\b\\y.txt"), local, false, {}},
      {under(kLocal, "\\saves.\\slot"), local, true, {}},
      {under(kLocal, "\\...\\slot"), local, true, {}},
      {under(kLocal, "\\logs\\out."), local, false, {}},
      // A dot or blank elsewhere in a name is part of it.
      {under(kLocal, "\\a .b\\v1.2\\out.txt"), local, false, {under(kLocal, "\\a .b"), under(kLocal, "\\a .b\\v1.2")}},
      // Doubled and forward separators are read as Windows reads them.
      {under(kLocal, "\\a\\\\b/out.txt"), local, false, {under(kLocal, "\\a"), under(kLocal, "\\a\\\\b")}},
      // The length must end the folder's name, and a folder that ends in a separator counts.
      {"C:\\Users\\AdaX\\out\\f.txt", std::string_view("C:\\Users\\Ada").size(), false, {}},
      {"C:\\logs\\f.txt", 3, false, {"C:\\logs"}},
      {"", 0, true, {}},
      // Under an extended prefix '/' belongs to a name, which is then no plain name.
      {"\\\\?\\C:\\L\\a/b\\f.txt", std::string_view("\\\\?\\C:\\L").size(), false, {}},
      {"\\\\?\\C:\\L\\a\\f.txt", std::string_view("\\\\?\\C:\\L").size(), false, {"\\\\?\\C:\\L\\a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(created(c.path, c.folderLength, c.lastIsFolder), c.expected);
  }
}

TEST(KnownFolders, TheFirstNameNotPlainIsTheOneThatStopsTheCreation) {
  const std::size_t local = kLocal.size();
  const std::pair<std::string, std::optional<std::string_view>> cases[] = {
      {under(kLocal, "\\Nordlicht\\logs\\out.txt"), std::nullopt},
      {std::string(kLocal), std::nullopt},
      {under(kLocal, "\\X\\..\\Y"), ".."},
      {under(kLocal, "\\b. \\c. "), "b. "},
      {under(kLocal, "\\a\\D:x\\y"), "D:x"},
      {under(kLocal, "\\a\\out. "), "out. "},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(firstNameNotPlain(path, local), name);
    EXPECT_EQ(foldersToCreate(path, local, true).empty(), name.has_value() || path.size() == local);
  }
}

TEST(KnownFolders, TheLookupsErrorReadsAsTheSystemsWhereItWrapsOne) {
  EXPECT_EQ(rules::knownFolderError(static_cast<std::int32_t>(0x80070002u)), SystemError::fromOsCode(2));
  EXPECT_EQ(rules::knownFolderError(static_cast<std::int32_t>(0x80070057u)), SystemError::fromOsCode(87));
  // E_FAIL wraps no Windows error: kept as it is.
  EXPECT_EQ(rules::knownFolderError(static_cast<std::int32_t>(0x80004005u)),
            SystemError::fromOsCode(static_cast<std::int32_t>(0x80004005u)));
}

TEST(KnownFolders, PiecesAndNames) {
  for (KnownFolder folder : kKnownFolders) {
    std::string_view piece = knownFolderPiece(folder);
    EXPECT_EQ(knownFolderNamed(piece), folder);
    EXPECT_EQ(firstPathPiece(std::string(piece) + "/a/b"), piece);
  }
  EXPECT_EQ(firstPathPiece("a\\b/c"), "a");
  EXPECT_EQ(firstPathPiece("abc"), "abc");
  EXPECT_EQ(knownFolderNamed("{Saved Games}"), std::nullopt);
  EXPECT_EQ(knownFolderNamed("{LocalAppData"), std::nullopt);
}

}  // namespace
}  // namespace tollvane
