// Entry point of tollvane-selftest.exe, a console program: the case table run on this machine
// against the launcher beside it (or the one named), as a table on the console and, if asked for,
// a JUnit XML file.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/handle.h"
#include "platform/wide.h"
#include "process/environment.h"
#include "selftest/box_words.h"
#include "selftest/case_folder.h"
#include "selftest/cases.h"
#include "selftest/machine.h"
#include "selftest/options.h"
#include "selftest/results.h"
#include "selftest/run_case.h"
#include "selftest/startup.h"
#include "selftest/wine_differences.h"

namespace tollvane::selftest {
namespace {

using Clock = std::chrono::steady_clock;

// Text to a console as UTF-16, so that every character shows; to a file or a pipe as UTF-8.
void write(HANDLE stream, std::string_view text) {
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(stream, &mode)) {
    std::wstring wide = wideText(text);
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

void out(std::string_view text) { write(GetStdHandle(STD_OUTPUT_HANDLE), text); }
void err(std::string_view text) { write(GetStdHandle(STD_ERROR_HANDLE), text); }

bool toConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Started by a double click: the console is this program's alone and closes when it ends.
bool ownConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

std::string fullPathOf(std::string_view path) {
  std::wstring wide = wideText(path);
  Result<std::u16string> full = fullPathName(utf16Units(wide.c_str()));
  return full ? fromWide(*full) : std::string(path);
}

std::string ownPath() {
  Result<std::u16string> path = moduleFileName();
  return path ? fromWide(*path) : std::string();
}

std::string folderOf(std::string_view path) { return std::string(path.substr(0, path.rfind('\\'))); }

// The one program beside the self-test that is neither the self-test nor the probe: the
// launcher, whatever a studio named it.
std::expected<std::string, std::string> launcherBeside(const std::string& folder, const std::string& self) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW data;
  UniqueFindHandle find(FindFirstFileW((wideText(folder) + L"\\*.exe").c_str(), &data));
  if (find) {
    do {
      std::string name = utf8Text(data.cFileName);
      std::string path = folder + "\\" + name;
      if (_wcsicmp(data.cFileName, L"probe.exe") == 0 || _wcsicmp(data.cFileName, L"minimal_starter.exe") == 0 ||
          _wcsicmp(wideText(path).c_str(), wideText(self).c_str()) == 0 ||
          (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        continue;
      }
      found.push_back(path);
    } while (FindNextFileW(find.get(), &data));
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) return std::unexpected("no launcher beside the self-test in " + folder + "; name one with --launcher");
  return std::unexpected("more than one program beside the self-test in " + folder + "; name the launcher with --launcher");
}

std::expected<Kit, std::string> findKit(const SelfTestOptions& options) {
  Kit kit;
  kit.selfTest = ownPath();
  std::string folder = folderOf(kit.selfTest);
  if (options.launcher) {
    kit.launcher = fullPathOf(*options.launcher);
  } else {
    std::expected<std::string, std::string> beside = launcherBeside(folder, kit.selfTest);
    if (!beside) return std::unexpected(beside.error());
    kit.launcher = *beside;
  }
  kit.probe = folder + "\\probe.exe";
  kit.marker = folder + "\\tollvane-selftest-marker.dll";
  kit.starter = folder + "\\minimal_starter.exe";
  for (const std::string* file : {&kit.launcher, &kit.probe, &kit.marker, &kit.starter}) {
    if (!pathExists(*file)) return std::unexpected(*file + " is missing: unpack the whole kit into one folder");
  }
  return kit;
}

// The words the launcher must show this player in a case: down the order of the case's language
// line where the launcher holds a table for it, else of the display language.
BoxTexts caseWords(const Case& row, std::span<const WordTable> tables) {
  std::span<const std::uint16_t> written;
  if (row.box) written = row.box->language;
  return expectedWords(wordsOrder(written, GetUserDefaultUILanguage(), tables), tables);
}

std::string timestampNow() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return text;
}

// The folder that holds every case of this run, under %TEMP% in its long form.
std::string runFolder() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder(temp, length);
  std::wstring longForm(32768, L'\0');
  DWORD longLength = GetLongPathNameW(folder.c_str(), longForm.data(), static_cast<DWORD>(longForm.size()));
  if (longLength != 0 && longLength < longForm.size()) folder.assign(longForm.data(), longLength);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return utf8Text(folder) + "\\tollvane-selftest-" + std::to_string(GetCurrentProcessId());
}

// Runs the selected cases, `jobs` at a time, each in a folder of its own; progress on one line
// of the console while they run.
std::vector<CaseResult> runCases(const std::vector<const Case*>& cases, const Kit& kit,
                                 std::span<const WordTable> tables,
                                 const std::string& folder, const SelfTestOptions& options,
                                 std::optional<std::string> wineVersion) {
  const bool underWine = wineVersion.has_value();
  const std::optional<int> wine = wineVersion ? wineMajor(*wineVersion) : std::nullopt;
  std::vector<CaseResult> results(cases.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  std::mutex progress;
  const bool showProgress = toConsole();
  auto worker = [&] {
    for (std::size_t i = next++; i < cases.size(); i = next++) {
      const Case& row = *cases[i];
      std::string caseFolder = folder + "\\" + std::to_string(i + 1) + "-" + std::string(row.name);
      Clock::time_point start = Clock::now();
      CaseRun run = runCase(row, kit, caseFolder);
      CaseResult& result = results[i];
      result.name = row.name;
      result.covers = row.covers;
      result.differences = differences(row, run.folders, caseWords(row, tables), run.seen, compareEnvironmentNames);
      // A difference counts as known only under a Wine it was seen in; under another one the case
      // must pass as on Windows.
      const WineDifference* listed = wineDifference(row.name);
      const bool known = listed != nullptr && wine && listed->seenUnder(*wine);
      if (listed) result.wineListedFor = listed->wines();
      if (known) result.wineReason = listed->reason;
      result.outcome = outcomeOf(!result.differences.empty(), known, underWine);
      result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (!options.keep) removeTree(caseFolder);
      std::size_t done = ++finished;
      if (showProgress) {
        std::lock_guard lock(progress);
        std::string line = "\r[" + std::to_string(done) + "/" + std::to_string(cases.size()) + "] " + std::string(row.name);
        line.resize(std::max<std::size_t>(line.size(), 60), ' ');
        out(line);
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::min<std::size_t>(options.jobs, cases.size()); ++i) workers.emplace_back(worker);
  for (std::thread& thread : workers) thread.join();
  if (showProgress) out("\r" + std::string(60, ' ') + "\r");
  return results;
}

int run(const SelfTestOptions& options) {
  std::expected<Kit, std::string> kit = findKit(options);
  if (!kit) {
    err("tollvane-selftest: " + kit.error() + "\n");
    return 2;
  }
  std::expected<LauncherWords, std::string> words = launcherWords(kit->launcher);
  if (!words) {
    err("tollvane-selftest: " + words.error() + "\n");
    return 2;
  }
  std::vector<const Case*> cases;
  for (const Case& row : selfTestCases()) {
    if (caseSelected(options, row.name)) cases.push_back(&row);
  }
  if (cases.empty()) {
    err("tollvane-selftest: no case is named so (see --list)\n");
    return 2;
  }
  Machine machine = inspectMachine();
  RunFacts facts{.launcher = kit->launcher,
                 .system = machine.system,
                 .wine = machine.wineVersion,
                 .longPaths = longPathText(machine),
                 .timestamp = timestampNow()};
  out("tollvane-selftest " TOLLVANE_SELFTEST_VERSION ": " + facts.launcher + "\n");
  out("on " + facts.system + (facts.wine ? ", under Wine " + *facts.wine : std::string()) +
      ", the system's long-path setting " + facts.longPaths + "\n");
  out("the box's words: " + wordsSourceText(displayOrder(GetUserDefaultUILanguage(), words->tables)) +
      (words->fromBuild ? ", as this kit's build made them" : ", read from its string tables") + "\n\n");

  std::string folder = runFolder();
  if (!makeFolders(folder)) {
    err("tollvane-selftest: " + folder + ": " + lastErrorText() + "\n");
    return 2;
  }
  // The desktop's own process before any case starts: Wine starts it (explorer.exe /desktop) on
  // the first use of the desktop, from whichever process that is. Were that a launcher showing a
  // box, it would start in that case's job, and, with the self-test itself on the desktop, stay
  // there: the case would wait for it in vain. On Windows it is there all along.
  GetDesktopWindow();
  Clock::time_point start = Clock::now();
  std::vector<CaseResult> results = runCases(cases, *kit, words->tables, folder, options, machine.wineVersion);
  facts.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (unsigned runs = startupRunsOf(options); runs > 0) {
    if (toConsole()) out("measuring the start-up...");
    facts.startup = measureStartup(*kit, folder + "\\startup", folder.substr(folder.rfind('\\') + 1), runs);
    if (toConsole()) out("\r" + std::string(30, ' ') + "\r");
  }
  if (!options.keep) removeTree(folder);
  out(consoleTable(results, facts));
  if (options.keep) out("The cases' folders are kept in " + folder + "\n");

  std::optional<std::string> junit = options.junit;
  if (!junit && ownConsole()) junit = folderOf(kit->selfTest) + "\\results.xml";
  int status = exitStatus(results);
  if (junit) {
    if (writeWholeFile(fullPathOf(*junit), junitXml(results, facts))) {
      out("Results for a CI service, or to send back: " + fullPathOf(*junit) + "\n");
    } else {
      err("tollvane-selftest: " + *junit + ": " + lastErrorText() + "\n");
      status = 2;
    }
  }
  return status;
}

}  // namespace
}  // namespace tollvane::selftest

int wmain(int argc, wchar_t** argv) {
  using namespace tollvane::selftest;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(utf8Text(argv[i]));
  std::expected<SelfTestOptions, std::string> options = parseSelfTestOptions(arguments);
  if (!options) {
    err("tollvane-selftest: " + options.error() + "\n");
    return 2;
  }
  if (options->controlBox) {
    // The planted-DLL check's control shows its box as any program that keeps no DLL out of its
    // folder would: before anything else, with the default search.
    MessageBoxW(nullptr, L"A box shown without protection against planted DLLs.", kControlCaption.data(), MB_ICONERROR);
    return 0;
  }
  // Nothing this program loads comes from its own folder (the kit's), where the cases work.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (options->help) {
    out(helpText());
    return 0;
  }
  if (options->version) {
    out("tollvane-selftest " TOLLVANE_SELFTEST_VERSION "\n");
    return 0;
  }
  if (options->list) {
    out(caseListText());
    return 0;
  }
  bool pause = ownConsole();
  int status = run(*options);
  if (pause) {
    out("\nPress Enter to close this window.");
    wchar_t buffer[16];
    DWORD read = 0;
    ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), buffer, 16, &read, nullptr);
  }
  return status;
}
