// The command line of tollvane-check and its exit status.
#include "check/tool.h"

#include "check/check.h"
#include "check/output.h"

namespace tollvane::check {
namespace {

constexpr std::string_view kUsage =
    "usage: tollvane-check [--install-root WINPATH] [--format text|json|github] [--strict] [GAME_FOLDER]\n";

ToolRun usageError(std::string reason) {
  return ToolRun{2, {}, "tollvane-check: " + reason + "\n"};
}

}  // namespace

ToolRun runCheckTool(const std::vector<std::string>& arguments) {
  CheckOptions options;
  OutputFormat format = OutputFormat::Text;
  bool strict = false;
  bool folderGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") return ToolRun{0, std::string(kUsage), {}};
    if (argument == "--strict") {
      strict = true;
    } else if (argument == "--install-root" || argument == "--format") {
      if (i + 1 == arguments.size()) return usageError(argument + " needs a value");
      const std::string& value = arguments[++i];
      if (argument == "--install-root") {
        options.installRoot = value;
      } else if (value == "text") {
        format = OutputFormat::Text;
      } else if (value == "json") {
        format = OutputFormat::Json;
      } else if (value == "github") {
        format = OutputFormat::Github;
      } else {
        return usageError("unknown format " + value + " (text, json or github)");
      }
    } else if (argument.starts_with("--")) {
      return usageError("unknown option " + argument);
    } else if (folderGiven) {
      return usageError("only one GAME_FOLDER can be checked at a time");
    } else {
      options.gameFolder = argument;
      folderGiven = true;
    }
  }
  std::expected<CheckReport, std::string> report = checkGameFolder(options);
  if (!report) return usageError(report.error());

  ToolRun run;
  switch (format) {
    case OutputFormat::Text: run.standardOutput = formatText(*report); break;
    case OutputFormat::Json: run.standardOutput = formatJson(*report); break;
    case OutputFormat::Github: run.standardOutput = formatGithub(*report); break;
  }
  const bool failed = report->count(Severity::Error) > 0 || (strict && report->count(Severity::Warning) > 0);
  run.exitStatus = failed ? 1 : 0;
  return run;
}

}  // namespace tollvane::check
