// The tollvane-check command: its arguments in, its exit status and output texts out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollvane::check {

struct ToolRun {
  int exitStatus = 0;
  std::string standardOutput;  // UTF-8
  std::string standardError;   // UTF-8, one line for each folder that could not be checked
};

// Exit statuses: 0 no error, 1 an error (or with --strict a warning), 2 the tool could not run.
inline constexpr int kExitClean = 0;
inline constexpr int kExitFindings = 1;
inline constexpr int kExitCannotRun = 2;

// The tool's version, as --version, JSON and SARIF give it.
std::string_view toolVersion();

// The whole tool on its arguments (without the program name). Several folders give one report
// each; the exit status is the worst of them.
ToolRun runCheckTool(const std::vector<std::string>& arguments);

}  // namespace tollvane::check
