#include "tests/e2e/wine_session.h"

#include <chrono>

namespace tollvane::e2e {
namespace {

constexpr auto kSetUpTimeout = std::chrono::minutes(3);
// The calls whose arguments the suite reads from +relay traces; nothing else is traced.
constexpr const char* kRelayInclude =
    "user32.MessageBoxW;KERNEL32.CreateProcessW;KERNEL32.SetErrorMode;KERNEL32.SetThreadErrorMode;"
    // The job that holds a game the launcher waits for, and the waits.
    "KERNEL32.CreateJobObjectW;KERNEL32.CreateIoCompletionPort;KERNEL32.SetInformationJobObject;"
    "KERNEL32.AssignProcessToJobObject;KERNEL32.ResumeThread;KERNEL32.GetQueuedCompletionStatus;"
    "KERNEL32.WaitForSingleObject";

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
  WineSession session(prefix, scriptsFolder / "wine-tool");
  // Only the destructor of a session that got its server ends it.
  session.running_ = false;

  // A server of this prefix left by a run that was stopped half-way would refuse a second one,
  // and would keep the display of that run: end it, and wait until it is gone.
  for (const char* step : {"-k", "-w"}) runProcess(session.tool("wineserver", {step}), kSetUpTimeout);
  ProcessOptions server = session.tool("wineserver", {"-p"});
  server.setEnvironment.emplace_back("DISPLAY", display);
  if (!succeeded(runProcess(server, kSetUpTimeout))) return std::nullopt;
  session.running_ = true;

  ProcessOptions relay = session.command(
      {"reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude", "/t", "REG_SZ", "/d", kRelayInclude, "/f"});
  relay.setEnvironment.emplace_back("DISPLAY", display);
  if (!succeeded(runProcess(relay, kSetUpTimeout))) return std::nullopt;
  return session;
}

WineSession::~WineSession() {
  if (running_) runProcess(tool("wineserver", {"-k"}), std::chrono::seconds(30));
}

ProcessOptions WineSession::tool(const char* name, const std::vector<std::string>& arguments) const {
  ProcessOptions options = baseOptions(prefix_);
  options.argv = {wineTool_.string(), name};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  return options;
}

ProcessOptions WineSession::command(const std::vector<std::string>& programAndArguments) const {
  return tool("wine64", programAndArguments);
}

ProcessOptions WineSession::command32(const std::vector<std::string>& programAndArguments) const {
  return tool("wine", programAndArguments);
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
