// The command: options, one check per folder, the report in the chosen form, the exit status.
#include "check/tool.h"

#include <algorithm>

#include "check/check.h"
#include "check/options.h"
#include "check/output.h"
#include "check/player_machine.h"

namespace tollvane::check {
namespace {

std::string reasonLine(std::string_view reason) { return "tollvane-check: " + std::string(reason) + "\n"; }

}  // namespace

std::string_view toolVersion() { return TOLLVANE_CHECK_VERSION; }

ToolRun runCheckTool(const std::vector<std::string>& arguments) {
  std::expected<ToolOptions, std::string> options = parseToolOptions(arguments);
  if (!options) return ToolRun{kExitCannotRun, {}, reasonLine(options.error())};
  if (options->help) return ToolRun{kExitClean, helpText(), {}};
  if (options->version) return ToolRun{kExitClean, "tollvane-check " + std::string(toolVersion()) + "\n", {}};
  if (options->folders.empty()) options->folders.emplace_back(".");

  ToolRun run;
  std::vector<CheckedFolder> checked;
  for (const std::string& folder : options->folders) {
    CheckOptions check{folder, options->installRoot, options->ignore, options->asErrors};
    std::expected<CheckReport, std::string> report = checkGameFolder(check);
    if (!report) {
      run.standardError += reasonLine(report.error());
      run.exitStatus = kExitCannotRun;
      continue;
    }
    const bool failed = report->count(Severity::Error) > 0 || (options->strict && report->count(Severity::Warning) > 0);
    if (failed) run.exitStatus = std::max(run.exitStatus, kExitFindings);
    checked.push_back({std::move(*report), localFullPath(folder)});
  }
  if (!checked.empty()) run.standardOutput = formatReports(options->format, checked);
  return run;
}

}  // namespace tollvane::check
