// The self-test kit under Wine, as a studio runs it on a QA machine: the zip of `make windows-kit`
// unpacked, tollvane-selftest.exe run with its JUnit file on the suite's display. Every case
// passes or is a known Wine difference, and every listed difference really shows, so that the list
// stays exact. The kit also finds a launcher that does the wrong thing, and expects a studio's
// branded launcher's own words in the player's language.
#include <algorithm>
#include <chrono>
#include <iostream>

#include "selftest/cases.h"
#include "selftest/wine_differences.h"
#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kKitName = "tollvane-windows-kit";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// The <testcase> element of a case in a JUnit file; empty when there is none.
std::string testCase(const std::string& junit, std::string_view name) {
  std::size_t start = junit.find("name=\"" + std::string(name) + "\"");
  if (start == std::string::npos) return {};
  return junit.substr(start, junit.find("</testcase>", start) - start);
}

struct KitRun {
  ExitStatus status;
  std::string table;  // the console output
  std::string junit;
};

class SelfTestKitTest : public E2ETest {
 protected:
  void SetUp() override {
    for (const std::filesystem::path& program :
         {paths.launcher(), paths.testProgram("probe"), paths.windowsBuild / "selftest" / "tollvane-selftest.exe",
          paths.windowsBuild / "selftest" / "tollvane-selftest-marker.dll"}) {
      ASSERT_TRUE(built(program));
    }
  }

  // Builds the kit with `make windows-kit`'s script into `folder` and unpacks it there; the
  // unpacked kit's folder.
  std::filesystem::path unpackedKit(const std::filesystem::path& folder) {
    CommandResult built = runCommand({"bash", (paths.scripts / "windows-kit").string(), folder.string()},
                                     folder / "windows-kit.log", {{"TOLLVANE_WINDOWS_BUILD", paths.windowsBuild.string()}});
    EXPECT_TRUE(built.succeeded()) << built.output;
    CommandResult unzipped = runCommand({"unzip", "-q", (folder / (std::string(kKitName) + ".zip")).string(), "-d",
                                         (folder / "unpacked").string()},
                                        folder / "unzip.log");
    EXPECT_TRUE(unzipped.succeeded()) << unzipped.output;
    return folder / "unpacked" / kKitName;
  }

  // Runs the unpacked kit's self-test on the suite's display, as a double click or a CI step
  // would, with the JUnit file beside it.
  KitRun runKit(const std::filesystem::path& kit, std::vector<std::string> arguments,
                std::vector<std::pair<std::string, std::string>> environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}}) {
    const std::filesystem::path junit = kit / "results.xml";
    std::filesystem::remove(junit);
    std::vector<std::string> command = {(kit / "tollvane-selftest.exe").string(), "--junit", windowsPathOf(junit)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options = SharedSessions::get().wine().command(command);
    options.setEnvironment.emplace_back("DISPLAY", SharedSessions::get().display().display());
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    options.standardOutput = kit.parent_path() / "table.txt";
    options.standardError = kit.parent_path() / "stderr.txt";
    KitRun run;
    run.status = runProcess(options, 5min);
    run.table = readWholeFile(options.standardOutput);
    run.junit = readWholeFile(junit);
    EXPECT_FALSE(run.status.timedOut) << run.table;
    // The self-test's own complaints go there (bash may add one about a locale it lacks).
    EXPECT_EQ(readWholeFile(options.standardError).find("tollvane-selftest:"), std::string::npos)
        << readWholeFile(options.standardError);
    return run;
  }
};

TEST_F(SelfTestKitTest, EveryCasePassesUnderWineOrShowsItsKnownDifference) {
  const std::filesystem::path folder = testFolder();
  const std::filesystem::path kit = unpackedKit(folder);
  ASSERT_FALSE(HasFailure());

  CommandResult listed = runCommand({"unzip", "-Z1", (folder / (std::string(kKitName) + ".zip")).string()}, folder / "list.txt");
  std::vector<std::string> expected = {"README.txt", "minimal_starter.exe", "probe.exe", "tollvane-selftest-marker.dll",
                                       "tollvane-selftest.exe", paths.launcher().filename().string()};
  for (std::string& entry : expected) entry = std::string(kKitName) + "/" + entry;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines(listed.output), expected);
  EXPECT_NE(readWholeFile(kit / "README.txt").find("\r\n"), std::string::npos) << "a README for Notepad: CR LF";

  auto start = std::chrono::steady_clock::now();
  KitRun run = runKit(kit, {});
  // The table goes to the test's log, as the closing note of a change shows it, and into the
  // work folder of this Wine, where the next suite's run does not overwrite it.
  const std::string shown = run.table + "(the whole run under Wine: " +
                            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()) +
                            " s)\n";
  std::cout << shown;
  writeFile(paths.work / "selftest-kit-table.txt", shown);
  EXPECT_EQ(run.status.code, 0) << run.table;
  ASSERT_FALSE(run.junit.empty()) << "no JUnit file";

  // Under each Wine, every difference listed for it must really show, and one listed only for
  // another Wine must not: that case passes as on Windows, and the table says so.
  const int wine = test::wineUnderTest();
  EXPECT_NE(run.table.find(", under Wine " + std::to_string(wine) + "."), std::string::npos)
      << "the kit does not report the suite's Wine " << wine << ":\n" << run.table;
  std::size_t known = 0;
  for (const selftest::Case& row : selftest::selfTestCases()) {
    const std::string element = testCase(run.junit, row.name);
    ASSERT_FALSE(element.empty()) << row.name << " is not in the JUnit file";
    EXPECT_EQ(element.find("<failure"), std::string::npos) << row.name << ":\n" << element;
    const selftest::WineDifference* listed = selftest::wineDifference(row.name);
    if (listed && listed->seenUnder(wine)) {
      ++known;
      EXPECT_NE(element.find("<skipped message=\"known Wine difference: "), std::string::npos)
          << row.name << " is listed as a known difference of Wine " << wine
          << ", but ran as on Windows: take Wine " << wine << " off its list\n"
          << element;
    } else {
      EXPECT_EQ(element.find("<skipped"), std::string::npos) << row.name << ":\n" << element;
    }
    if (listed && !listed->seenUnder(wine)) {
      EXPECT_NE(run.table.find("  (a known difference of " + listed->wines() + ", which Wine " + std::to_string(wine) + "."),
                std::string::npos)
          << row.name << ": the table does not say that this Wine no longer shows it\n"
          << run.table;
    }
    EXPECT_NE(run.table.find("\n" + std::string(row.name) + " "), std::string::npos) << row.name << " is not in the table";
  }
  const std::size_t cases = selftest::selfTestCases().size();
  EXPECT_NE(run.table.find(std::to_string(cases) + " cases: " + std::to_string(cases - known) + " passed, 0 failed, " +
                           std::to_string(known) + " known Wine differences, in "),
            std::string::npos)
      << run.table;
  // The start-up, measured after the cases, under the table and in the JUnit file.
  for (std::string_view label : {"\n  without a player's folder       " , "\n  with its log in {LocalAppData}  "}) {
    EXPECT_NE(run.table.find(std::string(label) + paths.launcher().filename().string() + " 0."), std::string::npos)
        << label << "\n" << run.table;
  }
  EXPECT_EQ(run.table.find("not measured"), std::string::npos) << run.table;
  for (std::string_view property : {"startup.plain.ratio", "startup.players_folder.ratio"}) {
    EXPECT_NE(run.junit.find("<property name=\"" + std::string(property) + "\" value=\""), std::string::npos) << property;
  }
  // The kit knows the launcher it was packed with, and expects the words its build gave it.
  EXPECT_NE(run.table.find("the box's words: its [default] table, as this kit's build made them\n"), std::string::npos)
      << run.table;
}

// A game still running when its case's time is up is ended by the kit, and its folder goes with
// the run's: here every probe game holds on for ten minutes.
TEST_F(SelfTestKitTest, EndsAGameStillRunningAfterItsCasesTimeAndRemovesItsFolder) {
  const std::filesystem::path kit = unpackedKit(testFolder());
  ASSERT_FALSE(HasFailure());
  const std::filesystem::path users = SharedSessions::get().wine().prefix() / "drive_c" / "users";
  auto runFolders = [&] {
    std::vector<std::string> found;
    for (const auto& user : std::filesystem::directory_iterator(users)) {
      if (!std::filesystem::is_directory(user.path() / "Temp")) continue;
      for (const auto& entry : std::filesystem::directory_iterator(user.path() / "Temp")) {
        if (entry.path().filename().string().starts_with("tollvane-selftest-")) found.push_back(entry.path().string());
      }
    }
    return found;
  };
  const std::vector<std::string> before = runFolders();
  KitRun run = runKit(kit, {"--case", "paths.relative"},
                      {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"PROBE_HOLD_MS", "600000"}});
  EXPECT_EQ(run.status.code, 1) << run.table;
  EXPECT_NE(run.table.find("\npaths.relative  FAIL"), std::string::npos) << run.table;
  EXPECT_NE(run.table.find("the game still ran when the case's time was up, " +
                           std::to_string(selftest::kCaseGameSeconds) +
                           " s after the launcher exited: the self-test ended it"),
            std::string::npos)
      << run.table;
  EXPECT_EQ(runFolders(), before) << "the run's folder was left under %TEMP%";
  // And no game of the run runs on in this prefix.
  std::vector<std::string> running;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string commandLine = readWholeFile(entry.path() / "cmdline");
    std::string environment = readWholeFile(entry.path() / "environ");
    if (commandLine.find("probe.exe") != std::string::npos &&
        environment.find("WINEPREFIX=" + SharedSessions::get().wine().prefix().string() + '\0') != std::string::npos) {
      running.push_back(name + ": " + commandLine);
    }
  }
  EXPECT_TRUE(running.empty()) << running.front();
}

TEST_F(SelfTestKitTest, FindsWhatAWrongLauncherDoes) {
  const std::filesystem::path kit = unpackedKit(testFolder());
  ASSERT_FALSE(HasFailure());
  // The probe in the launcher's place reads no manifest: it reports itself, as if it were the game
  // started with nothing, and shows no box.
  KitRun run = runKit(kit, {"--launcher", windowsPathOf(kit / "probe.exe"), "--case", "paths.relative", "--case",
                            "failure.missing"});
  EXPECT_EQ(run.status.code, 1) << run.table;
  EXPECT_NE(run.table.find("\npaths.relative   FAIL"), std::string::npos) << run.table;
  EXPECT_NE(run.table.find("argv (C runtime): expected 4 arguments, got 1"), std::string::npos) << run.table;
  EXPECT_NE(run.table.find("\nfailure.missing  FAIL"), std::string::npos) << run.table;
  EXPECT_NE(run.table.find("no box was shown"), std::string::npos) << run.table;
  EXPECT_NE(run.junit.find("tests=\"2\" failures=\"2\""), std::string::npos) << run.junit;
}

TEST_F(SelfTestKitTest, ExpectsAStudiosLauncherToSpeakInItsOwnWordsAndThePlayersLanguage) {
  const std::filesystem::path studio = paths.windowsBuild / "tests" / "studio" / "nordlicht.exe";
  ASSERT_TRUE(built(studio));
  const std::filesystem::path kit = unpackedKit(testFolder());
  ASSERT_FALSE(HasFailure());
  // Dropped in as a studio would: the branded launcher is the one program beside the self-test.
  std::filesystem::remove(kit / paths.launcher().filename());
  std::filesystem::copy_file(studio, kit / "nordlicht.exe");
  KitRun run = runKit(kit, {"--case", "failure"},
                      {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANGUAGE", ""}});
  EXPECT_EQ(run.status.code, 0) << run.table;
  EXPECT_NE(run.table.find("nordlicht.exe"), std::string::npos) << run.table;
  // The words expected were the studio's German ones ([de], language 0x0007), from the launcher's
  // own string tables.
  EXPECT_NE(run.table.find("the box's words: its table for language 0x0007, read from its string tables"),
            std::string::npos)
      << run.table;
}

}  // namespace
}  // namespace tollvane::e2e
