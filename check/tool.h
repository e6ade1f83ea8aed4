// The tollvane-check command: its arguments in, its exit status and output texts out.
#pragma once

#include <string>
#include <vector>

namespace tollvane::check {

struct ToolRun {
  int exitStatus = 0;
  std::string standardOutput;  // UTF-8
  std::string standardError;   // UTF-8, one line for exit status 2
};

// The whole tool on its arguments (without the program name): 0 no error, 1 an error (or with
// --strict a warning), 2 the tool could not run.
ToolRun runCheckTool(const std::vector<std::string>& arguments);

}  // namespace tollvane::check
