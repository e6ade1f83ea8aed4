// The reports in the tool's four forms: text for people, JSON for programs, GitHub workflow
// annotations, and SARIF for code-scanning services. Each takes every folder's report of one run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"

namespace tollvane::check {

enum class OutputFormat { Text, Json, Github, Sarif };

// The format's name on the command line ("text", "json", "github", "sarif"), and back.
std::string_view formatName(OutputFormat format);
std::optional<OutputFormat> formatNamed(std::string_view name);

// A checked folder with its full local path, which SARIF names as the base of the manifest's path.
struct CheckedFolder {
  CheckReport report;
  std::optional<std::string> fullPath;  // local, absolute; nothing when it could not be made
};

std::string formatReports(OutputFormat format, std::span<const CheckedFolder> folders);

// output_life.cpp: one row for each part of the game's life after the start (wait=, watch=,
// keep=), as every form shows it.
struct LifeMember {
  std::string_view label;        // the text report's: "Waits:"
  std::string_view member;       // the member of JSON's `launch` and of the SARIF manifest's properties
  std::string_view description;  // the JSON schema's
  // The text report's value, and any lines below it (shown indented).
  std::vector<std::string> (*text)(const LaunchView& launch);
  std::string (*json)(const LaunchView& launch);  // the member's JSON value
};
std::span<const LifeMember> lifeMembers();

// output_text.cpp
std::string formatText(const CheckReport& report);
// output_json.cpp: one report as an object (format 1); several as an array of such objects.
std::string formatJson(std::span<const CheckedFolder> folders);
// output_github.cpp
std::string formatGithub(const CheckReport& report);
// output_sarif.cpp: one SARIF 2.1.0 log with one run for all folders.
std::string formatSarif(std::span<const CheckedFolder> folders);

}  // namespace tollvane::check
