// The launcher's own path on its command line, written without quotes, known by the system's own
// comparison of paths' letters: letters beyond ASCII in either case, as the system upper-cases
// them, and nothing that is merely alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/launcher.h"
#include "platform/wide.h"
#include "process/command_line.h"

namespace tollvane {
namespace {

std::u16string units(std::string_view text) {
  std::u16string result;
  appendWideUnits(result, text);
  return result;
}

TEST(OwnCommandLine, TheLaunchersPathInAnyLetterCaseTheSystemKnows) {
  const std::u16string own = units("C:\\Spiele\\Nordlicht H\xC3\xB6he\\\xC3\x84rger Spiel\\nordlicht.exe");
  struct Case {
    std::string line;
    std::string arguments;
  };
  const Case cases[] = {
      {"C:\\Spiele\\Nordlicht H\xC3\xB6he\\\xC3\x84rger Spiel\\nordlicht.exe -x", "-x"},
      // Ö and Ä upper-cased as the system does it, and ASCII letters in any case.
      {"c:\\SPIELE\\nordlicht H\xC3\x96HE\\\xC3\xA4RGER spiel\\NORDLICHT.EXE -x", "-x"},
      {"C:/Spiele/Nordlicht H\xC3\xB6he/\xC3\x84rger Spiel/nordlicht.exe\t-x", "-x"},
      // An o for the ö is another path: the name then ends at the first blank, as the system reads it.
      {"C:\\Spiele\\Nordlicht Hohe\\\xC3\x84rger Spiel\\nordlicht.exe -x",
       "Hohe\\\xC3\x84rger Spiel\\nordlicht.exe -x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::u16string line = units(c.line);
    EXPECT_EQ(fromWide(launcherArgumentsOf(line, own, comparePathLetters)), c.arguments);
  }
  EXPECT_EQ(comparePathLetters(u"\u00DF", u"SS"), rules::NameOrder::Greater) << "no letter is two";
}

}  // namespace
}  // namespace tollvane
