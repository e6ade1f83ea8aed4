// The launch manifest, installer\launch.txt: key=value lines read into a LaunchPlan.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tollvane
