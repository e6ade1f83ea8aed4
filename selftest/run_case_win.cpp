#include <windows.h>

#include <algorithm>
#include <thread>

#include "selftest/case_folder.h"
#include "selftest/launch.h"
#include "selftest/run_case.h"

namespace tollvane::selftest {
namespace {

using namespace std::chrono_literals;

constexpr auto kLauncherTimeout = 30s;  // from the start to the launcher's exit, boxes included
constexpr std::chrono::seconds kGameTimeout{kCaseGameSeconds};  // for the game to end after the launcher

std::string folderOf(std::string_view path) { return std::string(path.substr(0, path.rfind('\\'))); }
std::string fileNameOf(std::string_view path) { return std::string(path.substr(path.rfind('\\') + 1)); }

// Makes a file's folder, then the file; the error names the file.
std::optional<std::string> place(const std::string& path, auto&& make) {
  if (!makeFolders(folderOf(path)) || !make()) return path + ": " + lastErrorText();
  return std::nullopt;
}

bool waitForPath(const std::string& path, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pathExists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(40ms);
  }
  return true;
}

// The planted names that left a marker, each marker then removed.
std::vector<std::string> takeMarkers(const CaseFolders& folders) {
  std::vector<std::string> loaded;
  for (std::string_view name : plantedDllNames()) {
    std::string marker = folders.game + "\\" + std::string(name) + ".loaded";
    if (!pathExists(marker)) continue;
    loaded.emplace_back(name);
    DeleteFileW(extendedPath(marker).c_str());
  }
  return loaded;
}

// Plants the marker DLL under every name, then shows a box from a program in the game folder
// that keeps nothing out, to see which names a box loads here.
std::optional<std::string> plantAndRunControl(const Kit& kit, const CaseFolders& folders, PlantedDllRun& planted) {
  for (std::string_view name : plantedDllNames()) {
    std::string path = folders.game + "\\" + std::string(name);
    if (!copyWholeFile(kit.marker, path)) return path + ": " + lastErrorText();
  }
  std::string control = folders.game + "\\control.exe";
  if (!copyWholeFile(kit.selfTest, control)) return control + ": " + lastErrorText();
  ProgramRun run = runClosingBoxes(wideText(control), L"\"" + wideText(control) + L"\" --control-box", ownEnvironment(),
                                   wideText(folders.game), kLauncherTimeout);
  if (run.startError) {
    planted.controlError = *run.startError;
  } else if (run.boxes.empty()) {
    planted.controlError = "it ended with status " + std::to_string(run.exitStatus.value_or(-1)) + " without a box";
  }
  planted.loadedByControl = takeMarkers(folders);
  return std::nullopt;
}

std::optional<std::string> layOut(const Case& row, const Kit& kit, const CaseFolders& folders, const std::string& launcher) {
  auto expand = [&folders](std::string_view text) { return expandPlaceholders(text, folders); };
  if (!makeFolders(folders.game) || !makeFolders(folders.shortFolder)) return folders.game + ": " + lastErrorText();
  if (!copyWholeFile(kit.launcher, launcher)) return launcher + ": " + lastErrorText();
  for (std::string_view folder : row.folders) {
    if (!makeFolders(expand(folder))) return expand(folder) + ": " + lastErrorText();
  }
  for (const PlacedCopy& copy : row.copies) {
    std::string path = expand(copy.path);
    const std::string& source = copy.file == KitFile::Probe ? kit.probe : kit.marker;
    if (auto error = place(path, [&] { return copyWholeFile(source, path); })) return error;
  }
  for (const PlacedFile& file : row.files) {
    std::string path = expand(file.path);
    if (auto error = place(path, [&] { return writeWholeFile(path, file.bytes); })) return error;
  }
  if (row.manifest) {
    std::string path = folders.game + "\\installer\\launch.txt";
    std::string bytes = expand(*row.manifest);
    if (auto error = place(path, [&] { return writeWholeFile(path, bytes); })) return error;
  }
  return std::nullopt;
}

// What changed in the game folder between two listings, apart from the files the case expects
// to be made and the planted DLLs' markers (reported on their own).
std::vector<std::string> changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after, const std::vector<std::string>& expected) {
  auto ignored = [&expected](const std::string& path) {
    return path.ends_with(".loaded") || std::find(expected.begin(), expected.end(), path) != expected.end();
  };
  std::vector<std::string> found;
  for (const auto& [path, state] : after) {
    if (ignored(path)) continue;
    auto earlier = before.find(path);
    if (earlier == before.end()) {
      found.push_back(path + " was made");
    } else if (earlier->second != state) {
      found.push_back(path + " was changed");
    }
  }
  for (const auto& [path, state] : before) {
    if (!after.contains(path)) found.push_back(path + " was removed");
  }
  return found;
}

}  // namespace

CaseRun runCase(const Case& row, const Kit& kit, const std::string& caseFolder) {
  CaseRun run;
  CaseFolders& folders = run.folders;
  Observation& seen = run.seen;
  folders.shortFolder = caseFolder + "\\short";
  folders.game = caseFolder;
  if (row.layout == Layout::DeepFolder) {
    for (char letter = 'a'; letter < 'f'; ++letter) folders.game += "\\" + std::string(50, letter);
  }
  folders.game += "\\" + std::string(row.gameFolderName);
  // The case's name among the cases of all runs on the machine, which may run at once: the names
  // of the run's folder and of the case's.
  const std::size_t caseName = caseFolder.rfind('\\');
  const std::string runFolder = caseFolder.substr(0, caseName);
  folders.run = runFolder.substr(runFolder.rfind('\\') + 1) + "-" + caseFolder.substr(caseName + 1);
  folders.localAppData = playersLocalFolder();
  // Only a case whose manifest names the player's folder has files there; without the variable
  // there is no such folder to look in, nor to clean.
  const bool usesPlayersFolder = row.manifest && row.manifest->find("{run}") != std::string_view::npos;
  const std::string playersFiles = !usesPlayersFolder || folders.localAppData.empty()
                                       ? std::string()
                                       : expandPlaceholders(kPlayersFolderFiles, folders);
  if (!playersFiles.empty()) removeTree(playersFiles);
  const std::string launcher = folders.game + "\\" + fileNameOf(kit.launcher);
  const std::string report = caseFolder + "\\report.txt";

  if (std::optional<std::string> error = layOut(row, kit, folders, launcher)) {
    seen.runError = "the case could not be laid out: " + *error;
    return run;
  }
  if (row.extra == Extra::PlantedDlls) {
    seen.planted.emplace();
    if (std::optional<std::string> error = plantAndRunControl(kit, folders, *seen.planted)) {
      seen.runError = "the case could not be laid out: " + *error;
      return run;
    }
  }
  std::map<std::string, std::string> before;
  if (row.box) before = folderListing(folders.game);

  std::vector<std::string> environment = ownEnvironment();
  for (std::string_view entry : row.launcherEnvironment) setVariable(environment, entry);

  // The launcher's path in the form CreateProcessW takes at any length; its command line as a
  // shortcut writes it.
  std::wstring program = wideText(launcher).size() < MAX_PATH ? wideText(launcher) : extendedPath(launcher);
  std::wstring commandLine = L"\"" + wideText(launcher) + L"\"";
  if (!row.launcherArguments.empty()) commandLine += L" " + wideText(row.launcherArguments);
  const int expectedExit = row.game ? row.game->launcherExit : row.box->launcherExit;

  // The starts before the last one: each game reports beside the last one's report, and is
  // waited for unless the starts overlap (then all are waited for after the last).
  const std::size_t startCount = std::max<std::size_t>(row.starts.size(), 1);
  std::vector<ProgramRun> earlier;
  for (std::size_t i = 0; i + 1 < startCount; ++i) {
    const std::string earlierReport = caseFolder + "\\report-" + std::to_string(i + 1) + ".txt";
    std::vector<std::string> startEnvironment = environment;
    setVariable(startEnvironment, "PROBE_REPORT=" + earlierReport);
    for (std::string_view entry : row.starts[i]) setVariable(startEnvironment, entry);
    ProgramRun started = runClosingBoxes(program, commandLine, startEnvironment, wideText(caseFolder), kLauncherTimeout);
    const std::string which = "start " + std::to_string(i + 1) + " of " + std::to_string(startCount) + ": ";
    if (started.startError) {
      seen.runError = which + *started.startError;
      return run;
    }
    for (SeenBox& box : started.boxes) seen.boxes.push_back(std::move(box));
    if (started.exitStatus != expectedExit) {
      seen.startProblems.push_back(which + (started.exitStatus ? "launcher exit status " + std::to_string(*started.exitStatus)
                                                               : std::string("the launcher did not exit")));
    }
    if (!row.overlapping && !waitForStarted(started, kGameTimeout)) {
      endStarted(started);
      seen.gameStillRan = true;
    }
    earlier.push_back(std::move(started));
  }

  std::vector<std::string> lastEnvironment = environment;
  setVariable(lastEnvironment, "PROBE_REPORT=" + report);
  if (!row.starts.empty()) {
    for (std::string_view entry : row.starts.back()) setVariable(lastEnvironment, entry);
  }
  seen.launcherEnvironment = lastEnvironment;
  ProgramRun launched = runClosingBoxes(program, commandLine, lastEnvironment, wideText(caseFolder), kLauncherTimeout);
  if (launched.startError) {
    seen.runError = *launched.startError;
    return run;
  }
  seen.launcherExit = launched.exitStatus;
  for (SeenBox& box : launched.boxes) seen.boxes.push_back(std::move(box));

  // Overlapping starts show something only while the games before still run.
  for (std::size_t i = 0; row.overlapping && i + 1 < startCount; ++i) {
    if (pathExists(caseFolder + "\\report-" + std::to_string(i + 1) + ".txt.done")) {
      seen.startProblems.push_back("start " + std::to_string(i + 1) + " of " + std::to_string(startCount) +
                                   ": its game had ended before the last start was done, which so shows nothing");
    }
  }
  const std::string done = report + ".done";
  seen.gameEndedBeforeLauncher = pathExists(done);
  seen.childEndedBeforeLauncher = pathExists(report + ".child.done");
  bool ended = waitForStarted(launched, kGameTimeout);
  for (ProgramRun& started : earlier) ended = waitForStarted(started, kGameTimeout) && ended;
  if (!ended) {
    // A game still running after its case's time is the self-test's to end, so that its folder
    // can go.
    endStarted(launched);
    for (ProgramRun& started : earlier) endStarted(started);
    seen.gameStillRan = true;
  }
  if (row.extra == Extra::GameOutlivesLauncher) seen.gameEnded = ended && waitForPath(done, 5s);
  // A game the launcher started but that was not seen among its children yet reports a moment later.
  if (row.game && seen.launcherExit == expectedExit && !pathExists(report)) waitForPath(report, 10s);
  if (std::optional<std::string> text = readWholeFile(report)) {
    seen.report = probe::parseProbeReport(*text);
    seen.reportUnreadable = !seen.report;
  }

  std::vector<PlacedFile> expectedFiles = row.game ? row.game->files : row.box->created;
  std::vector<std::string> madeByLaunch;
  for (const PlacedFile& file : expectedFiles) {
    std::string path = expandPlaceholders(file.path, folders);
    seen.files.push_back(readWholeFile(path));
    if (path.starts_with(folders.game + "\\")) madeByLaunch.push_back(path.substr(folders.game.size() + 1));
  }
  if (row.game) {
    for (std::string_view path : row.game->absent) seen.absentPresent.push_back(pathExists(expandPlaceholders(path, folders)));
  }
  if (row.box) seen.folderChanges = changes(before, folderListing(folders.game), madeByLaunch);
  // What the launch made in the player's folder is looked at; nothing of it is left there.
  if (!playersFiles.empty()) {
    removeTree(playersFiles);
    RemoveDirectoryW(wideText(playersFiles.substr(0, playersFiles.rfind('\\'))).c_str());  // when empty
  }
  if (seen.planted) seen.planted->loadedByLauncher = takeMarkers(folders);
  return run;
}

}  // namespace tollvane::selftest
