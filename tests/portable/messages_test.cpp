#include <gtest/gtest.h>

#include "launcher/messages.h"

namespace tollvane {
namespace {

constexpr ErrorMessage kProgramNotFound{SystemErrorKind::NotFound, "program not found"};

TEST(FailureMessages, FixedTexts) {
  EXPECT_EQ(noFolderMessage(), "no folder");
  EXPECT_EQ(manifestUnreadableMessage(),
            "The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.");
  EXPECT_EQ(noExecutableMessage(), "launch.txt names no game executable");
}

TEST(FailureMessages, OwnPathFailureIsTheErrorTextAlone) {
  auto error = SystemError::fromOsCode(std::int32_t{5});
  EXPECT_EQ(ownPathFailureMessage(error), errorText(error));
}

TEST(FailureMessages, MissingExecutableShowsThePathAsWritten) {
  struct Case {
    std::string path;
    std::string shown;
  };
  // Slashes, dots and the emoji pass through untouched. Only the bytes ED A0 80, the lone
  // surrogate U+D800, change on the way to the message.
  const Case cases[] = {
      {"C:\\Games\\Tollvane\\bin\\game.exe", "C:\\Games\\Tollvane\\bin\\game.exe"},
      {"C:/Games/../x y/\xF0\x9F\x8E\xAE.exe", "C:/Games/../x y/\xF0\x9F\x8E\xAE.exe"},
      {"C:\\a\xED\xA0\x80" "b.exe", "C:\\a\xEF\xBF\xBD" "b.exe"},  // a lone surrogate shows as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(executableMissingMessage(c.path),
              c.shown + " is missing.\n\nRun Tollvane Setup again to rebuild the game.");
  }
}

TEST(FailureMessages, StartFailureJoinsPathAndErrorTextOnOneLine) {
  EXPECT_EQ(startFailureMessage("C:\\g\\game.exe", SystemError::fromMessage(kProgramNotFound)),
            "Could not start C:\\g\\game.exe: program not found");
  auto os = SystemError::fromOsCode(std::int32_t{2});
  EXPECT_EQ(startFailureMessage("C:\\g\\game.exe", os), "Could not start C:\\g\\game.exe: " + errorText(os));
  EXPECT_EQ(startFailureMessage("C:\\a\xED\xB0\x80.exe", SystemError::fromKind(SystemErrorKind::OutOfMemory)),
            "Could not start C:\\a\xEF\xBF\xBD.exe: out of memory");
}

// The system's text for a program it cannot run holds "%1" (on the host Windows' English text, under
// Wine Wine's): the box names the program there by its file name.
TEST(FailureMessages, StartFailureNamesTheProgramWhereTheSystemTextHoldsAnInsert) {
  const std::string looked = osErrorText(193);
  const std::size_t insert = looked.find("%1");
  ASSERT_NE(insert, std::string::npos) << looked;
  auto named = [&](std::string_view name) {
    return std::string(looked).replace(insert, 2, name) + " (os error 193)";
  };
  struct Case {
    std::string path;
    std::string shownPath;
    std::string shownName;
  };
  const Case cases[] = {
      {"C:\\Games\\Ashen Tide\\AshenTide-Win64-Shipping.exe", "C:\\Games\\Ashen Tide\\AshenTide-Win64-Shipping.exe",
       "AshenTide-Win64-Shipping.exe"},
      {"C:/g/sub/game.exe", "C:/g/sub/game.exe", "game.exe"},
      // A lone surrogate shows as U+FFFD in the name as in the path.
      {"C:\\g\\a\xED\xA0\x80.exe", "C:\\g\\a\xEF\xBF\xBD.exe", "a\xEF\xBF\xBD.exe"},
      {"C:\\", "C:\\", "C:\\"},  // no file name: the path
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startFailureMessage(c.path, SystemError::fromOsCode(std::int32_t{193})),
              "Could not start " + c.shownPath + ": " + named(c.shownName))
        << c.path;
  }
#ifndef _WIN32
  EXPECT_EQ(startFailureMessage("C:\\g\\game.exe", SystemError::fromOsCode(std::int32_t{193})),
            "Could not start C:\\g\\game.exe: game.exe is not a valid Win32 application. (os error 193)");
#endif
}

}  // namespace
}  // namespace tollvane
