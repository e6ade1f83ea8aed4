/*
 * Checks how a program name turns into the application name and command line for CreateProcessW,
 * and how the paths on that route are rewritten. The ProgramPath tests put real files into a
 * temporary folder, go through prepareCommand or resolveProgramPath, and compare the two resulting
 * strings or the error. The UserPath and WorkingDirectoryArgument tests need no files: they feed
 * path strings to toUserPath and workingDirectoryArgument. Expected values that depend on the
 * machine, such as the system folder or a full path, are asked from Windows at run time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/process.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

using testing::TempFolder;
using testing::toText;
using testing::toWideChars;

std::string text(const WideString& wide) { return fromWide(wide.units()); }

// The count GetSystemDirectoryW returns leaves out the terminator, so the view ends exactly after
// the last character.
std::string systemDirectory() {
  wchar_t buffer[MAX_PATH];
  UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  return toText(std::wstring_view(buffer, length));
}

// The expected value comes from Windows itself, since it depends on the directory the tests run
// in.
std::string fullPath(const std::string& path) {
  wchar_t buffer[4096];
  DWORD length = GetFullPathNameW(toWideChars(path).c_str(), 4096, buffer, nullptr);
  return toText(std::wstring_view(buffer, length));
}

class ProgramPath : public ::testing::Test {
 protected:
  TempFolder folder;
  const std::vector<std::string> noArguments;

  // A failed preparation is recorded with EXPECT, because ASSERT cannot be used in a function that
  // returns a value. The caller then gets an empty command, so its comparisons fail instead of
  // dereferencing an error.
  PreparedCommand prepare(std::string_view program, const std::optional<std::string>& childPath = std::nullopt) {
    Result<PreparedCommand> command = prepareCommand(program, noArguments, childPath);
    EXPECT_TRUE(command) << program;
    return command ? std::move(*command) : PreparedCommand{};
  }
};

TEST_F(ProgramPath, PathsWithSeparatorsProbeForExeUnlessTheyHaveIt) {
  // Game.EXE.exe is there as bait: Game.EXE itself is never created, so probing for an added .exe
  // would find the bait and change the expected name. Likewise both.bat exists beside
  // both.bat.exe, to show that the .exe wins and no command interpreter comes in.
  ASSERT_TRUE(folder.write("run.exe", "") && folder.write("start.bat", "") && folder.write("both.bat", "") &&
              folder.write("both.bat.exe", "") && folder.write("Game.EXE.exe", ""));
  struct Case {
    std::string program;
    std::string applicationName;
  };
  const Case cases[] = {
      {folder.file("Game.EXE"), folder.file("Game.EXE")},  // suffix in any case: no probe
      {folder.file("run"), folder.file("run.exe")},
      {folder.file("absent"), folder.file("absent")},       // CreateProcessW reports it
      {folder.file("both.bat"), folder.file("both.bat.exe")},
  };
  for (const Case& c : cases) {
    PreparedCommand command = prepare(c.program);
    EXPECT_EQ(text(command.applicationName), c.applicationName);
    EXPECT_EQ(fromWide(command.commandLine), "\"" + c.program + "\"");  // the path as written
  }
  // Forward slashes count as separators and reach the command line unchanged.
  std::string slashed = folder.text() + "/run";
  EXPECT_EQ(fromWide(prepare(slashed).commandLine), "\"" + slashed + "\"");
}

TEST_F(ProgramPath, BatchScriptsRunThroughTheCommandInterpreter) {
  ASSERT_TRUE(folder.write("start.bat", "") && folder.write("x.CMD", ""));
  for (std::string name : {"start.bat", "x.CMD"}) {
    PreparedCommand command = prepare(folder.file(name));
    EXPECT_EQ(text(command.applicationName), systemDirectory() + "\\cmd.exe");
    // The command after /c carries two pairs of quotes. cmd.exe drops the outer pair, and the
    // inner one keeps a script path with spaces in one piece.
    EXPECT_EQ(fromWide(command.commandLine), "cmd.exe /e:ON /v:OFF /d /c \"\"" + folder.file(name) + "\"\"");
  }
  EXPECT_EQ(text(*commandInterpreterPath()), systemDirectory() + "\\cmd.exe");
  // Trailing dots and spaces vanish in the full path, as they do when Windows opens the file.
  for (std::u16string_view name : {u"C:\\x.bAT", u"\\\\?\\C:\\x.cmd", u"\\??\\C:\\x.Cmd", u"x.bat", u"C:\\x.bat. "}) {
    EXPECT_TRUE(*isBatchScript(WideString(std::u16string(name))));
  }
  // Only the last extension counts, so x.bat.txt is no script. Under the extended prefix Windows
  // does not trim names: the final dot and space belong to the name there, while the same ending
  // without the prefix passed above.
  for (std::u16string_view name : {u"C:\\x.btm", u"C:\\x.bat.txt", u"\\\\?\\C:\\x.exe", u"\\\\?\\C:\\x.bat. "}) {
    EXPECT_FALSE(*isBatchScript(WideString(std::u16string(name))));
  }
}

TEST_F(ProgramPath, RefusesPathsWithoutFileName) {
  // Each of these leaves nothing after the last separator, or is empty altogether, so the refusal
  // comes before any search.
  for (std::string program : {std::string(), folder.text() + "\\", folder.text() + "/", std::string("\\\\?\\C:\\")}) {
    Result<WideString> resolved = resolveProgramPath(program, std::nullopt);
    ASSERT_FALSE(resolved) << program;
    EXPECT_EQ(resolved.error(), SystemError::fromMessage(kProgramHasNoFileName)) << program;
  }
}

TEST_F(ProgramPath, BareNamesSearchChildPathThenSystemFolders) {
  TempFolder second;
  ASSERT_TRUE(folder.write("tool.exe", "") && second.write("tool.exe", "") && second.write("other.exe", "") &&
              second.write("script.bat", "") && second.write("noext", ""));
  // Empty entries are skipped, quotes dropped, and the first folder that has the file wins.
  std::string childPath = ";\"" + folder.text() + "\";;" + second.text();
  // Both folders hold tool.exe, so this result shows the order of the search; other.exe is only in
  // the second and shows that the search goes on.
  EXPECT_EQ(text(prepare("tool", childPath).applicationName), folder.file("tool.exe"));
  EXPECT_EQ(text(prepare("other", childPath).applicationName), second.file("other.exe"));
  // The command line keeps the name as the caller gave it, not the path that was found.
  EXPECT_EQ(fromWide(prepare("other", childPath).commandLine), "\"other\"");
  EXPECT_EQ(text(prepare("script.bat", childPath).applicationName), systemDirectory() + "\\cmd.exe");
  // A name with an extension is taken as written; one without gets .exe, never the bare file.
  EXPECT_FALSE(resolveProgramPath("noext", childPath));
  // Without a child PATH the system folder is searched.
  EXPECT_EQ(text(prepare("cmd").applicationName), systemDirectory() + "\\cmd.exe");

  Result<WideString> missing = resolveProgramPath("surely-not-a-program-tv", childPath);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), SystemError::fromMessage(kProgramNotFound));
  // The length is spelled out because a string built from the bare literal would stop at the NUL
  // and become "cmd", which does resolve.
  Result<WideString> withNul = resolveProgramPath(std::string("cmd\0.exe", 8), childPath);
  ASSERT_FALSE(withNul);
  EXPECT_EQ(withNul.error(), SystemError::fromMessage(kNulInProvidedData));
}

TEST(UserPath, ExtendedPrefixDroppedOnlyWhenTheRestIsItsOwnFullPath) {
  struct Case {
    std::string path;
    std::string userPath;
  };
  // The prefix may go only if Windows would read the shorter path as the same file. A ".." or a
  // final dot would be resolved or trimmed once the prefix is gone, so those paths keep it.
  const Case cases[] = {
      {R"(\\?\C:\Games\X\game.exe)", R"(C:\Games\X\game.exe)"},
      {R"(\\?\C:\Games\X\..\game.exe)", R"(\\?\C:\Games\X\..\game.exe)"},
      {R"(\\?\C:\Games\X\game.exe.)", R"(\\?\C:\Games\X\game.exe.)"},
      {R"(\\?\UNC\srv\share\game.exe)", R"(\\srv\share\game.exe)"},
      {R"(\\?\UNC\srv\share\x\..\game.exe)", R"(\\?\UNC\srv\share\x\..\game.exe)"},
      {R"(C:\Games\X\game.exe)", R"(C:\Games\X\game.exe)"},
      {R"(C:/Games/X/game.exe)", R"(C:/Games/X/game.exe)"},  // short absolute: left to Windows
  };
  for (const Case& c : cases) EXPECT_EQ(text(*toUserPath(c.path)), c.userPath) << c.path;

  // The NUL is reported with kNulInWideString here, whereas resolveProgramPath answers with
  // kNulInProvidedData.
  Result<WideString> nul = toUserPath(std::string("C:\\a\0b", 6));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error(), SystemError::fromMessage(kNulInWideString));
}

TEST(UserPath, LongPathsGetThePrefixOnlyBetween247And260Units) {
  // Builds a path of exactly the given length: 9 units of "C:\Games\", filler up to length - 4,
  // then ".exe". A separator at every index divisible by 50 keeps the components to 49 units at
  // most.
  auto pathOfLength = [](std::size_t length) {
    std::string path = "C:\\Games\\";
    while (path.size() < length - 4) path += path.size() % 50 == 0 ? '\\' : 'a';
    return path + ".exe";
  };
  // 246 is the last length below the range and 247 the first inside it; at the other end 259 still
  // gains the prefix and 260 does not.
  for (std::size_t length : {246u, 230u}) EXPECT_EQ(text(*toUserPath(pathOfLength(length))), pathOfLength(length));
  for (std::size_t length : {247u, 250u, 259u}) {
    EXPECT_EQ(text(*toUserPath(pathOfLength(length))), "\\\\?\\" + pathOfLength(length)) << length;
  }
  for (std::size_t length : {260u, 300u, 1000u}) EXPECT_EQ(text(*toUserPath(pathOfLength(length))), pathOfLength(length));
  std::string longExtended = "\\\\?\\" + pathOfLength(400);
  EXPECT_EQ(text(*toUserPath(longExtended)), longExtended);
  // A long extended program keeps its prefix for the batch test's first branch.
  EXPECT_TRUE(*isBatchScript(*toUserPath("\\\\?\\" + pathOfLength(300) + ".bat")));
}

TEST(UserPath, RelativePathsBecomeFull) {
  EXPECT_EQ(text(*toUserPath("sub\\game.exe")), fullPath("sub\\game.exe"));
}

TEST(WorkingDirectoryArgument, UsesTheSystemsFullPathTest) {
  struct Case {
    std::string directory;
    std::u16string_view passed;
  };
  // Dropping the prefix follows the same test as for programs: "X\." would become "X" as a full
  // path, so it stays extended, while a trailing backslash survives. A relative directory is
  // passed as it is, unlike in toUserPath, which makes it full.
  const Case cases[] = {
      {R"(\\?\C:\Games\X)", u"C:\\Games\\X"},
      {R"(\\?\C:\Games\X\.)", u"\\\\?\\C:\\Games\\X\\."},
      {R"(\\?\C:\Games\X\)", u"C:\\Games\\X\\"},
      {R"(\\?\UNC\srv\share\game)", u"\\\\srv\\share\\game"},
      {R"(\\?\UNC\srv\share\a\..\game)", u"\\\\?\\UNC\\srv\\share\\a\\..\\game"},
      {R"(relative\dir)", u"relative\\dir"},
  };
  for (const Case& c : cases) {
    Result<WorkingDirectoryArgument> argument = workingDirectoryArgument(c.directory);
    ASSERT_TRUE(argument) << c.directory;
    EXPECT_EQ(std::u16string_view(argument->data()), c.passed) << c.directory;
  }
}

}  // namespace
}  // namespace tollvane
