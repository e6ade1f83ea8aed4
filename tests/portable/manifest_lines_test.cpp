// The reader's result for each line, which parseLaunchManifest and tollvane-check both use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/manifest.h"

namespace tollvane {
namespace {

// Collects the lines in callback order, so a test can count them and look at each by index.
std::vector<ManifestLine> linesOf(std::string_view text) {
  std::vector<ManifestLine> lines;
  forEachManifestLine(text, [&](const ManifestLine& line) { lines.push_back(line); });
  return lines;
}

TEST(ManifestLines, EachLineSaysWhatTheReaderMadeOfIt) {
  using Kind = ManifestLineKind;
  struct Case {
    std::string_view raw;
    Kind kind;
    std::string_view text;
    std::string_view keyText;
    std::string_view value;
    std::optional<ManifestKey> key;
  };
  const Case cases[] = {
      {"", Kind::Blank, "", "", "", std::nullopt},
      {" \t\r", Kind::Blank, "", "", "", std::nullopt},
      {"# exe=x", Kind::Comment, "# exe=x", "", "", std::nullopt},
      {" # exe", Kind::NoEquals, " # exe", "", "", std::nullopt},
      {"just text  ", Kind::NoEquals, "just text", "", "", std::nullopt},
      {"EXE=game.exe", Kind::UnknownKey, "EXE=game.exe", "EXE", "game.exe", std::nullopt},
      {" exe=game.exe", Kind::UnknownKey, " exe=game.exe", " exe", "game.exe", std::nullopt},
      {"exe =game.exe", Kind::UnknownKey, "exe =game.exe", "exe ", "game.exe", std::nullopt},
      {"=x", Kind::UnknownKey, "=x", "", "x", std::nullopt},
      {"env=NOEQUALS", Kind::EnvWithoutEquals, "env=NOEQUALS", "env", "NOEQUALS", ManifestKey::Env},
      {"exe= game.exe \r", Kind::Applied, "exe= game.exe", "exe", " game.exe", ManifestKey::Exe},
      {"stderr=", Kind::Applied, "stderr=", "stderr", "", ManifestKey::Stderr},
      {"arg=a=b\rc", Kind::Applied, "arg=a=b\rc", "arg", "a=b\rc", ManifestKey::Arg},
      // A value the reader ignores still makes an applied line of its key, for the check to name.
      {"watch=0", Kind::Applied, "watch=0", "watch", "0", ManifestKey::Watch},
      {"wait=soon", Kind::Applied, "wait=soon", "wait", "soon", ManifestKey::Wait},
      {"keep=1", Kind::Applied, "keep=1", "keep", "1", ManifestKey::Keep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    ManifestLine line = readManifestLine(c.raw, 7);
    EXPECT_EQ(line.number, 7u);
    EXPECT_EQ(line.raw, c.raw);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.keyText, c.keyText);
    EXPECT_EQ(line.value, c.value);
    EXPECT_EQ(line.key, c.key);
  }
  ManifestLine env = readManifestLine("env=A=b=c", 1);
  EXPECT_EQ(env.envName, "A");
  EXPECT_EQ(env.envValue, "b=c");
}

TEST(ManifestLines, NumberedInFileOrderAndSplitOnlyAtLineFeeds) {
  // Gives "exe=a\r", "", "# c\rd" and "last". The empty line is counted, so the comment is number
  // 3.
  std::vector<ManifestLine> lines = linesOf("exe=a\r\n\n# c\rd\nlast");
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].number, i + 1);
  EXPECT_EQ(lines[0].raw, "exe=a\r");
  EXPECT_EQ(lines[0].text, "exe=a");
  EXPECT_EQ(lines[2].raw, "# c\rd");
  EXPECT_EQ(lines[3].raw, "last");
  EXPECT_EQ(linesOf("a\n").size(), 1u) << "no empty line after the last line feed";
  EXPECT_TRUE(linesOf("").empty());
}

// The plan is the lines applied in order, and nothing else.
TEST(ManifestLines, ThePlanIsTheAppliedLines) {
  // Holds one unknown key, one env without a second '=' and two exe lines, so skipping and
  // replacing both show in the plan.
  const std::string_view text = "exe=a.exe\nEXE=b.exe\narg=x\nenv=K\nenv=K=v\nstdout=o\nexe=c.exe\n";
  const WinPath folder(std::string_view("C:\\G"));
  LaunchPlan applied;
  forEachManifestLine(text, [&](const ManifestLine& line) { applyManifestLine(applied, line, folder); });
  LaunchPlan parsed = parseLaunchManifest(text, folder);
  EXPECT_EQ(applied.exe, parsed.exe);
  EXPECT_EQ(parsed.exe->text(), "C:\\G\\c.exe");
  EXPECT_EQ(applied.args, parsed.args);
  EXPECT_EQ(applied.env, parsed.env);
  // "env=K" leaves no pair, not even one with an empty value.
  EXPECT_EQ(parsed.env, (std::vector<EnvironmentPair>{{"K", "v"}}));
  EXPECT_EQ(applied.standardOutput, parsed.standardOutput);
}

}  // namespace
}  // namespace tollvane
