// GitHub Actions workflow commands: one annotation per finding, on the manifest's line.
#include "check/output.h"
#include "check/report_text.h"

namespace tollvane::check {

std::string formatGithub(const CheckReport& report) {
  std::string out;
  for (const Finding& finding : report.findings) {
    std::string_view command = finding.severity == Severity::Error     ? "error"
                               : finding.severity == Severity::Warning ? "warning"
                                                                       : "notice";
    // The path is a property value, so its colons and commas are escaped; the message after the
    // last "::" keeps them.
    out += "::" + std::string(command) + " file=" + githubEscaped(report.manifestPath(), true);
    if (finding.line) out += ",line=" + std::to_string(*finding.line);
    // A column means nothing without its line, so it is written only when both are known.
    if (finding.line && finding.column) out += ",col=" + std::to_string(*finding.column);
    out += ",title=" + std::string(finding.code) + "::" + githubEscaped(finding.message(), false) + "\n";
  }
  return out;
}

}  // namespace tollvane::check
