#include "check/output.h"

#include "check/report_text.h"

namespace tollvane::check {

namespace {

constexpr OutputFormat kFormats[] = {OutputFormat::Text, OutputFormat::Json, OutputFormat::Github, OutputFormat::Sarif};

}  // namespace

std::string_view formatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::Text: return "text";
    case OutputFormat::Json: return "json";
    case OutputFormat::Github: return "github";
    case OutputFormat::Sarif: return "sarif";
  }
  return {};
}

std::optional<OutputFormat> formatNamed(std::string_view name) {
  for (OutputFormat format : kFormats) {
    if (formatName(format) == name) return format;
  }
  return std::nullopt;
}

std::string formatReports(OutputFormat format, std::span<const CheckedFolder> folders) {
  std::string out;
  switch (format) {
    case OutputFormat::Json: return formatJson(folders);
    case OutputFormat::Sarif: return formatSarif(folders);
    case OutputFormat::Github:
      for (const CheckedFolder& folder : folders) out += formatGithub(folder.report);
      return out;
    case OutputFormat::Text:
      for (const CheckedFolder& folder : folders) {
        // Several folders: each report under its folder's name, apart from the one before.
        if (folders.size() > 1) out += (out.empty() ? "" : "\n") + std::string("== ") + shownText(folder.report.folder) + " ==\n";
        out += formatText(folder.report);
      }
      return out;
  }
  return out;
}

}  // namespace tollvane::check
