#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/manifest.h"

namespace tollvane {
namespace {

// Built on first use and kept until the program ends, so the returned reference stays valid.
const WinPath& gameFolder() {
  static const WinPath folder(std::string_view("C:\\Games\\X"));
  return folder;
}

LaunchPlan parse(std::string_view text) { return parseLaunchManifest(text, gameFolder()); }

// No value means that no exe line was applied, which differs from "exe=", whose result is the game
// folder itself.
std::optional<std::string> exeOf(std::string_view text) {
  auto exe = parse(text).exe;
  if (!exe) return std::nullopt;
  return exe->text();
}

TEST(LaunchManifest, ExeLines) {
  // The blanks U+00A0, U+3000 and U+202F are trimmed at the end like a space. A byte order mark
  // becomes part of the first key, so that line is lost while the next one still counts. Its
  // literal is split because the 'e' of "exe" would otherwise be read as one more hex digit of
  // \xBF.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"exe=game.exe", "C:\\Games\\X\\game.exe"},
      {"exe=bin/game.exe\n", "C:\\Games\\X\\bin\\game.exe"},
      {"exe =game.exe", std::nullopt},
      {"EXE=game.exe", std::nullopt},
      {"  exe=game.exe", std::nullopt},
      {"exe=game.exe \t", "C:\\Games\\X\\game.exe"},
      {"exe= game.exe", "C:\\Games\\X\\ game.exe"},
      {"exe=game.exe\xC2\xA0\xE3\x80\x80\xE2\x80\xAF", "C:\\Games\\X\\game.exe"},
      {"exe=game.exe\xE2\x80\x8B", "C:\\Games\\X\\game.exe\xE2\x80\x8B"},  // U+200B is no blank
      {"exe=first.exe\nexe=second.exe", "C:\\Games\\X\\second.exe"},
      {"exe=C:\\Tools\\x.exe", "C:\\Tools\\x.exe"},
      {"#exe=game.exe", std::nullopt},
      {" #\nexe=game.exe", "C:\\Games\\X\\game.exe"},
      {"\xEF\xBB\xBF" "exe=game.exe", std::nullopt},
      {"\xEF\xBB\xBF" "exe=game.exe\nexe=other.exe", "C:\\Games\\X\\other.exe"},
      {"=exe=game.exe", std::nullopt},
      {"exe", std::nullopt},
      {"", std::nullopt},
      {"exe=", "C:\\Games\\X"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(exeOf(text), expected);
  }
}

TEST(LaunchManifest, AllKeysInFileOrder) {
  LaunchPlan plan = parse(
      "# installed by Tollvane Setup\n"
      "exe=bin/game.exe\n"
      "cwd=data\n"
      "arg=-windowed\n"
      "arg=\n"
      "arg=C:\\Tools\\x.cfg\n"
      "arg=-windowed\n"
      "env=A=b=c\n"
      "env=NOEQUALS\n"
      "env=B=\n"
      "env==x\n"
      "env=A=again\n"
      "stdout=logs/out.txt\n"
      "stderr=first\n"
      "stderr=logs/err.txt # not a comment\n"
      "unknown=value\n");
  ASSERT_TRUE(plan.exe);
  EXPECT_EQ(plan.exe->text(), "C:\\Games\\X\\bin\\game.exe");
  ASSERT_TRUE(plan.cwd);
  EXPECT_EQ(plan.cwd->text(), "C:\\Games\\X\\data");
  std::vector<std::string> args;
  for (const LaunchArgument& arg : plan.args) args.push_back(arg.text);
  // An arg is resolved like a path, so "-windowed" lands below the game folder, an empty one is
  // the folder itself, and a full path stays. Repeats are kept.
  EXPECT_EQ(args, (std::vector<std::string>{"C:\\Games\\X\\-windowed", "C:\\Games\\X",
                                            "C:\\Tools\\x.cfg", "C:\\Games\\X\\-windowed"}));
  // Only NOEQUALS is dropped. An empty name, an empty value and a second A all stay, in file
  // order.
  EXPECT_EQ(plan.env, (std::vector<EnvironmentPair>{
                          {"A", "b=c"}, {"B", ""}, {"", "x"}, {"A", "again"}}));
  EXPECT_EQ(plan.standardOutput, "logs/out.txt");
  EXPECT_EQ(plan.standardError, "logs/err.txt # not a comment");
}

TEST(LaunchManifest, EmptyOutputValueIsKeptAndMissingOnesStayAbsent) {
  LaunchPlan plan = parse("stdout=\nexe=g.exe");
  // Comparing with "" fails on an absent value, so this tells an empty stdout line from none.
  EXPECT_EQ(plan.standardOutput, "");
  EXPECT_FALSE(plan.standardError);
  EXPECT_FALSE(plan.cwd);
}

TEST(LaunchManifest, CrLfReadsLikeLf) {
  const std::string_view lf = "exe=game.exe\narg=a b\nenv=K=v\nstdout=o.txt\n";
  const std::string_view crlf = "exe=game.exe\r\narg=a b\r\nenv=K=v\r\nstdout=o.txt\r\n";
  LaunchPlan a = parse(lf);
  LaunchPlan b = parse(crlf);
  EXPECT_EQ(a.exe, b.exe);
  EXPECT_EQ(a.args, b.args);
  EXPECT_EQ(a.env, b.env);
  EXPECT_EQ(a.standardOutput, b.standardOutput);
}

TEST(LaunchManifest, CrOnlyLineEndsMakeOneLine) {
  LaunchPlan plan = parse("stdout=o.txt\rexe=game.exe\rarg=x\r");
  EXPECT_FALSE(plan.exe);
  EXPECT_TRUE(plan.args.empty());
  // The inner carriage returns are part of the value; only the last one is trimmed, as a trailing
  // blank.
  EXPECT_EQ(plan.standardOutput, "o.txt\rexe=game.exe\rarg=x");
}

TEST(LaunchManifest, ValuesKeepEveryByteButTheLineFeed) {
  using namespace std::string_literals;
  // The s suffix takes the length from the literal, so the text does not end at its first \0.
  LaunchPlan plan = parse("env=K=a\0b#c=d\re\n"s + "stdout=\0\n"s);
  ASSERT_EQ(plan.env.size(), 1u);
  EXPECT_EQ(plan.env[0].value, "a\0b#c=d\re"s);
  EXPECT_EQ(plan.standardOutput, "\0"s);
}

TEST(LaunchManifest, MalformedBytesNeverBreakTheReader) {
  using namespace std::string_literals;
  // Lone lead bytes, stray continuation bytes and cut sequences at line ends, none of them
  // white space, must neither be trimmed nor read past.
  const std::string texts[] = {
      "exe=a\xC2",       "exe=a\xE2\x80",   "\x80\x80\x80", "\xC2\n\xA0\n",  "exe=a\xE2\x80\x80\xC2",
      "\n\n\n",          "\r\r\r",          "="s,           "\0=\0"s,        "exe=\xFF\xFE",
      "\xE2\x80\x80",    "\xC2\x85",        "exe=\xE2\x81\x9F\x0B\x0C",
  };
  for (const std::string& text : texts) {
    LaunchPlan plan = parse(text);
    // Texts without an exe line leave no exe to check. The prefix has no final backslash because
    // the last text trims down to the folder itself.
    if (plan.exe) EXPECT_TRUE(plan.exe->text().starts_with("C:\\Games\\X"));
  }
  EXPECT_EQ(exeOf("exe=a\xC2"), "C:\\Games\\X\\a\xC2");
  // Trimming works from the end and stops at the lone \xC2, so the U+2000 before it stays.
  EXPECT_EQ(exeOf("exe=a\xE2\x80\x80\xC2"), "C:\\Games\\X\\a\xE2\x80\x80\xC2");
  EXPECT_EQ(exeOf("exe=a\xE2\x81\x9F\x0B\x0C"), "C:\\Games\\X\\a");
}

TEST(LaunchManifest, HugeLinesAndManyLinesParse) {
  std::string longValue(4u << 20, 'v');
  LaunchPlan plan = parse("env=K=" + longValue + "   \nstdout=" + longValue);
  // The three blanks before the line feed are gone, so the size is exactly that of the 4 MiB
  // value.
  ASSERT_EQ(plan.env.size(), 1u);
  EXPECT_EQ(plan.env[0].value.size(), longValue.size());
  EXPECT_EQ(plan.standardOutput->size(), longValue.size());

  std::string blanks(3u << 20, ' ');
  // The value is nothing but blanks and shrinks to empty, so the exe is the game folder. The
  // second line is all blanks and adds nothing.
  EXPECT_FALSE(parse("exe=" + blanks.substr(1) + "\n" + blanks).exe->text().ends_with(' '));

  std::string manyLines;
  // Even numbers add an env line and odd ones a comment, so a million lines give 500000 pairs, all
  // kept although they are equal.
  for (int i = 0; i < 1000000; ++i) manyLines += (i % 2 == 0) ? "env=K=v\n" : "#\n";
  EXPECT_EQ(parse(manyLines).env.size(), 500000u);
}

// wait, watch and keep: the last line with a valid value counts; any other value changes nothing,
// neither setting the key nor undoing an earlier valid line.
TEST(LaunchManifest, LifeKeys) {
  struct Case {
    std::string_view text;
    bool wait;
    std::optional<unsigned> watch;
    unsigned keep;
  };
  const Case cases[] = {
      {"exe=g.exe", false, std::nullopt, 0},
      {"wait=game\nwatch=5\nkeep=1", true, 5u, 1},
      {"watch=1\nkeep=0", false, 1u, 0},
      {"watch=60\nkeep=9", false, 60u, 9},
      {"watch=05\nkeep=09", false, 5u, 9},
      // out of range
      {"watch=0\nkeep=10", false, std::nullopt, 0},
      {"watch=61", false, std::nullopt, 0},
      {"watch=99999999999999999999999\nkeep=4294967297", false, std::nullopt, 0},
      // not plain decimal digits
      {"watch=\nkeep=", false, std::nullopt, 0},
      {"watch=+5\nwatch=-5\nwatch= 5\nwatch=5s\nwatch=0x10\nwatch=1.5", false, std::nullopt, 0},
      {"keep=one\nkeep=\xEF\xBC\x93", false, std::nullopt, 0},  // a full-width digit is no digit
      {"wait=Game\nwait=yes\nwait=1\nwait= game\nwait=", false, std::nullopt, 0},
      {"Wait=game\nWATCH=5\nkeep =1", false, std::nullopt, 0},
      {"watch=5 \r\nkeep=2\t", false, 5u, 2},
      // repeated: the last valid line counts, a bad later one changes nothing
      {"watch=5\nwatch=10\nkeep=3\nkeep=1", false, 10u, 1},
      {"wait=game\nwait=no\nwatch=5\nwatch=0\nkeep=2\nkeep=x", true, 5u, 2},
      {"keep=3\nkeep=0", false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LaunchPlan plan = parse(c.text);
    EXPECT_EQ(plan.waitForGame, c.wait);
    EXPECT_EQ(plan.watchSeconds, c.watch);
    EXPECT_EQ(plan.keepLogs, c.keep);
  }
}

}  // namespace
}  // namespace tollvane
