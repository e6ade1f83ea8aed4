/*
 * Pins the exact wording a player sees when the launcher cannot start the game. Fixed messages are
 * compared with literals, while messages that carry a system error are compared with errorText, so
 * only the joining around that text is fixed here. Paths go in as WTF-8 and must come out as valid
 * UTF-8.
 */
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
  auto os = SystemError::fromOsCode(std::int32_t{193});
  EXPECT_EQ(startFailureMessage("C:\\g\\game.exe", os), "Could not start C:\\g\\game.exe: " + errorText(os));
  // ED B0 80 is the lone low surrogate U+DC00, so the replacement applies to this message as well.
  EXPECT_EQ(startFailureMessage("C:\\a\xED\xB0\x80.exe", SystemError::fromKind(SystemErrorKind::OutOfMemory)),
            "Could not start C:\\a\xEF\xBF\xBD.exe: out of memory");
}

}  // namespace
}  // namespace tollvane
