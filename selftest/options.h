// tollvane-selftest's command line: one table of options, from which the parsing and --help are
// made.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tollvane::selftest {

struct SelfTestOptions {
  std::optional<std::string> launcher;  // default: the one launcher beside the self-test
  std::optional<std::string> junit;     // the JUnit XML file to write
  std::vector<std::string> cases;       // case names, or group names ("failure"); empty: all
  unsigned jobs = 4;                    // cases run at the same time
  std::optional<unsigned> startupRuns;  // runs of each start-up measurement; default: see startupRunsOf
  bool keep = false;                    // leave the case folders in place
  bool list = false;
  bool help = false;
  bool version = false;
  // The planted-DLL check's control: show a box as a program does that keeps no DLL from its
  // folder out, and exit.
  bool controlBox = false;
};

// The options of a command line (without the program name); the error is the one-line reason.
// Options take their value as the next argument or after '='.
std::expected<SelfTestOptions, std::string> parseSelfTestOptions(const std::vector<std::string>& arguments);

// Whether a case is selected by the --case values (all when there are none).
bool caseSelected(const SelfTestOptions& options, std::string_view caseName);

// The runs of each start-up measurement: as given, else kStartupRuns when every case runs and
// none when --case picks some.
unsigned startupRunsOf(const SelfTestOptions& options);

std::string helpText();

}  // namespace tollvane::selftest
