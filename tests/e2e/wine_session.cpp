/*
 * Prepares a Wine prefix, keeps one wineserver alive for it, and describes the commands that run
 * programs in it without running them itself. The set-up makes the prefix, ends an earlier server,
 * starts a lasting one and then stores the relay filter in the registry. All commands begin with
 * the same base options, so they name the same prefix and reach that server.
 */
#include "tests/e2e/wine_session.h"

#include <chrono>

namespace tollvane::e2e {
namespace {

// The limit holds for each set-up step by itself, not for their sum.
constexpr auto kSetUpTimeout = std::chrono::minutes(3);
// The calls whose arguments the suite reads from +relay traces; nothing else is traced.
constexpr const char* kRelayInclude =
    "user32.MessageBoxW;KERNEL32.CreateProcessW;KERNEL32.SetErrorMode;KERNEL32.SetThreadErrorMode";

ProcessOptions baseOptions(const std::filesystem::path& prefix) {
  ProcessOptions options;
  // The empty overrides disable mscoree and mshtml, which keeps Wine from offering to install Mono
  // and Gecko in a new prefix.
  options.setEnvironment = {{"WINEPREFIX", prefix.string()},
                            {"WINEDEBUG", "-all"},
                            {"WINEARCH", "win64"},
                            {"WINEDLLOVERRIDES", "mscoree=;mshtml="}};
  // Without this a program would inherit the desktop of whoever runs the suite and could open
  // windows there.
  options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
  return options;
}

bool succeeded(const ExitStatus& status) { return !status.timedOut && !status.signaled && status.code == 0; }

}  // namespace

std::optional<WineSession> WineSession::start(const std::filesystem::path& prefix,
                                              const std::filesystem::path& scriptsFolder, const std::string& display) {
  ProcessOptions create = baseOptions(prefix);
  create.argv = {(scriptsFolder / "wine-prefix").string(), prefix.string()};
  if (!succeeded(runProcess(create, kSetUpTimeout))) return std::nullopt;

  // A server of this prefix left by a run that was stopped half-way would refuse a second one,
  // and would keep the display of that run: end it, and wait until it is gone.
  for (const char* step : {"-k", "-w"}) {
    ProcessOptions stop = baseOptions(prefix);
    stop.argv = {"wineserver", step};
    // The status is ignored because wineserver reports a failure when no server is running, which
    // is the usual case here.
    runProcess(stop, kSetUpTimeout);
  }
  ProcessOptions server = baseOptions(prefix);
  server.setEnvironment.emplace_back("DISPLAY", display);
  // With -p the server stays after its last client has left; otherwise it would end between two
  // tests and have to start again.
  server.argv = {"wineserver", "-p"};
  if (!succeeded(runProcess(server, kSetUpTimeout))) return std::nullopt;
  // From here on the session owns the server, so the early return below stops it through the
  // destructor.
  WineSession session(prefix, scriptsFolder / "wine64");

  ProcessOptions relay = baseOptions(prefix);
  relay.setEnvironment.emplace_back("DISPLAY", display);
  relay.argv = {session.loader_.string(), "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude", "/t", "REG_SZ", "/d",
                kRelayInclude, "/f"};
  if (!succeeded(runProcess(relay, kSetUpTimeout))) return std::nullopt;
  return session;
}

WineSession::~WineSession() {
  // A moved-from session has this cleared, so handing a session on does not end its server.
  if (!running_) return;
  ProcessOptions stop = baseOptions(prefix_);
  stop.argv = {"wineserver", "-k"};
  runProcess(stop, std::chrono::seconds(30));
}

ProcessOptions WineSession::command(const std::vector<std::string>& programAndArguments) const {
  ProcessOptions options = baseOptions(prefix_);
  options.argv = {loader_.string()};
  options.argv.insert(options.argv.end(), programAndArguments.begin(), programAndArguments.end());
  return options;
}

ProcessOptions WineSession::command32(const std::vector<std::string>& programAndArguments) const {
  ProcessOptions options = baseOptions(prefix_);
  options.argv = {"wine"};
  options.argv.insert(options.argv.end(), programAndArguments.begin(), programAndArguments.end());
  return options;
}

std::string windowsPathOf(const std::filesystem::path& path) {
  // For example, "/tmp/a/../b" becomes "Z:\tmp\b"; a relative path is first resolved against the
  // current folder.
  std::string text = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace tollvane::e2e
