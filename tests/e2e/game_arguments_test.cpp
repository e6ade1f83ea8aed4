// What the game receives from verbatim lines and from forward=arguments: the real launcher under
// Wine, started with an exact command line as a store client or a shortcut starts it, and the
// probe game's report of its own command line and argv.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <thread>

#include "platform/wide.h"
#include "tests/e2e/suite.h"
#include "tests/support/json.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;
using probe::ProbeReport;

// Arguments as an Epic Games Store client passes them to the game it starts.
constexpr std::u16string_view kStoreArguments =
    u"-AUTH_LOGIN=unused -AUTH_PASSWORD=0123abcd -AUTH_TYPE=exchangecode -epicapp=Game -epicenv=Prod -EpicPortal";

class GameArgumentsTest : public LauncherTest {
 protected:
  std::unique_ptr<GameFolder> gameWithProbe(std::string_view manifest) {
    std::unique_ptr<GameFolder> game = makeGame();
    game->copyInto(probe(), "probe.exe");
    game->writeManifest(manifest);
    return game;
  }

  // Starts the launcher with `tail` after its quoted path and gives the probe's report.
  std::optional<ProbeReport> startWith(const GameFolder& game, std::u16string_view tail) {
    ExitStatus status = launch(game, {.commandLine = launcherCommandLine(game, tail)});
    EXPECT_FALSE(status.timedOut);
    EXPECT_EQ(status.code, 0) << "status 1 means a failure box was due";
    std::optional<ProbeReport> report = waitForReport(game.root() / "report.txt");
    EXPECT_TRUE(report) << "the game did not report";
    return report;
  }

  static std::string probeToken(const GameFolder& game) {
    return "\"" + windowsPathOf(game.root() / "probe.exe") + "\"";
  }

  static std::vector<std::string> afterProgram(const ProbeReport& report) {
    return {report.argv.begin() + (report.argv.empty() ? 0 : 1), report.argv.end()};
  }
};

TEST_F(GameArgumentsTest, VerbatimValuesArriveAsWrittenAmongPathArguments) {
  std::unique_ptr<GameFolder> game = gameWithProbe(
      "exe=probe.exe\n"
      "verbatim=-windowed\n"
      "arg=data/level1.map\n"
      "verbatim=+connect 1.2.3.4\n"
      "verbatim=say \"hi\"\n"
      "verbatim=C:\\ends in\\\n"
      "verbatim=back\\\\\"slash\n"
      "verbatim=\n"
      "verbatim=Nordlicht H\xC3\xB6he \xE9\x81\x8A\xE6\x88\xB2 \xF0\x9F\x8E\xAE\n"
      "verbatim=--mode=fast \t\n");
  std::optional<ProbeReport> report = startWith(*game, u"");
  ASSERT_TRUE(report);
  const std::string folder = windowsPathOf(game->root());
  EXPECT_EQ(afterProgram(*report),
            (std::vector<std::string>{"-windowed", folder + "\\data\\level1.map", "+connect 1.2.3.4", "say \"hi\"",
                                      "C:\\ends in\\", "back\\\\\"slash", "",
                                      "Nordlicht H\xC3\xB6he \xE9\x81\x8A\xE6\x88\xB2 \xF0\x9F\x8E\xAE", "--mode=fast"}));
  EXPECT_EQ(report->commandLine, probeToken(*game) + " -windowed " + folder +
                                     R"(\data\level1.map "+connect 1.2.3.4" "say \"hi\"" "C:\ends in\\" back\\\\\"slash "" )" +
                                     "\"Nordlicht H\xC3\xB6he \xE9\x81\x8A\xE6\x88\xB2 \xF0\x9F\x8E\xAE\" --mode=fast");
}

TEST_F(GameArgumentsTest, ForwardedArgumentsEndTheGamesCommandLineUnchanged) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\narg=data/a.cfg\nverbatim=-windowed\nforward=arguments\n");
  // Blanks, quotes, escaped quotes, cmd.exe's & % ^, characters beyond ASCII, an unpaired
  // surrogate and blanks at the end.
  const std::u16string tail = uR"("two words" "say \"hi\"" a&b %PATH% ^caret back\\\"x Höhe )" +
                              std::u16string(1, char16_t{0xD800}) + u" x  ";
  // The blanks between the launcher's path and its arguments are not the launcher's arguments.
  std::optional<ProbeReport> report = startWith(*game, u" \t" + tail);
  ASSERT_TRUE(report);
  const std::string folder = windowsPathOf(game->root());
  EXPECT_EQ(report->commandLine, probeToken(*game) + " " + folder + "\\data\\a.cfg -windowed " + fromWide(tail));
  EXPECT_EQ(afterProgram(*report),
            (std::vector<std::string>{folder + "\\data\\a.cfg", "-windowed", "two words", "say \"hi\"", "a&b", "%PATH%",
                                      "^caret", "back\\\"x", "H\xC3\xB6he", "\xED\xA0\x80", "x"}));
}

TEST_F(GameArgumentsTest, AStoresArgumentsArriveUnchanged) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nforward=arguments\n");
  std::optional<ProbeReport> report = startWith(*game, kStoreArguments);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->commandLine, probeToken(*game) + " " + fromWide(kStoreArguments));
  EXPECT_EQ(afterProgram(*report), (std::vector<std::string>{"-AUTH_LOGIN=unused", "-AUTH_PASSWORD=0123abcd",
                                                             "-AUTH_TYPE=exchangecode", "-epicapp=Game",
                                                             "-epicenv=Prod", "-EpicPortal"}));
}

// A caller that leaves the quotes out of the launcher's path, blanks and all: the game gets only
// what follows that path, in whatever letter case or with whichever separators the caller wrote
// it, and the Windows tool, given the whole line, shows exactly that start.
TEST_F(GameArgumentsTest, TheLaunchersOwnPathWithoutQuotesIsNotPassedOn) {
  std::unique_ptr<GameFolder> game = makeGameAt(testFolder() / "Kestrelmoor Games" / "Ashen Tide");
  game->copyInto(probe(), "probe.exe");
  game->writeManifest("exe=probe.exe\nverbatim=-windowed\nforward=arguments\n");
  const std::string root = windowsPathOf(game->root());
  const std::string own = windowsPathOf(game->launcher());
  std::string upper = own;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  std::string slashes = own;
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  const std::string tail = " -epicapp=AshenTide -AUTH_PASSWORD=0123abcd";
  for (const std::string& spelled : {own, upper, slashes}) {
    SCOPED_TRACE(spelled);
    const std::string line = spelled + tail;
    ProcessOptions check = SharedSessions::get().wine().command(
        {(paths.windowsBuild / "tollvane-check.exe").string(), "--format", "json", "--install-root", root,
         "--launcher", own, "--launcher-command-line", line, root});
    check.standardOutput = game->root().parent_path() / "check.json";
    EXPECT_EQ(runProcess(check, 120s).code, 0);
    std::optional<json::Value> prediction = json::parse(readWholeFile(check.standardOutput));
    ASSERT_TRUE(prediction) << readWholeFile(check.standardOutput);

    std::u16string units;
    appendWideUnits(units, line);
    ExitStatus status = launch(*game, {.commandLine = units});
    EXPECT_EQ(status.code, 0) << "status 1 means a failure box was due";
    std::optional<ProbeReport> report = waitForReport(game->root() / "report.txt");
    ASSERT_TRUE(report) << "the game did not report";
    EXPECT_EQ(report->commandLine, probeToken(*game) + " -windowed" + tail);
    EXPECT_EQ((*prediction)["launch"]["commandLine"].text, report->commandLine);
    EXPECT_TRUE((*prediction)["findings"].items.empty()) << (*prediction)["findings"].items[0]["message"].text;
    std::filesystem::remove(game->root() / "report.txt");
    std::filesystem::remove(game->root() / "report.txt.done");
  }
}

TEST_F(GameArgumentsTest, WithoutForwardTheLaunchersArgumentsStayIgnored) {
  for (std::string_view forward : {"", "forward=Arguments\n", "forward=yes\n"}) {
    std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nverbatim=-w\n" + std::string(forward));
    std::optional<ProbeReport> report = startWith(*game, kStoreArguments);
    ASSERT_TRUE(report) << forward;
    EXPECT_EQ(report->commandLine, probeToken(*game) + " -w") << forward;
  }
}

TEST_F(GameArgumentsTest, ABatchScriptGetsEveryForwardedArgumentAndRunsNothingElse) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=start.bat\nverbatim=-w\nforward=arguments\n");
  writeFile(game->root() / "start.bat", "@\"%~dp0probe.exe\" %*\r\n");
  const std::u16string tail = uR"("two words" a&b %PATH% ^caret Höhe "&echo INJECTED>pwned.txt)";
  // Traced, so that the command line cmd.exe gets is seen exactly: Wine's cmd.exe, unlike
  // Windows', expands %PATH% again where the script hands its arguments on.
  BoxRun run = launchExpectingBox(*game, true, {}, launcherCommandLine(*game, tail));
  EXPECT_EQ(run.exit.code, 0);
  EXPECT_TRUE(run.texts.empty());
  std::vector<std::string> cmdLines;
  for (const std::vector<RelayArgument>& call : run.createProcessCalls) {
    if (call.size() > 1 && call[0].text && call[1].text && call[0].text->start().ends_with("\\cmd.exe")) {
      cmdLines.push_back(call[1].text->utf8());
    }
  }
  ASSERT_EQ(cmdLines.size(), 1u) << "cmd.exe started once";
  EXPECT_EQ(cmdLines[0], "cmd.exe /e:ON /v:OFF /d /c \"\"" + windowsPathOf(game->root() / "start.bat") +
                                     R"(" -w "two words" "a&b" "%%cd:~,%PATH%%cd:~,%" "^caret" Höhe "&echo INJECTED>pwned.txt"")");

  std::optional<ProbeReport> report = waitForReport(game->root() / "report.txt");
  ASSERT_TRUE(report) << "the script did not start the game";
  std::vector<std::string> received = afterProgram(*report);
  ASSERT_EQ(received.size(), 7u);
  received[3] = "(%PATH%, expanded by Wine's cmd.exe)";
  EXPECT_EQ(received, (std::vector<std::string>{"-w", "two words", "a&b", "(%PATH%, expanded by Wine's cmd.exe)",
                                                "^caret", "H\xC3\xB6he", "&echo INJECTED>pwned.txt"}));
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(std::filesystem::exists(game->root() / "pwned.txt"));
}

TEST_F(GameArgumentsTest, ALineBreakForABatchScriptIsRefusedWithMessage6) {
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=start.bat\nforward=arguments\n");
  writeFile(game->root() / "start.bat", "@\"%~dp0probe.exe\" %*\r\n");
  BoxRun run = launchExpectingBox(*game, false, {}, launcherCommandLine(*game, u"ok \"a\r\necho INJECTED>pwned.txt\""));
  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(), withGamePath("Could not start {game}\\start.bat: batch file arguments are invalid", *game));
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(std::filesystem::exists(game->root() / "report.txt")) << "the script ran";
  EXPECT_FALSE(std::filesystem::exists(game->root() / "pwned.txt"));
}

TEST_F(GameArgumentsTest, ForwardedArgumentsCountTowardsTheSystemsLimit) {
  // Each line alone fits; together they pass the 32,767 units a command line may have, which Wine
  // would cut silently.
  std::unique_ptr<GameFolder> game = gameWithProbe("exe=probe.exe\nverbatim=" + std::string(20000, 'a') + "\nforward=arguments\n");
  // Relay traces a call's arguments, and a line this long would end the traced starter.
  BoxRun run = launchExpectingBox(*game, false, {}, launcherCommandLine(*game, std::u16string(13000, u'b')));
  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(), withGamePath("Could not start {game}\\probe.exe: File name is too long. (os error 206)", *game));
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(std::filesystem::exists(game->root() / "report.txt")) << "the game started";
}

// Arguments that change on their way through a batch script, as the game receives them under
// Wine, beside what tollvane-check says of them. The game reads its line both ways: argv as
// CommandLineToArgvW splits it, crtArgv as the C runtime does. The arrivals are Wine's own (its
// cmd.exe does not read the escape that keeps a `%` for Windows' cmd.exe): a change in Wine's
// interpreter shows up here first.
struct BatchArrival {
  const char* name;
  std::string manifest;
  std::u16string forwarded;                     // the launcher's own arguments, empty: none
  std::vector<std::string> commandLineToArgvW;  // what the game got, after its own name
  std::vector<std::string> cRuntime;
  std::string warns;  // the tool's codes for the folder, in its order (those of no line first)
};

TEST_F(GameArgumentsTest, BatchArgumentsArriveAsTheCheckWarns) {
  const BatchArrival cases[] = {
      {"quote in a forwarded argument", "exe=start.bat\nforward=arguments\n", uR"("a\" b" x)", {"a\"", "b x"}, {"a\" b", "x"},
       "TV066 TV060 "},
      {"quotes in a verbatim line", "exe=start.bat\nverbatim=say \"hi\" ^ ok!\n", u"", {"say \"hi", "^", "ok!"}, {"say \"hi\" ^ ok!"},
       "TV060 TV066 "},
      {"percent", "exe=start.bat\nforward=arguments\n", u"100%", {"100"}, {"100"}, "TV067 TV060 "},
      {"two percents", "exe=start.bat\nforward=arguments\n", u"50% 100%", {"50"}, {"50"}, "TV067 TV067 TV060 "},
      {"percent pairs", "exe=start.bat\nforward=arguments\n", u"a%b c%d", {"ad"}, {"ad"}, "TV067 TV067 TV060 "},
      {"percent after a switch", "exe=start.bat\nforward=arguments\n", u"--volume=100%", {"--volume=100"}, {"--volume=100"},
       "TV067 TV060 "},
      // Not a batch start: the game gets the line as written, one argument.
      {"several switches on a verbatim line", "exe=probe.exe\nverbatim=-windowed +connect 1.2.3.4\n", u"",
       {"-windowed +connect 1.2.3.4"}, {"-windowed +connect 1.2.3.4"}, "TV038 "},
  };
  for (const BatchArrival& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GameFolder> game = gameWithProbe(c.manifest);
    writeFile(game->root() / "start.bat", "@\"%~dp0probe.exe\" %*\r\n");
    std::optional<ProbeReport> report = startWith(*game, c.forwarded);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->crtArgv);
    const std::vector<std::string> runtime(report->crtArgv->begin() + 1, report->crtArgv->end());
    EXPECT_EQ(afterProgram(*report), c.commandLineToArgvW) << "the game's line: " << report->commandLine;
    EXPECT_EQ(runtime, c.cRuntime) << "the game's line: " << report->commandLine;

    std::vector<std::string> check = {TOLLVANE_E2E_HOST_CHECK, "--format", "json", game->root().string()};
    if (!c.forwarded.empty()) check.insert(check.begin() + 1, {"--launcher-arguments", fromWide(c.forwarded)});
    CommandResult checked = runCommand(check, game->root().parent_path() / "check.json");
    std::optional<json::Value> json = json::parse(checked.output);
    ASSERT_TRUE(json) << checked.output;
    std::string codes;
    for (const json::Value& finding : (*json)["findings"].items) codes += finding["code"].text + " ";
    EXPECT_EQ(codes, c.warns) << checked.output;
    // The closing note's evidence: the tool's words beside the game's arrivals.
    std::cout << "[" << c.name << "] game's line: " << report->commandLine << "\n";
    for (const json::Value& finding : (*json)["findings"].items) std::cout << "  " << finding["message"].text << "\n";
  }
}

}  // namespace
}  // namespace tollvane::e2e
