// The command: options, one check per folder, the report in the chosen form, the exit status.
#include "check/tool.h"

#include <algorithm>

#include "check/check.h"
#include "check/options.h"
#include "check/output.h"
#include "check/launcher_texts.h"
#include "check/player_machine.h"
#include "launcher/languages.h"
#include "platform/files.h"
#include "platform/win32_constants.h"

namespace tollvane::check {
namespace {

// Turns the command's arguments into one ToolRun, which holds the exit status and the texts for
// both output streams. runCheckTool parses the options, answers help and version at once, reads
// the string tables of a named launcher, then checks the folders one by one. Bad options or an
// unreadable launcher end the run before any folder is checked, whereas a folder that cannot be
// checked adds its reason and the others still run. The finished reports are formatted together at
// the end.
std::string reasonLine(std::string_view reason) { return "tollvane-check: " + std::string(reason) + "\n"; }

// The string tables of the launcher in `path`, or why they cannot be had. Only a regular file is
// read: a pipe or a device would keep the tool waiting for bytes that may never come.
std::expected<std::vector<FileStringBlock>, std::string> launcherTables(const std::string& path) {
  // The metadata serves twice: its failure gives the message for a missing launcher, and its size
  // tells how much to read.
  Result<FileMetadata> metadata = fileMetadata(path);
  if (!metadata) return std::unexpected("the launcher " + path + " does not exist");
  if (!isLocalRegularFile(path)) return std::unexpected("the launcher " + path + " is not a regular file");
  Result<std::string> bytes = readLocalBytes(path, 0, static_cast<std::size_t>(metadata->size));
  if (!bytes) return std::unexpected("the launcher " + path + " cannot be read: " + errorText(bytes.error()));
  // The span borrows from `bytes`, which ends with this function, so nothing returned may point
  // into it.
  auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  std::expected<std::vector<FileStringBlock>, std::string> blocks = readStringBlocks(file);
  if (!blocks) return std::unexpected("the launcher " + path + ": " + blocks.error());
  return blocks;
}

// Options not given keep the defaults of PlayerProfile: with only the player set to "ann", the
// profile folder is C:\Users\ann.
PlayerProfile playerProfile(const ToolOptions& options) {
  PlayerProfile profile;
  if (options.profileRoot) profile.root = *options.profileRoot;
  if (options.player) profile.player = *options.player;
  return profile;
}

}  // namespace

std::string_view toolVersion() { return TOLLVANE_CHECK_VERSION; }

ToolRun runCheckTool(const std::vector<std::string>& arguments) {
  std::expected<ToolOptions, std::string> options = parseToolOptions(arguments);
  if (!options) return ToolRun{kExitCannotRun, {}, reasonLine(options.error())};
  if (options->help) return ToolRun{kExitClean, helpText(), {}};
  if (options->version) return ToolRun{kExitClean, "tollvane-check " + std::string(toolVersion()) + "\n", {}};
  if (options->folders.empty()) options->folders.emplace_back(".");
  if (options->language && !options->launcher) {
    return ToolRun{kExitCannotRun, {}, reasonLine("--language chooses among a launcher's texts: give --launcher too")};
  }
  // Stays without a value when no launcher is given, which differs from a launcher whose list of
  // blocks is empty.
  std::optional<std::vector<FileStringBlock>> tables;
  if (options->launcher) {
    auto read = launcherTables(*options->launcher);
    if (!read) return ToolRun{kExitCannotRun, {}, reasonLine(read.error())};
    tables = std::move(*read);
  }
  std::optional<std::uint16_t> language;
  if (options->language) language = displayLanguageForText(*options->language);
  if (options->launcherArguments && options->launcherCommandLine) {
    return ToolRun{kExitCannotRun, {}, reasonLine("give either --launcher-arguments or --launcher-command-line, not both")};
  }
  // The launcher the command line starts lies in the install root, under its own file name.
  std::string launcherName = "tollvane.exe";
  if (options->launcher) {
    // Both separators are accepted on either platform: "dist/Game.exe" and "dist\Game.exe" give
    // "Game.exe", and a path without one is taken whole.
    const std::size_t slash = options->launcher->find_last_of("/\\");
    launcherName = options->launcher->substr(slash == std::string::npos ? 0 : slash + 1);
  }

  ToolRun run;
  std::vector<CheckedFolder> checked;
  for (const std::string& folder : options->folders) {
    // Filled by position, so the order here must follow the fields of CheckOptions.
    CheckOptions check{folder,   options->installRoot,       options->ignore, options->asErrors, tables,
                       language, options->launcherArguments, options->launcherCommandLine, launcherName,
                       playerProfile(*options), options->language};
    std::expected<CheckReport, std::string> report = checkGameFolder(check);
    if (!report) {
      run.standardError += reasonLine(report.error());
      run.exitStatus = kExitCannotRun;
      continue;
    }
    // Warnings fail the run only with `strict`: two warnings and no error leave the status alone
    // otherwise. The counts are taken before the report is moved away below.
    const bool failed = report->count(Severity::Error) > 0 || (options->strict && report->count(Severity::Warning) > 0);
    // The larger status is kept, so findings in a later folder cannot lower one already set.
    if (failed) run.exitStatus = std::max(run.exitStatus, kExitFindings);
    checked.push_back({std::move(*report), localFullPath(folder)});
  }
  // When no folder could be checked, standard output stays empty and only the reasons on standard
  // error remain.
  if (!checked.empty()) run.standardOutput = formatReports(options->format, checked);
  return run;
}

}  // namespace tollvane::check
