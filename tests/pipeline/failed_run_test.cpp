// A run that cannot finish its report ends with exit status 2 and a one-line reason, never with
// status 0 or a signal: a report written to a full disk or into a closed pipe, and memory running
// out, for real.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/e2e/process_runner.h"
#include "tests/support/check_samples.h"

extern char** environ;

namespace tollvane::check {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kWork = TOLLVANE_PIPELINE_WORK "/failed-run";

struct Outcome {
  int status = -1;       // the exit status, when the program exited
  int signal = 0;        // the signal that ended it, if one did
  std::string errors;    // its standard error
};

// Runs the program with standard output on `output`, a descriptor the test prepared.
Outcome runWithOutput(const std::vector<std::string>& argv, int output) {
  const std::filesystem::path errors = kWork / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (started != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.errors = e2e::readWholeFile(errors);
  return outcome;
}

void expectEndsWithReason(const Outcome& outcome, std::string_view reason) {
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(outcome.errors.starts_with("tollvane-check: ")) << outcome.errors;
  EXPECT_NE(outcome.errors.find(reason), std::string::npos) << outcome.errors;
  EXPECT_TRUE(outcome.errors.ends_with("\n")) << outcome.errors;
}

class FailedRun : public ::testing::Test {
 protected:
  std::filesystem::path game = kWork / "Game";
  void SetUp() override {
    std::filesystem::remove_all(kWork);
    samples::writeBytes(game / "installer" / "launch.txt", "exe=game.exe\n");
  }
};

TEST_F(FailedRun, ReportOnAFullDisk) {
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0) << "/dev/full";
  Outcome outcome = runWithOutput({TOLLVANE_CHECK_TOOL, game.string()}, full);
  ::close(full);
  expectEndsWithReason(outcome, "cannot write the report: No space left on device");
}

TEST_F(FailedRun, ReportIntoAClosedPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // no reader, ever
  for (std::string_view format : {"text", "json", "sarif"}) {
    Outcome outcome = runWithOutput({TOLLVANE_CHECK_TOOL, "--format", std::string(format), game.string()}, ends[1]);
    expectEndsWithReason(outcome, "cannot write the report: Broken pipe");
  }
  ::close(ends[1]);
}

// The Windows tool under Wine, in the Windows build's own prefix: a write into a pipe nobody reads
// and onto a full disk fails in WriteFile, and the tool says so.
TEST_F(FailedRun, WindowsToolUnderWine) {
  const std::filesystem::path tool = TOLLVANE_WINDOWS_BUILD "/tollvane-check.exe";
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is missing: build it with make windows";
  const std::vector<std::string> command = {TOLLVANE_SOURCE_DIR "/scripts/wine-run", TOLLVANE_WINDOWS_BUILD "/wineprefix",
                                            tool.string(), "--install-root", "C:\\Games\\Game", game.string()};
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  expectEndsWithReason(runWithOutput(command, ends[1]), "cannot write the report: ");
  ::close(ends[1]);
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0) << "/dev/full";
  expectEndsWithReason(runWithOutput(command, full), "cannot write the report: ");
  ::close(full);
}

// The optimised Linux tool (build/release) under a limit on its address space, which the
// sanitizers of this build cannot run under: a manifest of a million unknown keys, a finding each,
// needs far more than the limit allows.
TEST_F(FailedRun, MemoryRunningOut) {
  const std::filesystem::path tool = TOLLVANE_RELEASE_CHECK_TOOL;
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is missing: build it with make release";
  std::string manifest = "exe=game.exe\n";
  for (int i = 0; i < 1000000; ++i) manifest += "foo=x\n";
  samples::writeBytes(game / "installer" / "launch.txt", manifest);
  int null = ::open("/dev/null", O_WRONLY);
  Outcome outcome = runWithOutput({"/usr/bin/prlimit", "--as=" + std::to_string(96 << 20), "--", tool.string(), game.string()}, null);
  ::close(null);
  expectEndsWithReason(outcome, "out of memory");
}

}  // namespace
}  // namespace tollvane::check
