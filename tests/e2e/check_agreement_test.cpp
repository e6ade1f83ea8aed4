// tollvane-check and the launcher agree: for every sample folder the launcher can start, the
// launcher under Wine calls CreateProcessW with exactly the program, command line and working
// directory that tollvane-check --format json printed for that folder. The Windows tool runs under
// Wine with the real system; the Linux tool answers too wherever it can know the answer. A sample
// with the launcher's own arguments starts the launcher with exactly that command line, as a store
// would, and the game's own view of its command line must be the tool's too.
#include <pwd.h>
#include <unistd.h>

#include "platform/wide.h"
#include "tests/e2e/suite.h"
#include "tests/e2e/wine_trace.h"
#include "tests/support/check_samples.h"
#include "tests/support/json.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;
using samples::Content;
using samples::Sample;

class CheckAgreementTest : public LauncherTest, public ::testing::WithParamInterface<Sample> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    ASSERT_TRUE(built(windowsTool()));
  }
  std::filesystem::path windowsTool() const { return paths.windowsBuild / "tollvane-check.exe"; }

  // The tool's JSON report, or nothing when it did not run to a report.
  std::optional<json::Value> checkReport(ProcessOptions options, const std::filesystem::path& output) {
    options.standardOutput = output;
    ExitStatus status = runProcess(options, 120s);
    EXPECT_FALSE(status.timedOut || status.signaled);
    EXPECT_NE(status.code, 2) << "the tool could not run";
    std::string text = readWholeFile(output);
    std::optional<json::Value> report = json::parse(text);
    EXPECT_TRUE(report) << text;
    return report;
  }
};

void layOut(const Sample& sample, const GameFolder& game, const std::filesystem::path& probe) {
  game.writeManifest(withGamePath(sample.manifest, game));
  for (const samples::SampleFile& file : sample.files) {
    std::filesystem::path path = game.root() / std::filesystem::path(file.path);
    switch (file.content) {
      case Content::Folder: std::filesystem::create_directories(path); break;
      case Content::Program: game.copyInto(probe, file.path); break;
      default:
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, "@echo off\r\n");
        break;
    }
  }
}

void expectTraced(const RelayArgument& argument, const std::string& expected, std::string_view what) {
  ASSERT_TRUE(argument.text) << what;
  EXPECT_EQ(argument.text->utf8(), expected) << what;
}

TEST_P(CheckAgreementTest, LauncherStartsWhatTheToolShows) {
  const Sample& sample = GetParam();
  std::unique_ptr<GameFolder> game = makeGame("/" + sample.name);
  layOut(sample, *game, probe());
  const std::string root = windowsPathOf(game->root());
  std::vector<std::string> options = {"--format", "json", "--install-root", root};
  if (sample.launcherArguments) options.insert(options.end(), {"--launcher-arguments", *sample.launcherArguments});

  std::vector<std::string> windowsCommand = {windowsTool().string()};
  windowsCommand.insert(windowsCommand.end(), options.begin(), options.end());
  windowsCommand.push_back(root);
  std::optional<json::Value> windows =
      checkReport(SharedSessions::get().wine().command(windowsCommand), game->root().parent_path() / "windows.json");
  ASSERT_TRUE(windows);
  const json::Value& shown = (*windows)["launch"];
  ASSERT_FALSE(shown.isNull());
  ASSERT_TRUE((*windows)["failure"].isNull()) << (*windows)["failure"]["text"].text;

  std::filesystem::path trace = game->root().parent_path() / "relay.txt";
  const std::filesystem::path probeReport = game->root().parent_path() / "probe-report.txt";
  LaunchOptions launchOptions{.environment = {{"WINEDEBUG", "+relay"}, {"PROBE_REPORT", windowsPathOf(probeReport)}},
                              .wineOutput = trace};
  if (sample.launcherArguments) {
    std::u16string tail;
    appendWideUnits(tail, *sample.launcherArguments);
    launchOptions.commandLine = launcherCommandLine(*game, tail);
  }
  ExitStatus status = launch(*game, launchOptions);
  EXPECT_EQ(status.code, 0) << "the launcher showed a box";
  // The launcher's own start, by start_exactly.exe, is traced too: the game's is the other one.
  std::vector<std::vector<RelayArgument>> calls = relayCalls(readWholeFile(trace), "KERNEL32.CreateProcessW");
  const std::string launcherPath = windowsPathOf(game->launcher());
  std::erase_if(calls, [&](const std::vector<RelayArgument>& call) {
    return !call.empty() && call[0].text && call[0].text->start() == launcherPath;
  });
  ASSERT_FALSE(calls.empty());
  ASSERT_EQ(calls[0].size(), 10u);
  expectTraced(calls[0][0], shown["program"].text, "application name");
  expectTraced(calls[0][7], shown["workingDirectory"].text, "working directory");
  if (!sample.batch) {
    // A store's arguments or a long path make a line longer than a trace shows: the game reports
    // the whole line it got, and the trace shows its start.
    std::optional<probe::ProbeReport> report = waitForReport(probeReport);
    ASSERT_TRUE(report) << "the game did not report";
    EXPECT_EQ(report->commandLine, shown["commandLine"].text);
    // Every override the tool shows is in the game's environment with that value (an empty name,
    // which no program reads as a variable, cannot be looked up).
    for (const json::Value& entry : shown["environment"].items) {
      if (entry["name"].text.empty()) continue;
      EXPECT_EQ(report->environmentValue(entry["name"].text), entry["value"].text) << entry["name"].text;
    }
    ASSERT_TRUE(calls[0][1].text);
    EXPECT_TRUE(shown["commandLine"].text.starts_with(calls[0][1].text->start())) << calls[0][1].text->start();
  } else {
    expectTraced(calls[0][1], shown["commandLine"].text, "command line");
  }

  // The Linux tool models the machine; the system directory's spelling is Wine's own, and so is
  // the player's profile: C:\users\ and the Unix user's name.
  if (sample.batch) return;
  std::vector<std::string> linuxCommand = {TOLLVANE_E2E_HOST_CHECK};
  linuxCommand.insert(linuxCommand.end(), options.begin(), options.end());
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  linuxCommand.insert(linuxCommand.end(), {"--profile-root", "C:\\users", "--player", user->pw_name});
  linuxCommand.push_back(game->root().string());
  std::optional<json::Value> linux =
      checkReport(ProcessOptions{.argv = linuxCommand}, game->root().parent_path() / "linux.json");
  ASSERT_TRUE(linux);
  for (std::string member : {"program", "commandLine", "workingDirectory"}) {
    EXPECT_EQ((*linux)["launch"][member].text, shown[member].text) << member;
  }
  const std::vector<json::Value>& modelled = (*linux)["launch"]["environment"].items;
  ASSERT_EQ(modelled.size(), shown["environment"].items.size());
  for (std::size_t i = 0; i < modelled.size(); ++i) {
    EXPECT_EQ(modelled[i]["name"].text, shown["environment"].items[i]["name"].text);
    EXPECT_EQ(modelled[i]["value"].text, shown["environment"].items[i]["value"].text);
  }
}

std::vector<Sample> startableSamples() {
  std::vector<Sample> startable;
  for (const Sample& sample : samples::checkSamples()) {
    if (sample.failureMessage == 0 && sample.endToEnd) startable.push_back(sample);
  }
  return startable;
}

INSTANTIATE_TEST_SUITE_P(Samples, CheckAgreementTest, ::testing::ValuesIn(startableSamples()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace tollvane::e2e
