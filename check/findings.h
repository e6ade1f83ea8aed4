// Every finding tollvane-check can report, in one table: its code, default severity, title, help
// and an example. The table in docs/tollvane-check.md, --help's list and the SARIF rules are all
// made from it.
// A new finding is one row here (codes are only ever added; a code keeps its meaning and
// severity) and one call of Checking::add where it is found.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tollvane::check {

enum class Severity { Error, Warning, Note };

std::string_view severityName(Severity severity);
std::optional<Severity> severityNamed(std::string_view name);

struct FindingRule {
  std::string_view code;      // "TV011"
  Severity severity;          // the default; a few rows name another one in `title`
  std::string_view title;     // when it is reported, in a few words (Markdown: `code`)
  std::string_view help;      // why it matters and what to do, a sentence or two
  std::string_view example;   // a manifest line or folder that shows it (Markdown)
};

// All rules, in code order.
std::span<const FindingRule> findingRules();

// The rule of a code; nothing for a code that is not in the table.
const FindingRule* findingRule(std::string_view code);

// The table as docs/tollvane-check.md shows it, header included, one row per rule, each line
// ending in '\n'.
std::string findingsMarkdownTable();

}  // namespace tollvane::check
