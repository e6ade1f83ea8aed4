/*
 * Pins down the exact text built for a child process's command line in two dialects: ordinary argv
 * quoting, and the quoting cmd.exe needs for batch scripts. Single arguments go through the append
 * functions first, then whole lines through buildCommandLine and buildBatchCommandLine, along with
 * the error each refusal must give. Results are UTF-16 and are narrowed so that the tables can
 * hold plain strings. The last tests cover the path rules: separators, suffixes and the splitting
 * of a search path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/command_line.h"
#include "process/program_path.h"

namespace tollvane {
namespace {

using namespace rules;

// A lone surrogate comes through this conversion as three bytes (\xED\xA0\x80 in the first table),
// so the tables can spell that case too.
std::string narrow(std::u16string_view units) { return fromWide(units); }

// Appends to an empty line, so the result is the argument's own text with no separating blank. A
// refusal fails the test but does not stop the loop over the table.
std::string ordinary(std::string_view argument) {
  std::u16string line;
  Result<void> appended = appendArgument(line, argument);
  EXPECT_TRUE(appended) << argument;
  return narrow(line);
}

std::string batch(std::string_view argument) {
  std::u16string line;
  Result<void> appended = appendBatchArgument(line, argument);
  EXPECT_TRUE(appended) << argument;
  return narrow(line);
}

TEST(OrdinaryArgument, QuotesAndEscapesLikeCommandLineToArgvUndoes) {
  struct Case {
    std::string_view argument;
    std::string_view written;
  };
  // Backslashes are doubled only in front of a quote, be it one in the text or the closing one. So
  // a\"b becomes a\\\"b (the backslash doubled, then \" for the quote), while a\\b stays as it is.
  // A space, a tab or an empty argument brings surrounding quotes; a quote in the text alone does
  // not.
  const Case cases[] = {
      {R"(C:\Games\My Game\save)", R"("C:\Games\My Game\save")"},
      {R"(C:\Games\My Game\)", R"("C:\Games\My Game\\")"},
      {"", R"("")"},
      {R"(a"b)", R"(a\"b)"},
      {R"(a\"b)", R"(a\\\"b)"},
      {R"(a\\b)", R"(a\\b)"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {"tab\there", "\"tab\there\""},
      {R"(plain\)", R"(plain\)"},                       // unquoted: a trailing run stays as is
      {R"(two\\ "x"\\)", R"("two\\ \"x\"\\\\")"},        // runs before quotes and at the end
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},         // non-ASCII is never a reason to quote
      {"\xF0\x9F\x98\x80 \xED\xA0\x80", "\"\xF0\x9F\x98\x80 \xED\xA0\x80\""},
      {"&|<>^%!", "&|<>^%!"},                            // only the argv rules matter here
  };
  for (const Case& c : cases) EXPECT_EQ(ordinary(c.argument), c.written) << c.argument;
}

TEST(OrdinaryCommandLine, QuotesTheProgramAsHeldAndSeparatesBySingleSpaces) {
  const std::vector<std::string> none;
  EXPECT_EQ(narrow(*buildCommandLine(R"(C:\Games\X\Game.EXE)", none)), R"("C:\Games\X\Game.EXE")");
  // The empty argument has to be written as "", or the child would receive two arguments instead
  // of three.
  const std::vector<std::string> arguments{"-w", "", "a b"};
  EXPECT_EQ(narrow(*buildCommandLine(R"(C:\Games\X\run)", arguments)), R"("C:\Games\X\run" -w "" "a b")");
  EXPECT_EQ(narrow(*buildCommandLine(R"(\\?\C:\Games\X\game.exe)", none)), R"("\\?\C:\Games\X\game.exe")");
}

TEST(OrdinaryCommandLine, RefusesNulInAnyArgument) {
  // The length is given because a string built from the bare literal would end before its NUL.
  const std::vector<std::string> arguments{"ok", std::string("a\0b", 3), std::string(1, '\0')};
  Result<std::u16string> line = buildCommandLine("C:\\g.exe", arguments);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error(), SystemError::fromMessage(kNulInProvidedData));
}

TEST(BatchArgument, QuotesEverythingCmdCouldActOn) {
  struct Case {
    std::string_view argument;
    std::string_view written;
  };
  // Unlike the argv form, a quote is doubled here, not escaped with a backslash, and a trailing
  // backslash alone forces quotes. Each % is written as %%cd:~,% because cmd.exe expands %cd:~,%
  // to nothing, which leaves a single % that no longer starts a variable: 100% becomes
  // 100%%cd:~,%.
  const Case cases[] = {
      {R"(say "hi")", R"("say ""hi""")"},
      {R"(C:\dir\)", R"("C:\dir\\")"},
      {"", R"("")"},
      {R"(C:\G\100%)", R"("C:\G\100%%cd:~,%")"},
      {R"(C:\G\x)", R"(C:\G\x)"},
      {"#$*+-./:?@\\_azAZ09", "#$*+-./:?@\\_azAZ09"},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},  // outside ASCII: no quotes needed
      {"\xC2\x85", "\"\xC2\x85\""},                               // C1 control
      {"\x7F", "\"\x7F\""},
      {R"("&echo INJECTED>pwned.txt)", R"("""&echo INJECTED>pwned.txt")"},
      {"%CMDCMDLINE:~-1%&echo INJECTED>pwned.txt",
       R"("%%cd:~,%CMDCMDLINE:~-1%%cd:~,%&echo INJECTED>pwned.txt")"},
      {R"(a\"b)", R"("a\\""b")"},
      {R"(a\\)", R"("a\\\\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(batch(c.argument), c.written) << c.argument;
  // Only the opening quote is checked, since some of these characters are also rewritten inside
  // the quotes.
  for (char special : std::string_view(" \t\"%&(),;=!^<>|'`~[]{}")) {
    // Braces make a two-character string; parentheses would pick the constructor that takes a
    // count and a character.
    std::string argument{'x', special};
    EXPECT_EQ(batch(argument).front(), '"') << argument;
  }
}

TEST(BatchArgument, RefusesLineBreaksBeforeNul) {
  struct Case {
    std::string argument;
    const ErrorMessage* message;
  };
  // The third case holds both faults with the NUL first, and still reports the line break: that
  // check covers the whole argument before the NUL is considered.
  const Case cases[] = {
      {"a\nb", &kInvalidBatchArguments},
      {"a\rb", &kInvalidBatchArguments},
      {std::string("\0\n", 2), &kInvalidBatchArguments},
      {std::string("a\0", 2), &kNulInProvidedData},
  };
  for (const Case& c : cases) {
    std::u16string line = u"kept";
    Result<void> appended = appendBatchArgument(line, c.argument);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(), SystemError::fromMessage(*c.message));
  }
}

TEST(BatchCommandLine, WrapsScriptAndArgumentsInOneOuterQuote) {
  const std::vector<std::string> arguments{R"(C:\G\100%)", R"(C:\G\x)"};
  // cmd.exe strips the first and last quote of what follows /c, so the outer pair is there to be
  // lost, leaving the script's own quotes and those of the arguments intact. The script is quoted
  // even without blanks; C:\G\x needs no quotes and gets none.
  EXPECT_EQ(narrow(*buildBatchCommandLine(uR"(C:\G\start.bat)", arguments)),
            R"(cmd.exe /e:ON /v:OFF /d /c ""C:\G\start.bat" "C:\G\100%%cd:~,%" C:\G\x")");
  EXPECT_EQ(narrow(*buildBatchCommandLine(uR"(C:\G\start.bat)", {})), R"(cmd.exe /e:ON /v:OFF /d /c ""C:\G\start.bat"")");
}

TEST(BatchCommandLine, RefusesScriptPathsThatCouldCloseTheQuote) {
  // A quote inside the path, or a backslash right before the closing quote, would upset the
  // quoting around the script. Both are refused, not escaped as they would be in an argument.
  for (std::u16string_view path : {u"C:\\G\\a\"b.bat", u"C:\\G\\"}) {
    Result<std::u16string> line = buildBatchCommandLine(path, {});
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error(), SystemError::fromMessage(kInvalidBatchScriptPath));
  }
  // The script and the first argument are fine here, so the error has to come from a later
  // argument and end the whole build.
  const std::vector<std::string> arguments{"ok", "bad\n"};
  Result<std::u16string> line = buildBatchCommandLine(u"C:\\G\\s.cmd", arguments);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error(), SystemError::fromMessage(kInvalidBatchArguments));
}

TEST(BatchCommandLine, RefusesALineLongerThanCmdRuns) {
  // cmd.exe silently refuses a longer line, so it would never run the script; counted in UTF-16
  // units, like cmd.exe counts.
  const std::u16string script = u"C:\\G\\start.bat";
  // The script is ASCII, so the byte count of the narrowed line equals its UTF-16 units. An
  // unquoted argument of n units then gives a line of fixed + n units.
  const std::size_t fixed = narrow(*buildBatchCommandLine(script, {})).size() + 1;  // and the space
  struct Case {
    const char* name;
    std::string argument;
    bool accepted;
  };
  const std::string euro = "\xE2\x82\xAC";  // one unit, three bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // two units
  std::string euros;
  for (std::size_t i = 0; i < kBatchCommandLineLimit - fixed; ++i) euros += euro;
  std::string emojis;
  // Each emoji takes two units, so this fills the room to within one unit at most. Adding "ab"
  // therefore goes past the limit whether the room is even or odd.
  for (std::size_t i = 0; i < (kBatchCommandLineLimit - fixed) / 2; ++i) emojis += emoji;
  const Case cases[] = {
      {"exactly the limit", std::string(kBatchCommandLineLimit - fixed, 'a'), true},
      {"one past it", std::string(kBatchCommandLineLimit - fixed + 1, 'a'), false},
      {"the limit in three-byte characters", euros, true},
      {"one more unit of a surrogate pair", emojis + "ab", false},
  };
  for (const Case& c : cases) {
    Result<std::u16string> line = buildBatchCommandLine(script, std::vector<std::string>{c.argument});
    EXPECT_EQ(line.has_value(), c.accepted) << c.name;
    if (line) EXPECT_LE(line->size(), kBatchCommandLineLimit) << c.name;
    // A line that is too long is reported as an OS code, not as one of the fixed messages used for
    // bad characters.
    if (!line) EXPECT_EQ(line.error(), SystemError::fromOsCode(206)) << c.name;
  }
}

TEST(ProgramPathRules, SeparatorsAndSuffixes) {
  EXPECT_TRUE(endsWithSeparator(R"(C:\Games\X\)"));
  EXPECT_TRUE(endsWithSeparator("C:/Games/X/"));
  EXPECT_FALSE(endsWithSeparator(R"(\\?\C:\Games\x/)"));  // after the extended prefix a slash is part of a name
  EXPECT_TRUE(endsWithSeparator(R"(\\?\C:\Games\)"));
  EXPECT_FALSE(endsWithSeparator("game"));
  EXPECT_FALSE(endsWithSeparator(""));

  // The suffix is matched on the last four bytes in any ASCII case, and a bare ".exe" counts. A
  // trailing blank or a further extension means no match.
  for (std::string_view yes : {"Game.EXE", "a.exe", "x.ExE", ".exe", R"(C:\G\run.eXe)"}) EXPECT_TRUE(hasExeSuffix(yes)) << yes;
  for (std::string_view no : {"exe", "a.ex", "a.exe ", "a.exe.bat", "a.\xC3\xA9xe", ""}) EXPECT_FALSE(hasExeSuffix(no)) << no;

  for (std::u16string_view yes : {u"x.CMD", u"x.Bat", u"x.bAT", u".bat", u"C:\\G\\s.cmd"}) EXPECT_TRUE(hasBatchExtension(yes));
  for (std::u16string_view no : {u"x.btm", u"x.bat.txt", u"bat", u"x.ba", u"x.bat "}) EXPECT_FALSE(hasBatchExtension(no));
}

TEST(ProgramPathRules, SplitsSearchPathOutsideQuotes) {
  struct Case {
    std::string_view value;
    std::vector<std::string> entries;
  };
  // Quotes are removed wherever they stand in an entry and only keep a semicolon from splitting
  // it. Entries that end up empty are dropped, including a quoted "", and a quote that is never
  // closed runs to the end of the value.
  const Case cases[] = {
      {R"(C:\A;C:\B)", {R"(C:\A)", R"(C:\B)"}},
      {R"(;;C:\A;;)", {R"(C:\A)"}},
      {R"("C:\with;semi";C:\B)", {R"(C:\with;semi)", R"(C:\B)"}},
      {R"(C:\"quoted part"\x)", {R"(C:\quoted part\x)"}},
      {R"("";"unterminated;still)", {"unterminated;still"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitSearchPath(c.value), c.entries) << c.value;
}

}  // namespace
}  // namespace tollvane
