/*
 * Times the launcher against the minimal starter on the same game and gives back one series of
 * paired seconds for each manifest. measureStartup lays out a single game folder, then for each
 * manifest rewrites launch.txt there and has timeOnce start both programs round after round.
 * timeOnce returns only after the started game has ended or been told to end, or when the start
 * itself failed, so that one start does not run into the next one's time. A failure becomes the
 * text of a series' error, and the remaining manifests still get their turn.
 */
#include <windows.h>

#include "selftest/case_folder.h"
#include "selftest/launch.h"
#include "selftest/startup.h"

namespace tollvane::selftest {
namespace {

using namespace std::chrono_literals;

constexpr auto kRunTimeout = 30s;  // for one start to exit, and for its game to end after it

// Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
std::string fileNameOf(std::string_view path) { return std::string(path.substr(path.rfind('\\') + 1)); }

// One start of `program`, then its game waited for (not timed): its seconds, or why it failed.
std::expected<double, std::string> timeOnce(const std::string& program, const std::wstring& commandLine,
                                            const std::vector<std::string>& environment, const std::string& folder) {
  TimedRun timed = runTimed(wideText(program), commandLine, environment, wideText(folder), kRunTimeout);
  const std::string name = fileNameOf(program);
  if (timed.run.startError) return std::unexpected(name + " could not be started: " + *timed.run.startError);
  if (!timed.run.exitStatus) return std::unexpected(name + " did not exit within 30 s");
  // Waited for before the exit status is judged, so that a program that failed after starting its
  // game does not leave that game running into the next start.
  if (!waitForStarted(timed.run, kRunTimeout)) {
    endStarted(timed.run);
    return std::unexpected("the game " + name + " started did not end within 30 s");
  }
  if (*timed.run.exitStatus != 0) return std::unexpected(name + " exited with status " + std::to_string(*timed.run.exitStatus));
  return timed.seconds;
}

}  // namespace

std::vector<StartupSeries> measureStartup(const Kit& kit, const std::string& folder, const std::string& runName,
                                          unsigned runs) {
  CaseFolders folders{.game = folder + "\\Game", .shortFolder = folder, .run = runName + "-startup",
                      .localAppData = playersLocalFolder()};
  const std::string launcher = folders.game + "\\" + fileNameOf(kit.launcher);
  const std::string starter = folder + "\\starter\\" + fileNameOf(kit.starter);
  // The game is the starter itself, given nothing to start: it exits at once and reads nothing, so
  // that the runs time the two launchers alone.
  const std::string game = folders.game + "\\game.exe";
  std::vector<StartupSeries> all;
  std::optional<std::string> layoutError;
  // The chain stops at the first step that fails, so the error text is read right after that step.
  // The starter is copied twice: as the program to time, and as game.exe, which both launchers
  // start.
  if (!makeFolders(folders.game + "\\save\\logs") || !makeFolders(folders.game + "\\installer") ||
      !makeFolders(folder + "\\starter") || !copyWholeFile(kit.launcher, launcher) || !copyWholeFile(kit.starter, game) ||
      !copyWholeFile(kit.starter, starter)) {
    layoutError = "the game folder could not be laid out: " + lastErrorText();
  }
  const std::vector<std::string> environment = ownEnvironment();
  const std::wstring launcherLine = L"\"" + wideText(launcher) + L"\"";
  const std::wstring starterLine = L"\"" + wideText(starter) + L"\" \"" + wideText(game) + L"\"";

  for (const StartupManifest& manifest : startupManifests()) {
    StartupSeries series{.name = manifest.name, .label = manifest.label};
    const bool playersFolder = manifest.manifest.find("{run}") != std::string_view::npos;
    // A layout error is given to every series rather than ending the function, so the caller still
    // gets one entry per manifest.
    if (layoutError) {
      series.error = layoutError;
    } else if (playersFolder && folders.localAppData.empty()) {
      series.error = "the system gives no local folder for this user";
    } else if (!writeWholeFile(folders.game + "\\installer\\launch.txt", expandPlaceholders(manifest.manifest, folders))) {
      series.error = "launch.txt could not be written: " + lastErrorText();
    }
    // One pair first, untimed, then the pairs in turn: launcher first, then starter first.
    for (unsigned i = 0; !series.error && i <= runs; ++i) {
      // Round 0 is the untimed one and the bound is inclusive: with runs = 21 there are 22 rounds
      // and 21 pairs.
      std::expected<double, std::string> a, b;
      if (i % 2 == 0) {
        a = timeOnce(launcher, launcherLine, environment, folder);
        b = timeOnce(starter, starterLine, environment, folder);
      } else {
        b = timeOnce(starter, starterLine, environment, folder);
        a = timeOnce(launcher, launcherLine, environment, folder);
      }
      if (!a || !b) {
        // Setting the error also ends the loop through its condition. The pairs so far are
        // dropped, so a series never holds both an error and times.
        series.error = !a ? a.error() : b.error();
        series.pairs.clear();
      } else if (i > 0) {
        series.pairs.emplace_back(*a, *b);
      }
    }
    if (playersFolder && !folders.localAppData.empty()) {
      // Done after a failed series too, since some starts may already have written there. The
      // second removal is one level up and succeeds only on an empty folder, so anything else kept
      // in it stays.
      const std::string files = expandPlaceholders(kPlayersFolderFiles, folders);
      removeTree(files);
      RemoveDirectoryW(wideText(files.substr(0, files.rfind('\\'))).c_str());  // when empty
    }
    all.push_back(std::move(series));
  }
  return all;
}

}  // namespace tollvane::selftest
