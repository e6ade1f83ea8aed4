// What the self-test hands on: the console table, the JUnit file (well-formed XML whatever a
// difference holds, which xmllint checks), the exit status, the options and the case table.
#include "selftest/results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "selftest/cases.h"
#include "selftest/machine.h"
#include "selftest/options.h"
#include "selftest/wine_differences.h"
#include "tests/e2e/process_runner.h"

namespace tollvane::selftest {
namespace {

// A run on Windows: `wine` is left unset, and a test that needs Wine copies these facts and sets a
// version. The seconds have two decimals so that the rounding shows: 12.34 is printed as 12.3 s.
const RunFacts kWindows{.launcher = "C:\\Kit\\tollvane.exe",
                        .system = "Windows 10.0.22631 (x64)",
                        .longPaths = "off",
                        .timestamp = "2025-01-01T00:00:00Z",
                        .seconds = 12.34};

// One result of each outcome. The order counts: a test drops the failed case with `pop_back`, and
// another reaches it as `results[2]`. The first result names no outcome and is counted as passed.
// The texts hold quotes, `<`, `&` and an apostrophe, so that the JUnit test has something to
// escape.
std::vector<CaseResult> someResults() {
  return {
      {.name = "paths.relative", .covers = "covers <a> & \"b\"", .seconds = 0.5},
      {.name = "batch.percent",
       .covers = "% arrives",
       .outcome = Outcome::KnownWineDifference,
       .differences = {"argv (C runtime): expected 5 arguments, got 2"},
       .wineReason = "Wine's cmd.exe keeps %%cd:~,%"},
      {.name = "failure.missing",
       .covers = "message 5",
       .outcome = Outcome::Failed,
       .differences = {"text: expected \"a\\n\", got \"b\"", "the box shows no icon"}},
  };
}

// The arguments are, in turn, whether the case differed, whether it is listed as a Wine difference
// and whether the run is under Wine. A listed case that shows no difference simply passes; a
// difference is excused only when the other two hold as well.
TEST(Results, OutcomeCountsAKnownWineDifferenceOnlyUnderWine) {
  EXPECT_EQ(outcomeOf(false, true, true), Outcome::Passed);
  EXPECT_EQ(outcomeOf(true, true, true), Outcome::KnownWineDifference);
  EXPECT_EQ(outcomeOf(true, true, false), Outcome::Failed) << "on Windows a listed case fails like any other";
  EXPECT_EQ(outcomeOf(true, false, true), Outcome::Failed);
}

TEST(Results, ExitStatusIsZeroOnlyWithoutAFailure) {
  std::vector<CaseResult> results = someResults();
  EXPECT_EQ(exitStatus(results), 1);
  // Takes away the failed case, the last one, and leaves a pass and a known Wine difference.
  results.pop_back();
  EXPECT_EQ(exitStatus(results), 0) << "a known Wine difference does not fail the run";
}

TEST(Results, TheTableShowsEveryDifferenceUnderItsCase) {
  RunFacts underWine = kWindows;
  underWine.wine = "8.0";
  // The columns are as wide as their longest entry, 15 for `failure.missing` and 21 for `known
  // Wine difference`, with two blanks after each. A second difference therefore starts after 15 +
  // 2 + 21 + 2 = 40 blanks, under the first. A passed row ends at its result, without trailing
  // blanks.
  EXPECT_EQ(consoleTable(someResults(), underWine),
            "case             result                 what differed\n"
            "---------------  ---------------------  -------------\n"
            "paths.relative   pass\n"
            "batch.percent    known Wine difference  argv (C runtime): expected 5 arguments, got 2\n"
            "failure.missing  FAIL                   text: expected \"a\\n\", got \"b\"\n"
            "                                        the box shows no icon\n"
            "3 cases: 1 passed, 1 failed, 1 known Wine differences, in 12.3 s\n");
  // Without a Wine version the summary leaves out the count of known differences, even though one
  // of these three results has that outcome.
  EXPECT_EQ(summaryLine(someResults(), kWindows), "3 cases: 1 passed, 1 failed, in 12.3 s");
}

// The start-up under the table and in the JUnit file: medians of each program's runs, and the
// median of the pairs' ratios (not the ratio of the medians), or why a manifest was not measured.
TEST(Results, TheStartUpGoesUnderTheTableAndIntoTheProperties) {
  // No values give 0 rather than an error, and an even number gives the mean of the middle two: 1,
  // 2, 3, 4 make 2.5.
  EXPECT_EQ(median({}), 0);
  EXPECT_EQ(median({3, 1, 2}), 2);
  EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
  // Each pair is the launcher's seconds, then the starter's. Sorted, the launcher's are 0.09,
  // 0.12, 0.15, 0.16 (median 0.135) and the starter's 0.03, 0.08, 0.10, 0.10 (median 0.09).
  RunFacts facts = kWindows;
  // The pairs' ratios 1.2, 1.5, 2.0, 3.0 have the median 1.75; the medians' ratio would be
  // 0.135 s / 0.090 s = 1.5.
  facts.startup = {
      {.name = "plain", .label = "without", .pairs = {{0.12, 0.10}, {0.15, 0.10}, {0.16, 0.08}, {0.09, 0.03}}},
      {.name = "players_folder", .label = "with it", .error = "game.exe did not exit within 30 s"},
  };
  const std::string table = consoleTable({}, facts);
  EXPECT_NE(table.find("0 cases: 0 passed, 0 failed, in 12.3 s\n\nstart-up, from start to exit, in turn with a minimal "
                       "starter (KERNEL32 only, one CreateProcessW), median of 4 runs each:\n"
                       "  without  tollvane.exe 0.135 s, starter 0.090 s: 1.75x\n"
                       "  with it  not measured: game.exe did not exit within 30 s\n"),
            std::string::npos)
      << table;
  const std::string xml = junitXml({}, facts);
  // The properties go by the entry's `name`, where the table shows its `label`. Seconds have four
  // decimals here and three in the table, and the ratio three instead of two.
  for (std::string_view property :
       {"<property name=\"startup.plain.runs\" value=\"4\"/>", "<property name=\"startup.plain.launcher_s\" value=\"0.1350\"/>",
        "<property name=\"startup.plain.starter_s\" value=\"0.0900\"/>", "<property name=\"startup.plain.ratio\" value=\"1.750\"/>",
        "<property name=\"startup.players_folder.error\" value=\"game.exe did not exit within 30 s\"/>"}) {
    EXPECT_NE(xml.find(property), std::string::npos) << property << "\n" << xml;
  }
  EXPECT_EQ(consoleTable({}, kWindows).find("start-up"), std::string::npos) << "not measured: nothing said";
  EXPECT_EQ(junitXml({}, kWindows).find("startup."), std::string::npos);
}

TEST(Results, XmlTextEscapesWhatXmlCannotHold) {
  struct Case {
    std::string_view text;
    std::string_view xml;
  };
  // Mark-up becomes entities. Line breaks and tabs become character references, because a parser
  // turns raw ones in an attribute into blanks. What XML 1.0 cannot hold even as a reference is
  // written as visible text: a control character or U+FFFE by its code point, and bytes that are
  // not valid UTF-8 one by one, which includes encoded surrogates and overlong forms.
  const Case cases[] = {
      {"<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;"},
      {"line\r\nnext\ttab", "line&#13;&#10;next&#9;tab"},
      {"bell\x07 nul", "bell\\u0007 nul"},
      {"Höhe 遊戲 🎮", "Höhe 遊戲 🎮"},
      {"lone \xED\xA0\x80 surrogate", "lone \\xED\\xA0\\x80 surrogate"},
      {"bad \xFF byte, cut \xE9", "bad \\xFF byte, cut \\xE9"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"\xEF\xBF\xBE", "\\uFFFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(xmlText(c.text), c.xml) << c.text;
}

TEST(Results, JUnitFileIsWellFormedAndCountsEachOutcome) {
  std::vector<CaseResult> results = someResults();
  // Each of these would make the file malformed if it were written raw: control characters, an
  // encoded surrogate, and `]]>`, which XML forbids in plain text.
  results[2].differences.push_back("control \x01\x1F and \xED\xA0\x80 and ]]> in a difference");
  RunFacts facts = kWindows;
  facts.launcher = "C:\\Users\\Ann & Bo\\<kit>\\tollvane.exe";
  const std::string xml = junitXml(results, facts);

  const std::filesystem::path folder = std::filesystem::path(TOLLVANE_SELFTEST_TEST_WORK);
  std::filesystem::create_directories(folder);
  {
    // The inner block closes the stream, and so writes out its buffer, before xmllint opens the
    // file.
    std::ofstream file(folder / "results.xml", std::ios::binary);
    file << xml;
  }
  e2e::ProcessOptions lint{.argv = {"xmllint", "--noout", (folder / "results.xml").string()},
                           .standardOutput = folder / "xmllint.out",
                           .standardError = folder / "xmllint.err"};
  e2e::ExitStatus status = e2e::runProcess(lint, std::chrono::seconds(60));
  EXPECT_EQ(status.code, 0) << e2e::readWholeFile(folder / "xmllint.err");

  // A known Wine difference is counted as skipped, not as a failure, so a reader of the file sees
  // one failure among three tests.
  EXPECT_NE(xml.find("<testsuite name=\"tollvane-selftest\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\""),
            std::string::npos);
  // The class name is `tollvane.` and the case's group, the part of its name before the dot.
  EXPECT_NE(xml.find("<testcase classname=\"tollvane.failure\" name=\"failure.missing\""), std::string::npos);
  // The message attribute holds the first difference alone. Its `\n` is a backslash and an n
  // already in the difference, so it needs no escaping.
  EXPECT_NE(xml.find("<failure message=\"text: expected &quot;a\\n&quot;, got &quot;b&quot;\" type=\"difference\">"),
            std::string::npos);
  EXPECT_NE(xml.find("<skipped message=\"known Wine difference: Wine&apos;s cmd.exe keeps %%cd:~,%\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<property name=\"wine\" value=\"\"/>"), std::string::npos);
}

TEST(Results, TheLongPathSettingSaysWhenItIsNotYetInEffect) {
  struct Row {
    bool enabled;
    std::optional<bool> inEffect;
    std::string_view text;
  };
  // Without a value for `inEffect` the setting is reported by itself. The note about a restart
  // appears only when both are known and disagree, in either direction.
  const Row rows[] = {
      {false, std::nullopt, "off"},
      {true, true, "on"},
      {true, false, "on (but not yet in effect, until Windows restarts)"},
      {false, true, "off (but still on for programs started now, until Windows restarts)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(longPathText(Machine{.longPathsEnabled = row.enabled, .longPathsInEffect = row.inEffect}), row.text);
  }
}

TEST(Options, ParseAsDocumented) {
  // A value may follow its option or be joined to it by `=`, and `--case` may be given more than
  // once, each time adding to the selection.
  std::expected<SelfTestOptions, std::string> options =
      parseSelfTestOptions({"--junit", "results.xml", "--case=batch", "--case", "failure.missing", "--jobs", "2", "--keep"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->junit, "results.xml");
  EXPECT_EQ(options->jobs, 2u);
  EXPECT_TRUE(options->keep);
  // `batch` names a whole group, `failure.missing` a single case. A match has to end at a dot or
  // at the end of the name, so neither `failure.missing_folder` nor `batchy.x` is selected.
  EXPECT_TRUE(caseSelected(*options, "batch.percent"));
  EXPECT_TRUE(caseSelected(*options, "failure.missing"));
  EXPECT_FALSE(caseSelected(*options, "failure.missing_folder"));
  EXPECT_FALSE(caseSelected(*options, "batchy.x"));
  EXPECT_TRUE(caseSelected(SelfTestOptions{}, "anything"));
  // The default depends on `--case`, but a number given by hand wins over it both ways: 5 with
  // `--case batch`, and 0 for a full run. A given 0 must therefore stay distinct from no option.
  EXPECT_EQ(startupRunsOf(*options), 0u) << "a run of some cases measures no start-up";
  EXPECT_EQ(startupRunsOf(SelfTestOptions{}), kStartupRuns);
  EXPECT_EQ(startupRunsOf(*parseSelfTestOptions({"--case", "batch", "--startup-runs", "5"})), 5u);
  EXPECT_EQ(startupRunsOf(*parseSelfTestOptions({"--startup-runs=0"})), 0u);

  struct Refusal {
    std::vector<std::string> arguments;
    std::string_view reason;
  };
  // The numbers are tried just outside their ranges, and `4x` must be refused whole instead of
  // being read as 4. `-1` is taken as the option's value, so the refusal speaks of the range and
  // not of an unknown option.
  const Refusal refusals[] = {
      {{"--jobs", "0"}, "--jobs takes a number from 1 to 16"},
      {{"--jobs", "4x"}, "--jobs takes a number from 1 to 16"},
      {{"--startup-runs", "100"}, "--startup-runs takes a number from 0 to 99"},
      {{"--startup-runs", "-1"}, "--startup-runs takes a number from 0 to 99"},
      {{"--junit"}, "--junit needs a value"},
      {{"--keep=yes"}, "--keep takes no value"},
      {{"--verbose"}, "unknown option --verbose"},
      {{"results.xml"}, "unexpected argument results.xml"},
  };
  for (const Refusal& refusal : refusals) {
    std::expected<SelfTestOptions, std::string> refused = parseSelfTestOptions(refusal.arguments);
    ASSERT_FALSE(refused) << refusal.reason;
    EXPECT_EQ(refused.error(), refusal.reason);
  }
  EXPECT_TRUE(parseSelfTestOptions({"/?"})->help);
  EXPECT_EQ(helpText().find("--control-box"), std::string::npos) << "the check's own option is not for people";
}

TEST(Cases, NamesAreUniqueAndEveryWineDifferenceNamesACase) {
  std::set<std::string_view> names;
  for (const Case& row : selfTestCases()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    EXPECT_NE(row.name.find('.'), std::string_view::npos) << row.name << ": group.case";
    // Two truth values that differ: exactly one of the two is there.
    EXPECT_NE(row.game.has_value(), row.box.has_value()) << row.name << ": a game or a box, one of them";
    EXPECT_FALSE(row.covers.empty()) << row.name << ": --list and the README say what each case shows";
  }
  // Runs after the loop above, which has to have gathered every name first.
  for (const WineDifference& difference : wineDifferences()) {
    EXPECT_TRUE(names.contains(difference.caseName)) << difference.caseName << " is no case: the difference never applies";
  }
}

TEST(Cases, ExpectedCommandLinesQuoteAPathWithABlank) {
  struct Line {
    CaseFolders folders;
    std::string_view pattern;
    std::string_view line;
  };
  // `[[...]]` marks one argument, which gets quotes only if its expanded text needs them: a blank
  // or a tab inside, or nothing at all, since an empty argument would otherwise vanish. Text
  // outside the marks keeps the quotes it was written with, and a mark that is never closed stays
  // as it is.
  const Line lines[] = {
      {{"C:\\T\\Game", ""}, "\"{game}\\p.exe\" [[{game}\\a]] -w", "\"C:\\T\\Game\\p.exe\" C:\\T\\Game\\a -w"},
      {{"C:\\A B\\Game", ""}, "\"{game}\\p.exe\" [[{game}\\a]] -w", "\"C:\\A B\\Game\\p.exe\" \"C:\\A B\\Game\\a\" -w"},
      {{"C:\\A\tB", ""}, "[[{game}]]", "\"C:\\A\tB\""},
      {{"C:\\G", "C:\\S"}, "[[]] [[{short}\\x]]", "\"\" C:\\S\\x"},
      {{"C:\\G", ""}, "[[unclosed", "[[unclosed"},
  };
  for (const Line& line : lines) EXPECT_EQ(expandCommandLine(line.pattern, line.folders), line.line) << line.pattern;
  // The `x` and `y` around the placeholder remain, so 32767 of the characters come from
  // `{too-long}` itself.
  EXPECT_EQ(expandPlaceholders("x{too-long}y", {}).size(), 32769u);
}

}  // namespace
}  // namespace tollvane::selftest
