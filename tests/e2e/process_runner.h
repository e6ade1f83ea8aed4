// Starting host programs for the end-to-end suite: environment, output files, timeout, status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tollvane::e2e {

struct ProcessOptions {
  std::vector<std::string> argv;
  // Variables set on top of this process's own environment, and variables removed from it.
  std::vector<std::pair<std::string, std::string>> setEnvironment;
  std::vector<std::string> unsetEnvironment;
  std::filesystem::path standardOutput;  // empty: /dev/null
  std::filesystem::path standardError;   // empty: /dev/null
};

struct ExitStatus {
  bool timedOut = false;
  bool signaled = false;
  int code = -1;  // exit code when the process exited normally
};

// A started process. The destructor kills it (by its own pid) when it is still running, so a
// failing test never leaves a program of its own behind.
class RunningProcess {
 public:
  explicit RunningProcess(pid_t pid) : pid_(pid) {}
  RunningProcess(RunningProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  RunningProcess& operator=(RunningProcess&&) = delete;
  RunningProcess(const RunningProcess&) = delete;
  ~RunningProcess();

  pid_t pid() const { return pid_; }
  // The exit status if the process has ended by now; nothing while it runs.
  std::optional<ExitStatus> poll();
  // Waits at most `timeout`; a process still running then is killed and reported as timed out.
  ExitStatus wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_;
  std::optional<ExitStatus> finished_;
};

// Starts the program (argv[0] is looked up in PATH); a failure to start ends the test program,
// since nothing after it could mean anything.
RunningProcess spawnProcess(const ProcessOptions& options);

ExitStatus runProcess(const ProcessOptions& options, std::chrono::milliseconds timeout);

// Runs a program and gives its standard output, or nothing when it failed or timed out.
std::optional<std::string> captureOutput(ProcessOptions options, std::chrono::milliseconds timeout,
                                         const std::filesystem::path& scratchFile);

std::string readWholeFile(const std::filesystem::path& path);

}  // namespace tollvane::e2e
