// The report for a program, JSON format 1 (docs/tollvane-check.schema.json). Members are only
// ever added to it; the format number changes only if one changes its meaning.
#include "check/output.h"
#include "check/report_text.h"
#include "check/tool.h"

namespace tollvane::check {
namespace {

// Keeps absent and empty apart: no value gives a bare null, an empty text gives an empty JSON
// string.
std::string jsonOptional(const std::optional<std::string>& text) { return text ? jsonString(*text) : "null"; }

// Three states, with null for a value that is not known. A plain bool converts to a filled
// optional, so it comes out as true or false.
std::string jsonBool(std::optional<bool> value) { return value ? (*value ? "true" : "false") : "null"; }

std::string jsonNumber(std::optional<std::size_t> value) { return value ? std::to_string(*value) : "null"; }

// Gives the elements without brackets; the caller writes those, so an empty list becomes `[]`
// there.
std::string jsonStrings(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + jsonString(texts[i]);
  return out;
}

// An output that is not redirected to a file is null as a whole, not an object with empty members.
// The object stays on one line, which is why no indent is passed.
std::string jsonOutputFile(const std::optional<OutputFile>& file) {
  if (!file) return "null";
  return "{\"path\": " + jsonString(file->path) + ", \"folderExists\": " + jsonBool(file->folderExists) +
         ", \"playersFolder\": " + jsonBool(file->playersFolder) + ", \"createdAtStart\": " +
         jsonBool(file->createdAtStart) + ", \"keptAs\": [" + jsonStrings(file->keptAs) +
         "], \"written\": " + jsonBool(file->written) + "}";
}

// `indent` is that of the line the opening brace stands on; members go two spaces deeper and the
// closing brace returns to it. The first line is not indented here, since the brace follows the
// member's name.
std::string jsonLaunch(const LaunchView& launch, std::string_view indent) {
  const std::string in = "\n" + std::string(indent) + "  ";
  std::string out = "{" + in + "\"exe\": " + jsonString(launch.exe) + "," + in +
                    "\"exeIsRegularFile\": " + jsonBool(launch.exeIsRegularFile) + "," + in +
                    "\"program\": " + jsonString(launch.program) + "," + in +
                    "\"batchScript\": " + jsonOptional(launch.batchScript) + "," + in +
                    "\"commandLine\": " + jsonString(launch.commandLine) + "," + in + "\"arguments\": [";
  for (std::size_t i = 0; i < launch.arguments.size(); ++i) out += (i ? ", " : "") + jsonString(launch.arguments[i].text);
  // A parallel array, so that `arguments` stays the list of strings it always was.
  out += "]," + in + "\"argumentKeys\": [";
  // Same loop bounds and order as above, so entry i here describes entry i of `arguments`.
  for (std::size_t i = 0; i < launch.arguments.size(); ++i) {
    // Both operands would otherwise be character pointers, which cannot be added; the std::string
    // makes this a concatenation.
    out += std::string(i ? ", " : "") + (launch.arguments[i].verbatim ? "\"verbatim\"" : "\"arg\"");
  }
  out += "]," + in + "\"forwardsArguments\": " + jsonBool(launch.forwardsArguments) + "," + in +
         "\"launcherArguments\": " + jsonOptional(launch.launcherArguments);
  out += "," + in + "\"workingDirectory\": " + jsonString(launch.workingDirectory) + "," + in +
         "\"workingDirectoryInPlayersFolder\": " + jsonBool(launch.workingDirectoryInPlayersFolder) + "," + in +
         "\"workingDirectoryCreatedAtStart\": " + jsonBool(launch.workingDirectoryCreatedAtStart) + "," + in +
         "\"environment\": [";
  for (std::size_t i = 0; i < launch.environment.size(); ++i) {
    const EnvironmentOverride& entry = launch.environment[i];
    out += std::string(i ? ", " : "") + "{\"name\": " + jsonString(entry.name) + ", \"value\": " +
           jsonString(entry.value) + ", \"replaces\": " + jsonOptional(entry.replaces) + "}";
  }
  out += "]," + in + "\"stdout\": " + jsonOutputFile(launch.standardOutput) + "," + in +
         "\"stderr\": " + jsonOutputFile(launch.standardError);
  // `json` returns a finished JSON value that goes in unquoted, so a row must do its own quoting
  // and escaping. The comma comes first because `stderr` always precedes these members.
  for (const LifeMember& member : lifeMembers()) {
    out += "," + in + jsonString(member.member) + ": " + member.json(launch);
  }
  out += "\n" + std::string(indent) + "}";
  return out;
}

// An empty fix is written as null, so a reader has one test for "no fix". Line and column are null
// for a finding without a place in the manifest.
std::string jsonFinding(const Finding& finding) {
  return "{\"code\": " + jsonString(finding.code) + ", \"severity\": " + jsonString(severityName(finding.severity)) +
         ", \"line\": " + jsonNumber(finding.line) + ", \"column\": " + jsonNumber(finding.column) +
         ", \"message\": " + jsonString(finding.message()) + ", \"fix\": " +
         (finding.fix.empty() ? std::string("null") : jsonString(finding.fix)) + "}";
}

// Ends without a newline, so that formatJson can put a comma after it within an array.
std::string jsonReport(const CheckReport& report, std::string_view indent) {
  const std::string in = "\n" + std::string(indent) + "  ";
  std::string out = "{" + in + "\"format\": 1," + in + "\"tool\": {\"name\": \"tollvane-check\", \"version\": " +
                    jsonString(toolVersion()) + "}," + in + "\"folder\": " + jsonString(report.folder) + "," + in +
                    "\"manifest\": " + jsonString(report.manifest) + "," + in +
                    "\"installRoot\": " + jsonString(report.installRoot) + "," + in + "\"launch\": ";
  out += report.launch ? jsonLaunch(*report.launch, std::string(indent) + "  ") : "null";
  out += "," + in + "\"failure\": ";
  // `failure` is always present, null when there is none, but its `caption` is left out when it
  // has no value.
  if (report.failure) {
    out += "{\"message\": " + std::to_string(report.failure->message) + ", \"text\": " + jsonString(report.failure->text);
    if (report.failure->caption) out += ", \"caption\": " + jsonString(*report.failure->caption);
    out += "}";
  } else {
    out += "null";
  }
  // Left out altogether when absent, unlike `launch` and `failure`, which are then null.
  if (report.boxLanguage) {
    const BoxLanguageView& box = *report.boxLanguage;
    out += "," + in + "\"boxLanguage\": {\"tag\": " + jsonOptional(box.tag) + ", \"from\": " + jsonString(box.from) +
           ", \"tables\": ";
    // No list at all gives null; a list without entries gives `[]`.
    if (box.tables) {
      out += "[";
      for (std::size_t i = 0; i < box.tables->size(); ++i) out += (i ? ", " : "") + jsonString((*box.tables)[i]);
      out += "]";
    } else {
      out += "null";
    }
    out += ", \"reason\": " + jsonString(box.reason) + "}";
  }
  out += "," + in + "\"findings\": [";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    out += std::string(i ? "," : "") + in + "  " + jsonFinding(report.findings[i]);
  }
  // With no findings the array closes at once as `[]`; otherwise the bracket gets its own line
  // below the last finding.
  out += report.findings.empty() ? "]" : in + "]";
  out += "\n" + std::string(indent) + "}";
  return out;
}

}  // namespace

// The shape depends on the count: one folder gives a bare object, two or more an array, none `[]`.
// A program that passes a varying number of folders must accept both shapes.
std::string formatJson(std::span<const CheckedFolder> folders) {
  if (folders.size() == 1) return jsonReport(folders.front().report, "") + "\n";
  std::string out = "[";
  // The two spaces before each report indent its first line; the same two are passed on so that
  // its members and closing brace line up with it.
  for (std::size_t i = 0; i < folders.size(); ++i) out += std::string(i ? ",\n  " : "\n  ") + jsonReport(folders[i].report, "  ");
  out += folders.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace tollvane::check
