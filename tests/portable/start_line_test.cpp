// tollvane-start's reading of its own command line and of a line file: what it starts must be the
// rest of its line exactly, whatever that holds.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/wide.h"
#include "start/start_line.h"

namespace tollvane::start {
namespace {

std::u16string units(std::string_view text) {
  std::u16string out;
  appendWideUnits(out, text);
  return out;
}

TEST(StarterLine, StartsTheRestOfItsOwnLineUnchanged) {
  struct Case {
    std::string_view own;   // the starter's own command line
    std::string_view rest;  // the line it starts
    std::string_view program;
  };
  const Case cases[] = {
      // A silent NSIS install into a folder with blanks: /D= unquoted and last, as NSIS wants it.
      {R"(tollvane-start.exe C:\Setup\setup.exe /S /D=C:\Spiele\Nordlicht Höhe)",
       R"(C:\Setup\setup.exe /S /D=C:\Spiele\Nordlicht Höhe)", R"(C:\Setup\setup.exe)"},
      // The starter's path quoted; the program's too; blanks inside and at the end kept.
      {R"("C:\QA Tools\tollvane-start.exe"  "C:\Games\X\nordlicht.exe" -epicapp=Game  "a  b" )",
       R"("C:\Games\X\nordlicht.exe" -epicapp=Game  "a  b" )", R"(C:\Games\X\nordlicht.exe)"},
      // Tabs after the starter's token are skipped like blanks; quotes and backslashes pass as they are.
      {"tollvane-start\t\tgame.exe a\\\\\"b\" \"\" \\", "game.exe a\\\\\"b\" \"\" \\", "game.exe"},
      // A quoted starter token runs up to its closing quote, even without a blank after it.
      {R"("tollvane-start.exe"game.exe -x)", "game.exe -x", "game.exe"},
      // A program token whose quote never closes is the whole rest.
      {R"(tollvane-start "C:\Games\X -x)", R"("C:\Games\X -x)", R"(C:\Games\X -x)"},
      // Options only count alone: these are lines to start.
      {"tollvane-start --help-me.exe", "--help-me.exe", "--help-me.exe"},
      {"tollvane-start --line-files.exe x", "--line-files.exe x", "--line-files.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    StarterRequest request = readStarterLine(units(c.own));
    ASSERT_TRUE(std::holds_alternative<StartLine>(request));
    const std::u16string& line = std::get<StartLine>(request).commandLine;
    EXPECT_EQ(fromWide(line), c.rest);
    EXPECT_EQ(fromWide(programToken(line)), c.program);
  }
}

TEST(StarterLine, OptionsAndNothingToStart) {
  EXPECT_EQ(std::get<StartLineFromFile>(readStarterLine(u"tollvane-start --line-file line.txt")).file, u"line.txt");
  EXPECT_EQ(std::get<StartLineFromFile>(readStarterLine(u"s --line-file \t\"C:\\QA lines\\setup.txt\" ")).file,
            u"C:\\QA lines\\setup.txt");
  for (std::u16string_view own : {u"tollvane-start", u"tollvane-start   ", u"\"C:\\a b\\tollvane-start.exe\"",
                                  u"tollvane-start --line-file", u"tollvane-start --line-file \"\""}) {
    StarterRequest request = readStarterLine(own);
    ASSERT_TRUE(std::holds_alternative<ShowUsage>(request)) << fromWide(own);
    EXPECT_FALSE(std::get<ShowUsage>(request).asked);
  }
  for (std::u16string_view own : {u"tollvane-start --help", u"tollvane-start /?"}) {
    EXPECT_TRUE(std::get<ShowUsage>(readStarterLine(own)).asked) << fromWide(own);
  }
}

TEST(StarterLine, ProgramTokenAndTheRestAsWindowsReadsThem) {
  EXPECT_EQ(programToken(u"\"C:\\Program Files\\X\\x.exe\" -a"), u"C:\\Program Files\\X\\x.exe");
  EXPECT_EQ(programToken(u"x.exe\t-a"), u"x.exe");
  EXPECT_EQ(programToken(u"\"\" -a"), u"");
  EXPECT_EQ(programToken(u""), u"");
  EXPECT_EQ(afterProgramToken(u"\"a b\"  \t-c d"), u"-c d");
  EXPECT_EQ(afterProgramToken(u"x.exe"), u"");
}

TEST(StarterLineFile, HoldsOneLineOfUtf8) {
  struct Case {
    std::string_view bytes;
    std::string_view line;  // empty: refused
    std::string_view why;
  };
  const Case cases[] = {
      {"C:\\Setup\\setup.exe /S /D=C:\\Spiele\\Nordlicht H\xC3\xB6he",
       "C:\\Setup\\setup.exe /S /D=C:\\Spiele\\Nordlicht H\xC3\xB6he", ""},
      {"x.exe \"a b\"  \n", "x.exe \"a b\"  ", ""},
      {"\xEF\xBB\xBFx.exe a\r\n", "x.exe a", ""},
      {"x.exe \xF0\x9F\x8E\xAE", "x.exe \xF0\x9F\x8E\xAE", ""},
      {"x.exe a\n\n", "", "it holds more than one line"},
      {"x.exe a\nb.exe\n", "", "it holds more than one line"},
      {"x.exe a\rb", "", "it holds more than one line"},
      {"x.exe Str\xF6m", "", "it is not UTF-8 text (byte 10)"},
      {std::string_view("x.exe \0", 7), "", "it holds a U+0000"},
      {"\n", "", "it holds no command line"},
      {"", "", "it holds no command line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto line = lineFromFile(c.bytes);
    if (c.line.empty()) {
      ASSERT_FALSE(line);
      EXPECT_EQ(line.error(), c.why);
    } else {
      ASSERT_TRUE(line) << line.error();
      EXPECT_EQ(fromWide(*line), c.line);
    }
  }
}

TEST(StarterLineFile, RefusesALineLongerThanWindowsTakes) {
  std::string longest = "x.exe " + std::string(kLongestCommandLine - 6, 'a');
  ASSERT_TRUE(lineFromFile(longest));
  EXPECT_EQ(lineFromFile(longest).value().size(), kLongestCommandLine);
  auto tooLong = lineFromFile(longest + "a");
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error(), "its command line has 32767 UTF-16 units, more than the 32766 Windows allows");
  // Counted in UTF-16 units, not bytes: ö is two bytes and one unit.
  std::string wide = "x.exe ";
  while (wide.size() < 2 * kLongestCommandLine) wide += "\xC3\xB6";
  EXPECT_FALSE(lineFromFile(wide));
}

}  // namespace
}  // namespace tollvane::start
