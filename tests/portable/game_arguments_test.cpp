// The game's argument list: arg and verbatim lines together, and the launcher's own arguments
// passed on after them when the manifest asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/manifest.h"
#include "platform/wide.h"
#include "process/command_line.h"

namespace tollvane {
namespace {

// Relative paths in a manifest are resolved against this folder, which is why the expected values
// start with C:\Games\X.
LaunchPlan parse(std::string_view text) { return parseLaunchManifest(text, WinPath(std::string("C:\\Games\\X"))); }

// Calls all names equal. It only fills the parameter: none of the manifests here sets a variable,
// so name order plays no part.
rules::NameOrder sameName(std::u16string_view, std::u16string_view) { return rules::NameOrder::Equal; }

TEST(GameArguments, ArgAndVerbatimLinesFormOneListInFileOrder) {
  const LaunchPlan plan = parse(
      "exe=game.exe\n"
      "arg=data/a.cfg\n"
      "verbatim=-windowed\n"
      "arg=-windowed\n"
      "verbatim=+connect 1.2.3.4 \t\n"  // trailing white space goes, as on every line
      "verbatim=\n"
      "verbatim= --mode=fast\n"         // a leading blank belongs to the value
      "verbatim=C:/x/../y\n"            // never a path: no separator is changed
      "Verbatim=ignored\n");
  // The flag is true for verbatim lines. An arg value is taken as a path even when it looks like a
  // switch, so arg=-windowed lands in the game's folder, while the same text on a verbatim line
  // stays a switch. An empty verbatim value is kept as an argument, and the key must be in lower
  // case.
  const std::vector<LaunchArgument> expected{
      {"C:\\Games\\X\\data\\a.cfg", false}, {"-windowed", true}, {"C:\\Games\\X\\-windowed", false},
      {"+connect 1.2.3.4", true},           {"", true},          {" --mode=fast", true},
      {"C:/x/../y", true},
  };
  EXPECT_EQ(plan.args, expected);

  const StartCommand command = rules::startCommandFor(plan, WinPath(std::string("C:\\Games\\X")), sameName);
  const std::vector<std::string> texts{"C:\\Games\\X\\data\\a.cfg", "-windowed", "C:\\Games\\X\\-windowed",
                                       "+connect 1.2.3.4",         "",          " --mode=fast", "C:/x/../y"};
  EXPECT_EQ(command.arguments, texts);
  EXPECT_EQ(fromWide(*buildCommandLine(command.program, command.arguments)),
            R"("C:\Games\X\game.exe" C:\Games\X\data\a.cfg -windowed C:\Games\X\-windowed "+connect 1.2.3.4" "" " --mode=fast" C:/x/../y)");
}

TEST(GameArguments, OnlyForwardEqualsArgumentsPassesTheLaunchersOwnArgumentsOn) {
  struct Case {
    std::string_view manifest;
    bool forwards;
  };
  // The value must match exactly once trailing white space is gone; a leading blank, another case
  // or a blank before '=' leaves forwarding off.
  const Case cases[] = {
      {"exe=g.exe\n", false},
      {"exe=g.exe\nforward=arguments\n", true},
      {"exe=g.exe\nforward=arguments \r\n", true},
      {"exe=g.exe\nforward=Arguments\n", false},
      {"exe=g.exe\nforward=args\n", false},
      {"exe=g.exe\nforward=\n", false},
      {"exe=g.exe\nforward= arguments\n", false},
      {"exe=g.exe\nforward =arguments\n", false},
      // A value the launcher does not know is ignored, so it cannot turn forwarding off.
      {"exe=g.exe\nforward=arguments\nforward=none\n", true},
      {"exe=g.exe\nforward=none\nforward=arguments\n", true},
  };
  for (const Case& c : cases) {
    const LaunchPlan plan = parse(c.manifest);
    EXPECT_EQ(plan.forwardArguments, c.forwards) << c.manifest;
    const StartCommand command = rules::startCommandFor(plan, WinPath(std::string("C:\\G")), sameName, u"-token x");
    // Without the manifest's consent the launcher's own arguments are dropped here, before a
    // command line is built.
    EXPECT_EQ(command.forwardedArguments, c.forwards ? u"-token x" : u"") << c.manifest;
  }
}

TEST(LauncherArguments, StartAfterTheProgramNameAsTheSystemReadsIt) {
  struct Case {
    std::u16string_view commandLine;
    std::u16string_view arguments;
  };
  // A quoted name ends at the next quote and an unquoted one at the first space or tab. The blanks
  // after it are skipped, and the rest is returned untouched, with its quotes, backslashes and
  // trailing blanks, so that it can be passed on exactly.
  const Case cases[] = {
      {uR"("C:\G\tollvane.exe" -a b)", u"-a b"},
      {u"\"C:\\G\\tollvane.exe\" \t  -a b \t", u"-a b \t"},  // blanks at the end stay
      {uR"("C:\G\tollvane.exe"-a)", u"-a"},                  // the closing quote ends the name
      {uR"("C:\My Games\tollvane.exe" x)", u"x"},
      {uR"(C:\G\tollvane.exe -a)", u"-a"},
      {u"C:\\G\\tollvane.exe\t-a", u"-a"},
      {uR"(C:\a"b c"\tollvane.exe d)", uR"(c"\tollvane.exe d)"},  // no quotes in an unquoted name
      {uR"(""  x)", u"x"},
      {u" x", u"x"},
      {uR"("C:\G\tollvane.exe")", u""},
      {uR"(C:\G\tollvane.exe)", u""},
      {u"\"C:\\G\\tollvane.exe\"  \t ", u""},
      {uR"("C:\G\tollvane.exe -a b)", u""},  // a quote never closed takes the whole line
      {u"", u""},
      {uR"("C:\G\t.exe" "a b" ^&%PATH% \"q\\" é)", uR"("a b" ^&%PATH% \"q\\" é)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(argumentsAfterProgramName(c.commandLine), c.arguments) << fromWide(c.commandLine);
  }
}

// A caller that leaves the quotes out of a program path with blanks: the launcher knows its own path.
TEST(LauncherArguments, StartAfterTheLaunchersOwnPathWrittenWithoutQuotes) {
  constexpr std::u16string_view own = uR"(C:\Program Files\Kestrelmoor Games\Ashen Tide\AshenTide.exe)";
  struct Case {
    std::u16string_view commandLine;
    std::u16string_view arguments;
  };
  const Case cases[] = {
      {uR"(C:\Program Files\Kestrelmoor Games\Ashen Tide\AshenTide.exe -epicapp=AshenTide)", u"-epicapp=AshenTide"},
      {u"C:\\Program Files\\Kestrelmoor Games\\Ashen Tide\\AshenTide.exe \t -a  b ", u"-a  b "},
      {uR"(C:\Program Files\Kestrelmoor Games\Ashen Tide\AshenTide.exe)", u""},
      // In another letter case, or with '/', it is the same path.
      {uR"(c:\program files\KESTRELMOOR GAMES\ashen tide\ashentide.EXE -x)", u"-x"},
      {uR"(C:/Program Files/Kestrelmoor Games/Ashen Tide/AshenTide.exe -x)", u"-x"},
      // Quoted, it ends at its quote as before.
      {uR"("C:\Program Files\Kestrelmoor Games\Ashen Tide\AshenTide.exe" -x)", u"-x"},
      // Anything else unquoted ends at the first blank, as the system reads it.
      {uR"(C:\Program Files\Kestrelmoor Games\Ashen Tide\AshenTide.exe-x y)", uR"(Files\Kestrelmoor Games\Ashen Tide\AshenTide.exe-x y)"},
      {uR"(C:\Program Files\Kestrelmoor Games\Ashen Tide\Other.exe -x)", uR"(Files\Kestrelmoor Games\Ashen Tide\Other.exe -x)"},
      {uR"(C:\Program Files\Kestrelmoor Games\Ashen Tide\AshenTide.ex -x)", uR"(Files\Kestrelmoor Games\Ashen Tide\AshenTide.ex -x)"},
      {uR"(AshenTide.exe -x)", u"-x"},
      {uR"(C:\Program)", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcherArgumentsOf(c.commandLine, own, rules::compareNamesFoldingAscii), c.arguments) << fromWide(c.commandLine);
  }
  // A path without blanks is read as before, whatever follows it.
  EXPECT_EQ(launcherArgumentsOf(uR"(C:\G\tollvane.exe -a)", uR"(C:\G\tollvane.exe)", rules::compareNamesFoldingAscii), u"-a");
  EXPECT_EQ(launcherArgumentsOf(uR"(C:\G\tollvane.exe -a)", u"", rules::compareNamesFoldingAscii), u"-a");
}

TEST(LauncherArguments, SplitAsTheCRuntimeSplitsThem) {
  struct Case {
    std::u16string_view text;
    std::vector<std::u16string> arguments;
  };
  // Backslashes count only in front of a quote: each pair gives one, and an odd one left over
  // makes the quote literal. So four and a quote give two backslashes and open quoting, while
  // three and a quote give one backslash and a plain quote. Quotes may start in mid-word, as in
  // a"b c"d, and "" alone is an empty argument.
  const Case cases[] = {
      {u"", {}},
      {u" \t ", {}},
      {u"a b", {u"a", u"b"}},
      {u"  a\t b  ", {u"a", u"b"}},
      {uR"("a b" c)", {u"a b", u"c"}},
      {uR"(a"b c"d)", {u"ab cd"}},
      {uR"("")", {u""}},
      {uR"(x "" y)", {u"x", u"", u"y"}},
      {uR"(a\\\\"b")", {uR"(a\\b)"}},
      {uR"(a\\\"b)", {uR"(a\"b)"}},
      {uR"(a\b\\)", {uR"(a\b\\)"}},
      {uR"(\")", {u"\""}},
      {uR"("a""b" c)", {uR"(a"b)", u"c"}},  // "" within quotes: one quote, still quoted
      {uR"("open to the end)", {u"open to the end"}},
      {u"-AUTH_LOGIN=unused -AUTH_PASSWORD=0123abcd -epicapp=Game",
       {u"-AUTH_LOGIN=unused", u"-AUTH_PASSWORD=0123abcd", u"-epicapp=Game"}},
      {u"a\nb", {u"a\nb"}},  // a line break is no blank
  };
  for (const Case& c : cases) EXPECT_EQ(splitArguments(c.text), c.arguments) << fromWide(c.text);
}

TEST(LauncherArguments, AnOrdinaryProgramGetsThemAfterOneBlankUnchanged) {
  const std::vector<std::string> manifest{"C:\\G\\a b", "-w"};
  struct Case {
    std::u16string_view forwarded;
    std::string_view line;
  };
  // The text goes on as it stands, since splitting and quoting it again could change what the game
  // reads: an unpaired quote and trailing blanks survive. An empty text adds no blank either.
  const Case cases[] = {
      {u"", R"("C:\G\g.exe" "C:\G\a b" -w)"},
      {u"x", R"("C:\G\g.exe" "C:\G\a b" -w x)"},
      {uR"("unpaired \" & %PATH% ^ é  )", R"("C:\G\g.exe" "C:\G\a b" -w "unpaired \" & %PATH% ^ é  )"},
      {u"line\nbreak", "\"C:\\G\\g.exe\" \"C:\\G\\a b\" -w line\nbreak"},
  };
  for (const Case& c : cases) {
    Result<std::u16string> line = buildCommandLine("C:\\G\\g.exe", manifest, c.forwarded);
    ASSERT_TRUE(line) << c.line;
    EXPECT_EQ(fromWide(*line), c.line);
  }
}

TEST(LauncherArguments, ABatchScriptGetsEachQuotedForCmd) {
  const std::vector<std::string> manifest{"-w"};
  // For a script the text cannot go on raw, because cmd.exe would act on characters such as & and
  // %. It is split first and each argument is then quoted by the batch rules: \"q\" is the
  // argument "q" with its quotes, written as """q""", while plain stays bare.
  Result<std::u16string> line =
      buildBatchCommandLine(u"C:\\G\\start.bat", manifest, uR"(a&b "c d" %PATH% ^x \"q\" plain)");
  ASSERT_TRUE(line);
  EXPECT_EQ(fromWide(*line),
            R"(cmd.exe /e:ON /v:OFF /d /c ""C:\G\start.bat" -w "a&b" "c d" "%%cd:~,%PATH%%cd:~,%" "^x" """q""" plain")");

  // A line break does not separate arguments, so it stays inside one, quoted or not, and meets the
  // same refusal as a manifest argument would.
  for (std::u16string_view forwarded : {u"ok a\nb", u"\"quoted\rbreak\""}) {
    Result<std::u16string> refused = buildBatchCommandLine(u"C:\\G\\start.bat", manifest, forwarded);
    ASSERT_FALSE(refused) << fromWide(forwarded);
    EXPECT_EQ(refused.error(), SystemError::fromMessage(kInvalidBatchArguments));
  }
}

TEST(LauncherArguments, TheWholeLineStaysWithinTheSystemsLimit) {
  // 32,767 units with the terminator; the passed-on text counts like the rest.
  const std::string program = "C:\\G\\g.exe";
  const std::size_t fixed = program.size() + 2 + 1;  // the quotes and the blank before the text
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::u16string forwarded;
    bool accepted;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // two units
  std::string emojis;
  // The program is 10 units long, so fixed is 13 and 32,766 - 13 leaves 32,753 units. That room is
  // odd: 16,376 emojis take 32,752 of them, "a" fills the last one and "ab" goes one over.
  for (std::size_t i = 0; i < (kCommandLineLimit - 1 - fixed) / 2; ++i) emojis += emoji;
  // Manifest arguments and passed-on text are tried alone and together. In the combined case each
  // half would fit by itself, so only a check of the finished line can refuse it.
  const Case cases[] = {
      {"an argument up to the limit", {std::string(kCommandLineLimit - 1 - fixed, 'a')}, u"", true},
      {"an argument one past it", {std::string(kCommandLineLimit - fixed, 'a')}, u"", false},
      {"passed-on text up to the limit", {}, std::u16string(kCommandLineLimit - 1 - fixed, u'a'), true},
      {"passed-on text one past it", {}, std::u16string(kCommandLineLimit - fixed, u'a'), false},
      {"an argument and passed-on text past it together",
       {std::string(kCommandLineLimit / 2, 'a')}, std::u16string(kCommandLineLimit / 2, u'b'), false},
      {"counted in units, not bytes: up to the limit", {emojis + "a"}, u"", true},
      {"counted in units, not bytes: one past it", {emojis + "ab"}, u"", false},
  };
  for (const Case& c : cases) {
    Result<std::u16string> line = buildCommandLine(program, c.arguments, c.forwarded);
    EXPECT_EQ(line.has_value(), c.accepted) << c.name;
    // Each accepted case is built to fill the line exactly, hence equality; the unit held back is
    // the terminator's.
    if (line) EXPECT_EQ(line->size(), kCommandLineLimit - 1) << c.name;
    if (!line) EXPECT_EQ(line.error(), SystemError::fromOsCode(206)) << c.name;
  }
}

}  // namespace
}  // namespace tollvane
