#include "tests/e2e/message_box.h"

#include "tests/e2e/wine_session.h"

#include <chrono>
#include <thread>

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kWholeRunTimeout = 40s;
constexpr auto kPollInterval = 100ms;

ProcessOptions xdotool(const XvfbSession& display, std::vector<std::string> arguments) {
  ProcessOptions options;
  options.argv = {"xdotool"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.setEnvironment = {{"DISPLAY", display.display()}};
  return options;
}

// A regular expression for a window title: the caption exactly. xdotool matches the title in the
// C locale, where a title beyond ASCII does not come through as UTF-8: such a caption is matched
// by its ASCII start, and the exact caption is read from the trace instead.
std::string exactly(std::string_view text) {
  std::string pattern = "^";
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return pattern;
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// The first visible window whose title is exactly the caption, if any.
std::optional<std::string> findBox(const XvfbSession& display, const std::string& caption,
                                   const std::filesystem::path& scratch) {
  std::optional<std::string> output = captureOutput(
      xdotool(display, {"search", "--onlyvisible", "--name", exactly(caption)}), 10s, scratch);
  if (!output || output->empty()) return std::nullopt;
  return output->substr(0, output->find('\n'));
}

// The box's text as read_box.exe reads it from the window, or what kept it from reading it.
std::string readBoxWindow(ProcessOptions reader, const XvfbSession& display, const std::string& caption,
                                         const std::filesystem::path& scratch) {
  std::filesystem::path textFile = scratch;
  textFile += ".text";
  std::filesystem::remove(textFile);
  reader.argv.insert(reader.argv.end(), {caption, windowsPathOf(textFile)});
  reader.setEnvironment.emplace_back("DISPLAY", display.display());
  ExitStatus status = runProcess(reader, 30s);
  if (status.timedOut || status.signaled || status.code != 0) {
    return "(read_box.exe found no box: exit status " + std::to_string(status.code) + ")";
  }
  return readWholeFile(textFile);
}

bool boxTraced(const std::filesystem::path& traceFile, std::size_t boxes) {
  return messageBoxTexts(readWholeFile(traceFile)).size() >= boxes;
}

}  // namespace

BoxRun runAndCloseBoxes(ProcessOptions options, const XvfbSession& display, const BoxRunOptions& boxOptions) {
  options.setEnvironment.emplace_back("DISPLAY", display.display());
  std::string channels = boxOptions.relay ? "trace+msgbox,+relay" : "trace+msgbox";
  if (boxOptions.traceLoads) channels += ",+loaddll";
  if (boxOptions.traceModules) channels += ",+module";
  options.setEnvironment.emplace_back("WINEDEBUG", channels);
  options.standardError = boxOptions.traceFile;
  std::filesystem::path scratch = boxOptions.traceFile;
  scratch += ".xdotool";

  BoxRun run;
  RunningProcess process = spawnProcess(options);
  auto deadline = std::chrono::steady_clock::now() + kWholeRunTimeout;
  std::optional<ExitStatus> status;
  while (std::chrono::steady_clock::now() < deadline) {
    if ((status = process.poll())) break;
    std::optional<std::string> window = findBox(display, boxOptions.caption, scratch);
    if (!window) {
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    // The trace line is written while the box is being set up; read it before closing the box.
    auto traceDeadline = std::chrono::steady_clock::now() + 5s;
    while (!boxTraced(boxOptions.traceFile, run.windowsClosed + 1) &&
           std::chrono::steady_clock::now() < traceDeadline) {
      std::this_thread::sleep_for(kPollInterval);
    }
    if (boxOptions.readWindow) {
      run.windowTexts.push_back(readBoxWindow(*boxOptions.readWindow, display, boxOptions.caption, scratch));
    }
    runProcess(xdotool(display, {"windowfocus", "--sync", *window}), 10s);
    runProcess(xdotool(display, {"key", "Return"}), 10s);
    // The box lingers a moment after OK; wait until it is gone before looking for another one.
    auto closeDeadline = std::chrono::steady_clock::now() + 8s;
    bool closed = false;
    while (std::chrono::steady_clock::now() < closeDeadline) {
      if ((status = process.poll())) break;
      std::optional<std::string> still = findBox(display, boxOptions.caption, scratch);
      if (!still || *still != *window) {
        closed = true;
        break;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    if (closed || status) ++run.windowsClosed;
    if (status) break;
  }
  run.exit = status ? *status : process.wait(0ms);
  std::string trace = readWholeFile(boxOptions.traceFile);
  run.texts = messageBoxTexts(trace);
  run.exitedWhileBoxOpen = run.windowsClosed < static_cast<int>(run.texts.size());
  run.messageBoxCalls = relayCalls(trace, "user32.MessageBoxW");
  run.createProcessCalls = relayCalls(trace, "KERNEL32.CreateProcessW");
  return run;
}

}  // namespace tollvane::e2e
