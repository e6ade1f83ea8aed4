/*
 * Starts a private Xvfb that picks its own display number and reports it through a pipe, so no
 * fixed number can clash with a display in use. The session then owns the process and the pipe's
 * read end until it is destroyed.
 */
#include "tests/e2e/xvfb_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

extern char** environ;

namespace tollvane::e2e {
namespace {

void stop(pid_t pid) {
  // Waiting after the signal reaps the child, so no zombie is left behind.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

std::optional<XvfbSession> XvfbSession::start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // dup2 clears close-on-exec
  std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp",
                                        "-screen", "0", "1024x768x24"};
  std::vector<char*> argv;
  // These pointers lead into `arguments`, which must not change before the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy left open, an Xvfb that dies early would never produce an end of file, and the
  // loop below would wait out its timeout.
  close(fds[1]);
  if (error != 0) {
    close(fds[0]);
    return std::nullopt;
  }

  // Xvfb writes the display number and a newline once it accepts clients.
  std::string number;
  while (true) {
    pollfd ready{fds[0], POLLIN, 0};
    // The 15 seconds apply to each byte, not to the whole number.
    if (::poll(&ready, 1, 15000) <= 0) break;
    char c = 0;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') {
      return XvfbSession(pid, fds[0], ":" + number);
    }
    number += c;
  }
  close(fds[0]);
  stop(pid);
  return std::nullopt;
}

XvfbSession::XvfbSession(XvfbSession&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      readEnd_(std::exchange(other.readEnd_, -1)),
      display_(std::move(other.display_)) {}

XvfbSession::~XvfbSession() {
  if (pid_ > 0) stop(pid_);
  if (readEnd_ >= 0) close(readEnd_);
}

}  // namespace tollvane::e2e
