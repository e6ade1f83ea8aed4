/*
 * Starts programs with posix_spawnp and turns their wait statuses into ExitStatus values.
 * spawnProcess builds the environment and redirections and hands the pid to a RunningProcess;
 * runProcess adds a wait with a time limit, and captureOutput also sends standard output to a
 * scratch file that it reads back once the program has ended. A pid can be reaped only once, so
 * poll and wait keep the result in finished_ and later calls answer from there.
 */
#include "tests/e2e/process_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace tollvane::e2e {
namespace {

// An exit with 3 gives code 3; death by a signal sets signaled and leaves code at -1. The waitpid
// calls here do not ask for stopped children, so a status that is not an exit means a signal.
ExitStatus decode(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.code = WEXITSTATUS(status);
  } else {
    result.signaled = true;
  }
  return result;
}

// Removals come before additions, so a name in both lists ends up set. The map keeps one entry per
// name, and the last value given for it wins.
std::vector<std::string> buildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    // Splits at the first equals sign, so A=b=c gives the name A and the value b=c.
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const std::string& name : options.unsetEnvironment) variables.erase(name);
  for (const auto& [name, value] : options.setEnvironment) variables[name] = value;
  std::vector<std::string> block;
  for (const auto& [name, value] : variables) block.push_back(name + "=" + value);
  return block;
}

std::string outputTarget(const std::filesystem::path& path) {
  return path.empty() ? std::string("/dev/null") : path.string();
}

}  // namespace

// options.argv must hold at least the program's name, which is also what gets looked up.
RunningProcess spawnProcess(const ProcessOptions& options) {
  std::vector<std::string> environment = buildEnvironment(options);
  std::vector<char*> envp;
  // These pointers lead into the strings of environment, which must stay unchanged until
  // posix_spawnp has returned; the same goes for arguments and argv.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = options.argv;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string out = outputTarget(options.standardOutput);
  std::string err = outputTarget(options.standardError);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Its own process group, so that nothing the test sends to the terminal reaches it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The group of 0 set below takes effect only with this flag, and makes the child's pid its group
  // id.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, hence strerror(error).
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    std::fprintf(stderr, "e2e: cannot start %s: %s\n", argv[0], std::strerror(error));
    std::exit(2);
  }
  return RunningProcess(pid);
}

RunningProcess::~RunningProcess() {
  // A moved-from object has pid -1 and is left alone. Polling first reaps a process that has
  // already ended; otherwise the waitpid after the kill keeps it from staying a zombie.
  if (pid_ > 0 && !finished_) {
    if (!poll()) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
}

std::optional<ExitStatus> RunningProcess::poll() {
  if (finished_) return finished_;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) finished_ = decode(status);
  return finished_;
}

// A timeout of 0 skips the loop: one poll, then the kill.
ExitStatus RunningProcess::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<ExitStatus> status = poll()) return *status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A process that ended during the last sleep still gets its real status.
  if (std::optional<ExitStatus> status = poll()) return *status;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  // The code stays at -1, so a caller that only compares it with 0 sees a failure too.
  finished_ = ExitStatus{.timedOut = true};
  return *finished_;
}

ExitStatus runProcess(const ProcessOptions& options, std::chrono::milliseconds timeout) {
  return spawnProcess(options).wait(timeout);
}

std::optional<std::string> captureOutput(ProcessOptions options, std::chrono::milliseconds timeout,
                                         const std::filesystem::path& scratchFile) {
  options.standardOutput = scratchFile;
  ExitStatus status = runProcess(options, timeout);
  std::string output = readWholeFile(scratchFile);
  std::error_code ignored;
  // The error_code overload does not throw if the removal fails; the file goes whether or not the
  // program succeeded.
  std::filesystem::remove(scratchFile, ignored);
  if (status.timedOut || status.signaled || status.code != 0) return std::nullopt;
  return output;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace tollvane::e2e
