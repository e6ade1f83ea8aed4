// Launches that meet a fault, as one table: files held by another program without sharing,
// output names that are folders, devices, read-only files or link loops, device names as the game,
// a working directory that is a file, and the system's limits on command lines and environments.
// Each row states the box (or none), the exit status and whether the game started; a launch that
// fails before the start must leave every file in the game folder as it was.
#include <unistd.h>

#include <functional>
#include <set>
#include <thread>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;
using probe::ProbeReport;

constexpr std::string_view kNotBuilt =
    "The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.";
constexpr std::string_view kMissingTail = " is missing.\n\nRun Tollvane Setup again to rebuild the game.";

std::string missing(std::string_view path) { return std::string(path) + std::string(kMissingTail); }

// One row's game folder and the faults arranged around it, undone when the row ends: files held
// by another process, files made unwritable.
class FaultScene {
 public:
  FaultScene(const GameFolder& game, const SuitePaths& paths) : game_(game), paths_(paths) {}
  FaultScene(const FaultScene&) = delete;
  FaultScene& operator=(const FaultScene&) = delete;
  ~FaultScene() {
    for (Holder& holder : holders_) {
      writeFile(holder.release, "");
      holder.process.wait(30s);
    }
    for (const std::filesystem::path& file : unwritable_) {
      runProcess(ProcessOptions{.argv = {"chattr", "-i", file.string()}}, 30s);
    }
  }

  const GameFolder& game() const { return game_; }
  std::filesystem::path probe() const { return paths_.testProgram("probe"); }
  // A folder beside the game folder, for what must not count as a change in it.
  std::filesystem::path outside() const { return game_.root().parent_path(); }

  // Keeps the file open in another Windows process, with no sharing, until the row ends.
  void holdWithoutSharing(const std::filesystem::path& file) {
    std::string name = "hold" + std::to_string(holders_.size());
    std::filesystem::path ready = outside() / (name + ".ready");
    std::filesystem::path release = outside() / (name + ".release");
    ProcessOptions options = SharedSessions::get().wine().command(
        {paths_.testProgram("hold_file").string(), windowsPathOf(file), windowsPathOf(ready), windowsPathOf(release)});
    holders_.push_back(Holder{spawnProcess(options), release});
    ASSERT_TRUE(waitForFile(ready, 60s)) << "hold_file.exe did not open " << file;
  }

  // Sets the read-only attribute (no write permission, as Wine shows it). Root writes such a
  // file anyway, where Windows refuses every writer; for root the file is also made immutable,
  // which refuses root too, as Windows would. False when neither can be arranged.
  bool makeReadOnly(const std::filesystem::path& file) {
    std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    if (geteuid() != 0) return true;
    ExitStatus status = runProcess(ProcessOptions{.argv = {"chattr", "+i", file.string()}}, 30s);
    if (status.timedOut || status.code != 0) return false;
    unwritable_.push_back(file);
    return true;
  }

 private:
  struct Holder {
    RunningProcess process;
    std::filesystem::path release;
  };
  const GameFolder& game_;
  const SuitePaths& paths_;
  std::vector<Holder> holders_;
  std::vector<std::filesystem::path> unwritable_;
};

struct FaultRow {
  const char* name;
  // Lays out the game folder and arranges the fault; false skips the row (said why).
  std::function<bool(FaultScene&)> arrange;
  std::string box;  // "{game}" stands for the game folder; empty: no box
  int exitStatus = 0;
  bool gameStarts = false;
  bool failsAtTheStart = false;  // CreateProcessW was called and refused
  // What the started game must have received, and what must have become of the files.
  std::function<void(const FaultScene&, const ProbeReport&)> checkStart;
  // +relay shows whether CreateProcessW was called at all; off where a traced line would pass
  // the length at which Wine aborts the traced program.
  bool relay = true;
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

// Four absolute arguments of 9,000 characters: a command line of more than 36,000 units.
std::vector<std::string> argumentsPastTheLimit() {
  std::vector<std::string> arguments;
  for (char c : {'a', 'b', 'c', 'd'}) arguments.push_back("C:\\" + repeated(c, 9000));
  return arguments;
}

std::string manifestWithArguments(const std::vector<std::string>& arguments) {
  std::string manifest = "exe=probe.exe\n";
  for (const std::string& argument : arguments) manifest += "arg=" + argument + "\n";
  return manifest;
}

// One value of 32,768 characters: longer than the 32,767 a variable may hold.
const std::string kBigValue = repeated('v', 32768);
constexpr int kManyVariables = 5000;

std::string variableName(int i) { return "TOLLVANE_MANY_" + std::to_string(i); }

void linkLoop(const std::filesystem::path& first, const std::filesystem::path& second) {
  std::filesystem::create_symlink(second.filename(), first);
  std::filesystem::create_symlink(first.filename(), second);
}

// The game runs with its output on the null device, and the named file is as it was.
auto outputOnNullDevice(std::string file, std::string content) {
  return [file, content](const FaultScene& scene, const ProbeReport& report) {
    EXPECT_EQ(report.standardOutput.kind, "char") << "the null device";
    EXPECT_EQ(report.stdoutWrite, "ok");
    if (!file.empty()) EXPECT_EQ(readWholeFile(scene.game().root() / file), content);
  };
}

// The probe game in the game folder, started by the given manifest.
std::function<bool(FaultScene&)> withProbe(std::string manifest) {
  return [manifest](FaultScene& scene) {
    scene.game().copyInto(scene.probe(), "probe.exe");
    scene.game().writeManifest(manifest);
    return true;
  };
}

std::vector<FaultRow> faultRows() {
  return {
      {.name = "ManifestHeldWithoutSharing",
       .arrange =
           [](FaultScene& scene) {
             scene.game().copyInto(scene.probe(), "probe.exe");
             scene.game().writeManifest("exe=probe.exe\nstdout=out.txt\n");
             scene.holdWithoutSharing(scene.game().root() / "installer" / "launch.txt");
             return true;
           },
       .box = std::string(kNotBuilt),
       .exitStatus = 1},
      {.name = "StdoutNamesAFolder",
       .arrange =
           [](FaultScene& scene) {
             std::filesystem::create_directories(scene.game().root() / "logs");
             return withProbe("exe=probe.exe\nstdout=logs\n")(scene);
           },
       .gameStarts = true,
       .checkStart =
           [](const FaultScene& scene, const ProbeReport& report) {
             outputOnNullDevice("", "")(scene, report);
             EXPECT_TRUE(std::filesystem::is_directory(scene.game().root() / "logs"));
           }},
      {.name = "StdoutHeldWithoutSharing",
       .arrange =
           [](FaultScene& scene) {
             writeFile(scene.game().root() / "out.txt", "kept\n");
             scene.holdWithoutSharing(scene.game().root() / "out.txt");
             return withProbe("exe=probe.exe\nstdout=out.txt\n")(scene);
           },
       .gameStarts = true,
       .checkStart = outputOnNullDevice("out.txt", "kept\n")},
      {.name = "StdoutReadOnly",
       .arrange =
           [](FaultScene& scene) {
             writeFile(scene.game().root() / "out.txt", "kept\n");
             return scene.makeReadOnly(scene.game().root() / "out.txt") &&
                    withProbe("exe=probe.exe\nstdout=out.txt\n")(scene);
           },
       .gameStarts = true,
       .checkStart = outputOnNullDevice("out.txt", "kept\n")},
      {.name = "StdoutNamesNul",
       .arrange = withProbe("exe=probe.exe\nstdout=NUL\n"),
       .gameStarts = true,
       .checkStart =
           [](const FaultScene& scene, const ProbeReport& report) {
             outputOnNullDevice("", "")(scene, report);
             EXPECT_FALSE(std::filesystem::exists(scene.game().root() / "NUL")) << "a file was made, not the device";
           }},
      {.name = "StdoutNamesCon",
       .arrange = withProbe("exe=probe.exe\nstdout=CON\n"),
       .gameStarts = true,
       .checkStart =
           [](const FaultScene& scene, const ProbeReport& report) {
             outputOnNullDevice("", "")(scene, report);
             EXPECT_FALSE(std::filesystem::exists(scene.game().root() / "CON")) << "a file was made, not the device";
           }},
      {.name = "StdoutIsALinkLoop",
       .arrange =
           [](FaultScene& scene) {
             linkLoop(scene.game().root() / "out.txt", scene.game().root() / "loop.txt");
             return withProbe("exe=probe.exe\nstdout=out.txt\n")(scene);
           },
       .gameStarts = true,
       .checkStart = outputOnNullDevice("", "")},
      {.name = "ExeNamesCon",
       .arrange = withProbe("exe=CON\n"),
       .box = missing("{game}\\CON"),
       .exitStatus = 1},
      {.name = "ExeNamesNul",
       .arrange = withProbe("exe=NUL\n"),
       .box = missing("{game}\\NUL"),
       .exitStatus = 1},
      {.name = "ExeIsALinkLoop",
       .arrange =
           [](FaultScene& scene) {
             linkLoop(scene.game().root() / "game.exe", scene.game().root() / "loop.exe");
             return withProbe("exe=game.exe\n")(scene);
           },
       .box = missing("{game}\\game.exe"),
       .exitStatus = 1},
      {.name = "ManifestIsALinkLoop",
       .arrange =
           [](FaultScene& scene) {
             scene.game().copyInto(scene.probe(), "probe.exe");
             std::filesystem::create_directories(scene.game().root() / "installer");
             linkLoop(scene.game().root() / "installer" / "launch.txt", scene.game().root() / "installer" / "loop.txt");
             return true;
           },
       .box = std::string(kNotBuilt),
       .exitStatus = 1},
      {.name = "CwdNamesAFile",
       .arrange =
           [](FaultScene& scene) {
             writeFile(scene.game().root() / "notes.txt", "a file\n");
             return withProbe("exe=probe.exe\ncwd=notes.txt\n")(scene);
           },
       .box = "Could not start {game}\\probe.exe: Directory name invalid. (os error 267)",
       .exitStatus = 1,
       .failsAtTheStart = true},
      {.name = "CwdIsALinkLoop",
       .arrange =
           [](FaultScene& scene) {
             linkLoop(scene.game().root() / "save", scene.game().root() / "loop");
             return withProbe("exe=probe.exe\ncwd=save\n")(scene);
           },
       .box = "Could not start {game}\\probe.exe: Directory name invalid. (os error 267)",
       .exitStatus = 1,
       .failsAtTheStart = true},
      // Windows refuses a command line of more than 32,767 units and Wine 8 cuts it to 32,766 and
      // starts the game with a cut argument list; the launcher refuses it itself, before any start.
      {.name = "CommandLinePastTheSystemsLimit",
       .arrange = withProbe(manifestWithArguments(argumentsPastTheLimit())),
       .box = "Could not start {game}\\probe.exe: File name is too long. (os error 206)",
       .exitStatus = 1},
      {.name = "OneEnvironmentValueOf32768Characters",
       .arrange = withProbe("exe=probe.exe\nenv=TOLLVANE_BIG=" + kBigValue + "\n"),
       .gameStarts = true,
       .checkStart =
           [](const FaultScene&, const ProbeReport& report) {
             EXPECT_EQ(report.environmentValue("TOLLVANE_BIG"), kBigValue);
           }},
      {.name = "FiveThousandEnvironmentLines",
       .arrange =
           [](FaultScene& scene) {
             std::string manifest = "exe=probe.exe\n";
             for (int i = 0; i < kManyVariables; ++i) manifest += "env=" + variableName(i) + "=" + std::to_string(i) + "\n";
             return withProbe(manifest)(scene);
           },
       .gameStarts = true,
       .checkStart =
           [](const FaultScene&, const ProbeReport& report) {
             std::set<std::string> received(report.environment.begin(), report.environment.end());
             int found = 0;
             for (int i = 0; i < kManyVariables; ++i) {
               found += received.contains(variableName(i) + "=" + std::to_string(i));
             }
             EXPECT_EQ(found, kManyVariables);
           }},
  };
}

class FaultMatrixTest : public LauncherTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaultMatrixTest, ShowsTheRightBoxOrStartsTheGame) {
  const FaultRow& row = GetParam();
  ASSERT_TRUE(built(paths.testProgram("hold_file")));
  std::unique_ptr<GameFolder> game = makeGame();
  FaultScene scene(*game, paths);
  if (!row.arrange(scene)) GTEST_SKIP() << "this machine cannot arrange the fault";
  if (::testing::Test::HasFatalFailure()) return;
  const std::string before = snapshotOf(game->root());

  BoxRun run = launchExpectingBox(*game, row.relay);

  EXPECT_FALSE(run.exit.timedOut);
  EXPECT_EQ(run.exit.code, row.exitStatus);
  if (row.box.empty()) {
    EXPECT_TRUE(run.texts.empty()) << run.texts.front().utf8();
    EXPECT_EQ(run.windowsClosed, 0);
  } else {
    ASSERT_EQ(run.texts.size(), 1u);
    EXPECT_EQ(run.texts[0].utf8(), withGamePath(row.box, *game));
    EXPECT_EQ(run.windowsClosed, 1);
  }
  const std::filesystem::path reportPath = game->root() / "report.txt";
  if (row.gameStarts) {
    std::optional<ProbeReport> report = waitForReport(reportPath);
    ASSERT_TRUE(report) << "the game did not start";
    if (row.checkStart) row.checkStart(scene, *report);
    return;
  }
  // Without a CreateProcessW call nothing can have started; after one, a game that did start
  // reports within moments.
  if (!row.relay || !run.createProcessCalls.empty()) std::this_thread::sleep_for(2s);
  EXPECT_FALSE(std::filesystem::exists(reportPath)) << "the game started";
  if (row.relay) EXPECT_EQ(run.createProcessCalls.size(), row.failsAtTheStart ? 1u : 0u);
  // No row that fails names an output file, so not even a start that failed changes a file.
  EXPECT_EQ(snapshotOf(game->root()), before) << "a launch that fails changed the game folder";
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(faultRows()),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tollvane::e2e
