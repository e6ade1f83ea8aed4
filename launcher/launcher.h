// The launcher: the launch manifest, resolving its values, the launch sequence and its failure box.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/paths.h"

namespace tollvane {

struct EnvironmentPair {
  std::string name;
  std::string value;
  friend bool operator==(const EnvironmentPair&, const EnvironmentPair&) = default;
};

// The parsed launch manifest.
struct LaunchPlan {
  std::optional<WinPath> exe;
  std::optional<WinPath> cwd;
  std::vector<WinPath> args;
  std::vector<EnvironmentPair> env;
  std::optional<std::string> standardOutput;  // unresolved, from the last "stdout" line
  std::optional<std::string> standardError;   // unresolved, from the last "stderr" line
};

// Never fails: lines that do not fit the format are skipped.
LaunchPlan parseLaunchManifest(std::string_view text, const WinPath& gameFolder);

// An absolute value unchanged; otherwise the base with each "/"-separated piece appended.
WinPath resolveManifestPath(const WinPath& base, std::string_view value);

// The failure messages, in the order of the launch sequence.
std::string ownPathFailureMessage(const SystemError& error);
std::string_view noFolderMessage();
std::string_view manifestUnreadableMessage();
std::string_view noExecutableMessage();
std::string executableMissingMessage(std::string_view exePath);
std::string startFailureMessage(std::string_view exePath, const SystemError& error);

// Windows only from here on.

// One launch from start to exit: success, or the one failure message of the step that failed.
std::expected<void, std::string> runLauncher();

// Shows the message in an error box captioned "Tollvane", then ends the process with status 1.
[[noreturn]] void showFailure(std::string_view message);

}  // namespace tollvane
