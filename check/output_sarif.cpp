// SARIF 2.1.0, the format code-scanning services read: one run of tollvane-check with a rule per
// code of the findings table, and a result per finding on the manifest, whose path is given
// relative to its game folder (the base GAME_FOLDER, or GAME_FOLDER_n for the n-th of several).
// SARIF's levels "error", "warning" and "note" are the severities' own names.
#include "check/output.h"
#include "check/report_text.h"
#include "check/tool.h"

namespace tollvane::check {
namespace {

std::string textObject(std::string_view text) { return "{\"text\": " + jsonString(text) + "}"; }

// The array follows the order of findingRules(), and ruleIndex searches the same table, so a
// result's "ruleIndex" is the position of its rule here. Skipping or sorting rules in one place
// only would make results point at the wrong entry.
std::string sarifRules() {
  std::string out;
  std::span<const FindingRule> rules = findingRules();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const FindingRule& rule = rules[i];
    // The conditional gives a plain character pointer, which cannot be added to a literal, so it
    // starts the chain as a std::string.
    out += std::string(i ? "," : "") + "\n            {\"id\": " + jsonString(rule.code) +
           ", \"shortDescription\": " + textObject(rule.title) + ", \"fullDescription\": " + textObject(rule.help) +
           ", \"help\": " + textObject(std::string(rule.help) + " Example: " + std::string(rule.example)) +
           ", \"defaultConfiguration\": {\"level\": " + jsonString(severityName(rule.severity)) + "}}";
  }
  return out;
}

std::size_t ruleIndex(std::string_view code) {
  std::span<const FindingRule> rules = findingRules();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].code == code) return i;
  }
  return 0;
}

// `index` counts from zero over all folders of the run, skipped ones included: index 1 of 3 gives
// GAME_FOLDER_2. formatSarif must pass the same pair for a folder's base entry and for its
// results, or the two ids would not match.
std::string baseId(std::size_t index, std::size_t count) {
  return count == 1 ? "GAME_FOLDER" : "GAME_FOLDER_" + std::to_string(index + 1);
}

// A file URI of a local folder, ending in '/' as a base must.
std::string folderUri(std::string_view fullPath) {
  std::string path(fullPath);
  for (char& c : path) c = c == '\\' ? '/' : c;
  if (!path.starts_with('/')) path.insert(0, "/");
  if (!path.ends_with('/')) path += '/';
  return "file://" + uriEscaped(path);
}

std::string sarifResult(const Finding& finding, const CheckReport& report, std::string_view base) {
  std::string location = "{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
                         jsonString(uriEscaped(report.manifest)) + ", \"uriBaseId\": " + jsonString(base) + "}";
  // The region is optional, and a column is written only inside it, so a finding without a line
  // points at the manifest as a whole.
  if (finding.line) {
    location += ", \"region\": {\"startLine\": " + std::to_string(*finding.line);
    if (finding.column) location += ", \"startColumn\": " + std::to_string(*finding.column);
    location += "}";
  }
  // Closes physicalLocation and the location itself; the brace of artifactLocation was closed
  // before the region.
  location += "}}";
  return "{\"ruleId\": " + jsonString(finding.code) + ", \"ruleIndex\": " + std::to_string(ruleIndex(finding.code)) +
         ", \"level\": " + jsonString(severityName(finding.severity)) + ", \"message\": " +
         textObject(finding.message()) + ", \"locations\": [" + location + "]}";
}

// Each manifest whose launch the tool could plan, with the game's life after the start as its
// properties.
std::string sarifArtifacts(std::span<const CheckedFolder> folders) {
  std::string out;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const CheckReport& report = folders[i].report;
    if (!report.launch) continue;
    out += std::string(out.empty() ? "" : ",") + "\n        {\"location\": {\"uri\": " + jsonString(uriEscaped(report.manifest)) +
           ", \"uriBaseId\": " + jsonString(baseId(i, folders.size())) + "}, \"properties\": {";
    bool firstMember = true;
    for (const LifeMember& member : lifeMembers()) {
      out += std::string(firstMember ? "" : ", ") + jsonString(member.member) + ": " + member.json(*report.launch);
      firstMember = false;
    }
    out += "}}";
  }
  if (out.empty()) return {};
  return "      \"artifacts\": [" + out + "\n      ],\n";
}

}  // namespace

std::string formatSarif(std::span<const CheckedFolder> folders) {
  std::string out =
      "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
      "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n          \"name\": \"tollvane-check\",\n"
      "          \"version\": " + jsonString(toolVersion()) + ",\n          \"semanticVersion\": " +
      jsonString(toolVersion()) + ",\n          \"rules\": [" + sarifRules() + "\n          ]\n        }\n      },\n";
  out += "      \"columnKind\": \"unicodeCodePoints\",\n      \"originalUriBaseIds\": {";
  bool first = true;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!folders[i].fullPath) continue;
    out += std::string(first ? "" : ",") + "\n        " + jsonString(baseId(i, folders.size())) + ": {\"uri\": " +
           jsonString(folderUri(*folders[i].fullPath)) + "}";
    first = false;
  }
  out += first ? "},\n" : "\n      },\n";
  out += sarifArtifacts(folders);
  out += "      \"results\": [";
  first = true;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    for (const Finding& finding : folders[i].report.findings) {
      out += std::string(first ? "" : ",") + "\n        " + sarifResult(finding, folders[i].report, baseId(i, folders.size()));
      first = false;
    }
  }
  out += first ? "]\n" : "\n      ]\n";
  out += "    }\n  ]\n}\n";
  return out;
}

}  // namespace tollvane::check
