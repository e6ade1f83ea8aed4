// What every end-to-end test shares: the Windows build's programs, one Wine prefix, one display,
// and a fixture that lays out game folders and runs the launcher in them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/game_folder.h"
#include "tests/e2e/message_box.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/wine_session.h"
#include "tests/e2e/xvfb_session.h"
#include "tests/support/probe_report.h"
#include "tests/support/wine_under_test.h"

namespace tollvane::e2e {

struct SuitePaths {
  std::filesystem::path windowsBuild = TOLLVANE_E2E_WINDOWS_BUILD;
  // One work folder (and Wine prefix) per Wine: work, work-wine10.
  std::filesystem::path work = TOLLVANE_E2E_WORK + test::wineFolderSuffix();
  std::filesystem::path scripts = TOLLVANE_E2E_SCRIPTS;
  std::filesystem::path source = TOLLVANE_E2E_SOURCE;

  // The launcher the build made, under the file name it was given (TOLLVANE_ORIGINAL_FILENAME).
  std::filesystem::path launcher() const;
  std::filesystem::path testProgram(std::string_view name) const {
    return windowsBuild / "tests" / (std::string(name) + ".exe");
  }
};

// The Wine session, the display and the root of the tests' folders, made on first use and
// taken down when the suite ends.
class SharedSessions : public ::testing::Environment {
 public:
  static SharedSessions& get();
  const WineSession& wine();
  const XvfbSession& display();
  // A folder of this run's own directly under /tmp, with a short name, for the tests' game folders:
  // the paths a test reads back from Wine's traces then have the same length wherever the checkout
  // lies, and stay well within what a trace shows of a string. Removed when the suite ends, unless
  // a test failed.
  const std::filesystem::path& testRoot();
  // The folder under testRoot() for one test's `name`: a number, given in the order of first use
  // and written with the name into index.txt there, so that a test's strings do not grow with the
  // length of its name.
  std::filesystem::path testFolderFor(const std::string& name);
  void TearDown() override;

 private:
  std::optional<WineSession> wine_;
  std::optional<XvfbSession> display_;
  std::filesystem::path testRoot_;
  std::vector<std::string> testNames_;
};

class E2ETest : public ::testing::Test {
 protected:
  // Folder for this test's files, emptied first; the name ends in `suffix`.
  std::filesystem::path testFolder(std::string_view suffix = "") const;

  SuitePaths paths;
};

// Success when the Windows build made `program`; a missing one fails the test, since the build
// is then broken.
::testing::AssertionResult built(const std::filesystem::path& program);

// Tests that need the shipped launcher and the probe game.
class LauncherTest : public E2ETest {
 protected:
  void SetUp() override;

  std::unique_ptr<GameFolder> makeGame(std::string_view suffix = "");
  std::unique_ptr<GameFolder> makeGameAt(const std::filesystem::path& root);
  std::filesystem::path probe() const { return paths.testProgram("probe"); }

  // Runs the launcher with no display; a box would end it at once with status 1.
  struct LaunchOptions {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;  // WINEDEBUG too
    std::filesystem::path wineOutput;  // Wine's standard error, where traces go
    // The launcher's whole command line, unit for unit, instead of `arguments`: the launcher is
    // then started by start_exactly.exe, as a store client would start it.
    std::optional<std::u16string> commandLine;
  };
  ExitStatus launch(const GameFolder& game, const LaunchOptions& options = {});
  // The command line a store client gives the launcher: its quoted Windows path, one blank, `tail`.
  static std::u16string launcherCommandLine(const GameFolder& game, std::u16string_view tail);
  // Runs the launcher on the suite's display with traces on, closing every box it shows; with a
  // command line, started by start_exactly.exe as `launch` does.
  BoxRun launchExpectingBox(const GameFolder& game, bool relay = true, const std::vector<std::string>& arguments = {},
                            const std::optional<std::u16string>& commandLine = std::nullopt);

 private:
  ProcessOptions launcherProcess(const GameFolder& game, const std::vector<std::string>& arguments,
                                 const std::optional<std::u16string>& commandLine) const;
};

// A host command's exit status with its standard output and error together.
struct CommandResult {
  ExitStatus status;
  std::string output;
  bool succeeded() const { return !status.timedOut && !status.signaled && status.code == 0; }
};
// Runs a host command (scripts, cmake, openssl) with `environment` set on top of the suite's own;
// its standard output is kept in `outputFile`, its standard error beside it (".err").
CommandResult runCommand(std::vector<std::string> argv, const std::filesystem::path& outputFile,
                         std::vector<std::pair<std::string, std::string>> environment = {},
                         std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Runs a Windows program under the suite's Wine, without a display, and gives its standard
// output; nothing when it fails.
std::optional<std::string> wineOutput(std::vector<std::string> programAndArguments, const std::filesystem::path& scratch);

// Waits for the probe's report to appear, complete; nothing after the timeout.
std::optional<probe::ProbeReport> waitForReport(const std::filesystem::path& report,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Waits for a file to exist.
bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds timeout);

}  // namespace tollvane::e2e

namespace tollvane::e2e {

// `pattern` with every "{game}" replaced by the Windows path of the game folder.
std::string withGamePath(std::string_view pattern, const GameFolder& game);

// Every file and folder under `root` with its size and modification time: two equal snapshots
// mean nothing was created, removed or written.
std::string snapshotOf(const std::filesystem::path& root);

}  // namespace tollvane::e2e
