/*
 * Gives the end-to-end tests one Wine prefix, one virtual display and one root folder, each made
 * when something first asks for it. A launcher test takes an emptied folder, lays out a game in
 * it, and launcherProcess turns that game and its arguments into a Wine command for launch or
 * launchExpectingBox to run. Asking for Wine starts the display first, and TearDown ends the two
 * in the opposite order. When one of these shared parts cannot be set up, the whole process exits
 * with status 2 instead of failing a single test.
 */
#include "tests/e2e/suite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/wide.h"
#include "tests/support/test_main.h"

namespace tollvane::e2e {

using namespace std::chrono_literals;

// GoogleTest owns a registered environment and deletes it itself, so only a plain pointer is kept
// here. The static makes the registration happen once, however often this is called.
SharedSessions& SharedSessions::get() {
  static SharedSessions* sessions = static_cast<SharedSessions*>(
      ::testing::AddGlobalTestEnvironment(new SharedSessions));
  return *sessions;
}

const WineSession& SharedSessions::wine() {
  if (!wine_) {
    SuitePaths paths;
    // The call to display() in the arguments brings Xvfb up before any Wine program runs, because
    // the set-up programs and the wineserver are given its DISPLAY value.
    std::optional<WineSession> started =
        WineSession::start(paths.work / "wineprefix", paths.scripts, display().display());
    if (!started) {
      std::fprintf(stderr, "e2e: the Wine prefix under %s could not be set up\n", paths.work.c_str());
      std::exit(2);
    }
    wine_.emplace(std::move(*started));
  }
  return *wine_;
}

const XvfbSession& SharedSessions::display() {
  if (!display_) {
    std::optional<XvfbSession> started = XvfbSession::start();
    if (!started) {
      std::fprintf(stderr, "e2e: Xvfb could not be started\n");
      std::exit(2);
    }
    display_.emplace(std::move(*started));
  }
  return *display_;
}

const std::filesystem::path& SharedSessions::testRoot() {
  if (testRoot_.empty()) {
    std::string pattern = "/tmp/tv.XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place. The member is assigned only
    // after that worked, so an empty testRoot_ means that no folder was made, which TearDown
    // relies on.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "e2e: no folder for the tests under /tmp: %s\n", std::strerror(errno));
      std::exit(2);
    }
    testRoot_ = pattern;
  }
  return testRoot_;
}

std::filesystem::path SharedSessions::testFolderFor(const std::string& name) {
  auto known = std::find(testNames_.begin(), testNames_.end(), name);
  // With two names known, a third gets 2 + 1 = 3, while a repeated name gets its old number back.
  // This must be computed before push_back, which may invalidate `known`.
  const std::size_t number = static_cast<std::size_t>(known - testNames_.begin()) + 1;
  if (known == testNames_.end()) {
    testNames_.push_back(name);
    std::ofstream(testRoot() / "index.txt", std::ios::app) << number << " " << name << "\n";
  }
  return testRoot() / std::to_string(number);
}

void SharedSessions::TearDown() {
  // Wine goes first, so that its programs still have their display while the server is being
  // ended. Both resets do nothing for a session that was never started.
  wine_.reset();
  display_.reset();
  if (testRoot_.empty()) return;
  // Passed() covers the whole run, so one failed test keeps the folders of all of them.
  if (::testing::UnitTest::GetInstance()->Passed()) {
    std::error_code ignored;
    std::filesystem::remove_all(testRoot_, ignored);
  } else {
    std::fprintf(stderr, "e2e: the tests' folders are kept in %s (index.txt names them)\n", testRoot_.c_str());
  }
}

std::filesystem::path SuitePaths::launcher() const {
  std::string cache = readWholeFile(windowsBuild / "CMakeCache.txt");
  // The leading newline ties the match to the start of a line and the colon ends the key, so
  // neither a longer key nor a mention inside another line matches. An entry ending in
  // ":STRING=game.exe" yields "game.exe".
  constexpr std::string_view kEntry = "\nTOLLVANE_ORIGINAL_FILENAME:";
  std::size_t at = cache.find(kEntry);
  // A missing key is passed on as npos, so the one check below covers both a missing key and a
  // missing equals sign.
  std::size_t equals = at == std::string::npos ? at : cache.find('=', at);
  if (equals == std::string::npos) return windowsBuild / "tollvane.exe";
  std::string name = cache.substr(equals + 1, cache.find('\n', equals) - equals - 1);
  return windowsBuild / (name.empty() ? "tollvane.exe" : name);
}

std::filesystem::path E2ETest::testFolder(std::string_view suffix) const {
  // GoogleTest gives a null pointer here outside a running test, so this may be called only from
  // within one. Two calls with the same suffix in one test share a folder, and the second empties
  // what the first had filled.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  name += suffix;
  std::filesystem::path folder = SharedSessions::get().testFolderFor(name);
  std::error_code error;
  // The overload with an error code does not throw on a file that cannot be removed, which leaves
  // room for the second attempt below. That attempt uses the throwing form, so a folder that still
  // cannot be emptied is not used.
  std::filesystem::remove_all(folder, error);
  if (error) {
    // A file made immutable by a run that was stopped before it could undo that.
    runProcess(ProcessOptions{.argv = {"chattr", "-R", "-i", folder.string()}}, 30s);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::create_directories(folder);
  return folder;
}

::testing::AssertionResult built(const std::filesystem::path& program) {
  if (std::filesystem::exists(program)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << program
                                       << ": the Windows build is missing or incomplete (make windows, or point "
                                          "TOLLVANE_WINDOWS_BUILD at a complete build)";
}

// A fatal failure in SetUp makes GoogleTest skip the test's body, so no test goes on to start a
// program that was not built.
void LauncherTest::SetUp() {
  ASSERT_TRUE(built(paths.launcher()));
  ASSERT_TRUE(built(probe()));
}

std::unique_ptr<GameFolder> LauncherTest::makeGame(std::string_view suffix) {
  // The game lies one level down, so that the trace and the command-line file, written to the
  // parent of the game's root, do not end up among the game's own files.
  return makeGameAt(testFolder(suffix) / "Game");
}

std::unique_ptr<GameFolder> LauncherTest::makeGameAt(const std::filesystem::path& root) {
  return std::make_unique<GameFolder>(root, paths.launcher());
}

ProcessOptions LauncherTest::launcherProcess(const GameFolder& game, const std::vector<std::string>& arguments,
                                             const std::optional<std::u16string>& commandLine) const {
  std::vector<std::string> command = {game.launcher().string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  if (commandLine) {
    const std::filesystem::path lineFile = game.root().parent_path() / "launcher-command-line.txt";
    std::string bytes;
    for (char16_t unit : *commandLine) {
      // Each unit is written low byte first, without a byte order mark: U+20AC becomes AC 20.
      // Nothing is converted, so even an unpaired surrogate reaches the file unchanged.
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    writeFile(lineFile, bytes);
    // This replaces the command built above, so `arguments` has no effect once a command line is
    // given.
    command = {paths.testProgram("start_exactly").string(), windowsPathOf(game.launcher()), windowsPathOf(lineFile)};
  }
  return SharedSessions::get().wine().command(command);
}

ExitStatus LauncherTest::launch(const GameFolder& game, const LaunchOptions& launchOptions) {
  ProcessOptions options = launcherProcess(game, launchOptions.arguments, launchOptions.commandLine);
  // The test's variables go behind those of the Wine session, so a WINEDEBUG given here is the
  // later of two entries with that name.
  options.setEnvironment.insert(options.setEnvironment.end(), launchOptions.environment.begin(),
                                launchOptions.environment.end());
  options.standardError = launchOptions.wineOutput;
  return runProcess(options, 60s);
}

std::u16string LauncherTest::launcherCommandLine(const GameFolder& game, std::u16string_view tail) {
  std::u16string line = u"\"";
  appendWideUnits(line, windowsPathOf(game.launcher()));
  line += u"\" ";
  // The tail is added as it is, without quoting or escaping, so a caller can test odd spacing and
  // quotes. An empty tail still leaves the blank at the end.
  line += tail;
  return line;
}

BoxRun LauncherTest::launchExpectingBox(const GameFolder& game, bool relay, const std::vector<std::string>& arguments,
                                        const std::optional<std::u16string>& commandLine) {
  // The options from launcherProcess take DISPLAY out of the environment, so the display is handed
  // over separately.
  return runAndCloseBoxes(launcherProcess(game, arguments, commandLine), SharedSessions::get().display(),
                          BoxRunOptions{.relay = relay, .traceFile = game.root().parent_path() / "trace.txt"});
}

CommandResult runCommand(std::vector<std::string> argv, const std::filesystem::path& outputFile,
                         std::vector<std::pair<std::string, std::string>> environment,
                         std::chrono::milliseconds timeout) {
  ProcessOptions options;
  options.argv = std::move(argv);
  options.setEnvironment = std::move(environment);
  std::filesystem::path errorFile = outputFile;
  // On a path, += appends plain text where / would add a folder level: "out.txt" becomes
  // "out.txt.err".
  errorFile += ".err";
  options.standardOutput = outputFile;
  options.standardError = errorFile;
  CommandResult result;
  result.status = runProcess(options, timeout);
  // The error text follows all of the standard output, so the order in which the two were written
  // is lost. Both are read even after a failure or a timeout, so `status` has to be checked as
  // well.
  result.output = readWholeFile(outputFile) + readWholeFile(errorFile);
  return result;
}

std::optional<std::string> wineOutput(std::vector<std::string> programAndArguments, const std::filesystem::path& scratch) {
  return captureOutput(SharedSessions::get().wine().command(programAndArguments), 60s, scratch);
}

bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The file is looked for before the clock, so a zero timeout still finds a file that exists, and
  // so does the last round after its sleep.
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::optional<probe::ProbeReport> waitForReport(const std::filesystem::path& report,
                                                std::chrono::milliseconds timeout) {
  // The report is read as soon as it exists, without a further wait, so this depends on the file
  // appearing with its content complete.
  if (!waitForFile(report, timeout)) return std::nullopt;
  return probe::readProbeReport(report.string());
}

}  // namespace tollvane::e2e

int main(int argc, char** argv) {
  // GoogleTest expects environments to be registered before the tests run; the sessions themselves
  // are still started only on first use.
  tollvane::e2e::SharedSessions::get();
  return tollvane::testing::runTests(argc, argv);
}

namespace tollvane::e2e {

std::string withGamePath(std::string_view pattern, const GameFolder& game) {
  std::string text(pattern);
  std::string gamePath = windowsPathOf(game.root());
  // The search goes on behind the inserted path, so the inserted text is not searched again. The 6
  // below is the length of "{game}".
  for (std::size_t at = text.find("{game}"); at != std::string::npos; at = text.find("{game}", at + gamePath.size())) {
    text.replace(at, 6, gamePath);
  }
  return text;
}

std::string snapshotOf(const std::filesystem::path& root) {
  std::string snapshot;
  // The iterator does not enter linked folders by default, so a link to a parent cannot make this
  // run forever. `root` itself gets no line.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    snapshot += entry.path().string();
    // Links are recorded, never followed: a link may point nowhere, or at itself.
    const std::filesystem::file_status status = entry.symlink_status();
    if (std::filesystem::is_symlink(status)) {
      snapshot += " -> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (std::filesystem::is_regular_file(status)) {
      // The time tells a rewrite that kept the size from no write at all. A folder gets its path
      // alone, since anything added to it or removed from it changes the lines anyway.
      snapshot += " " + std::to_string(entry.file_size()) + " " +
                  std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    snapshot += "\n";
  }
  return snapshot;
}

}  // namespace tollvane::e2e
