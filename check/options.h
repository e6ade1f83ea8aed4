// tollvane-check's command line: one table of options, from which both the parsing and --help's
// list are made. A new option is one row of that table (check/options.cpp) and, where the check
// needs it, one member here.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/output.h"

namespace tollvane::check {

struct ToolOptions {
  std::vector<std::string> folders;  // the game folders, in order; empty: the current directory
  std::optional<std::string> installRoot;
  OutputFormat format = OutputFormat::Text;
  bool strict = false;
  std::set<std::string, std::less<>> ignore;    // codes, as in the findings table
  std::set<std::string, std::less<>> asErrors;
  std::optional<std::string> launcher;       // --launcher: the launcher whose box texts are shown
  std::optional<std::string> language;       // --language: a language tag, as known to the launcher
  std::optional<std::string> launcherArguments;  // --launcher-arguments: what follows the launcher's path
  std::optional<std::string> launcherCommandLine;  // --launcher-command-line: the launcher's whole line
  std::optional<std::string> profileRoot;  // --profile-root: where the modelled player's profile lies
  std::optional<std::string> player;       // --player: the modelled player's name
  bool help = false;
  bool version = false;
};

// The options of a command line (without the program name); the error is the one-line reason.
// Options take their value as the next argument or after '=' (--format=json); "--" ends them.
std::expected<ToolOptions, std::string> parseToolOptions(const std::vector<std::string>& arguments);

// The usage line, and the whole --help text: usage, options, exit statuses and the findings.
std::string_view usageLine();
std::string helpText();

}  // namespace tollvane::check
