// tollvane-check: reads a game folder's installer/launch.txt with the launcher's own code, shows
// what the launcher will start there, and flags the manifest's traps.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/findings.h"
#include "check/launcher_texts.h"
#include "check/player_machine.h"
#include "launcher/box_texts.h"
#include "launcher/manifest.h"

namespace tollvane::check {

struct Finding {
  std::string_view code;  // "TV011"
  Severity severity;
  std::optional<std::size_t> line;    // the manifest line to blame, when there is one
  std::optional<std::size_t> column;  // from 1, in characters, where the fault starts on that line
  std::string problem;                // what is wrong
  std::string fix;                    // how to put it right; may be empty

  // "problem — fix", as the text report shows it.
  std::string message() const;
};

struct OutputFile {
  std::string path;                  // resolved against the working directory
  std::optional<bool> folderExists;  // nothing: outside the install root, not checked
  // Below one of the player's own folders, where the launcher creates the missing folders at start.
  bool playersFolder = false;
  // Below one of the player's folders in plain names: the launcher makes its missing folders.
  bool createdAtStart = false;
  // With keep=N: the names the earlier sessions' logs get, the newest first (out.1.txt …
  // out.N.txt); none without keep, for a file that is no log in a folder, or for the second of
  // two streams on one file, which is kept once.
  std::vector<std::string> keptAs = {};
  // Another process writes the file now (the Windows tool): the start leaves it as it is and sends
  // this start's stream to the null device. Nothing: not checked (the Linux tool, a device).
  std::optional<bool> written = std::nullopt;
};

struct EnvironmentOverride {
  std::string name;
  std::string value;
  std::optional<std::string> replaces;  // the inherited name it replaces, in its inherited spelling
  // The player's folder at the value's start or right after its first `=`, resolved in `value`.
  std::optional<KnownFolder> playersFolder;
};

// What the launcher will hand to CreateProcessW.
struct LaunchView {
  std::string exe;                           // the resolved exe value, as the launcher holds it
  std::optional<bool> exeIsRegularFile;      // nothing: outside the install root, not checked
  std::string program;                       // the application name
  std::optional<std::string> batchScript;    // for a batch script, the script cmd.exe runs
  std::string commandLine;
  std::vector<LaunchArgument> arguments;     // the resolved arg values and the verbatim ones, in order
  // For each argument, the player's folder a verbatim value names at its start or right after its
  // first `=`, resolved in its text.
  std::vector<std::optional<KnownFolder>> verbatimFolders;
  bool forwardsArguments = false;            // a forward=arguments line: the launcher's own arguments follow
  // The launcher's own arguments as the tool was told them (--launcher-arguments), after the
  // program name as the launcher reads it; whether they are in commandLine is forwardsArguments.
  std::optional<std::string> launcherArguments;
  std::string workingDirectory;              // as lpCurrentDirectory receives it
  // The working directory is below one of the player's own folders: created at start when missing.
  bool workingDirectoryInPlayersFolder = false;
  // And in plain names, so that the launcher makes it when it is missing.
  bool workingDirectoryCreatedAtStart = false;
  std::vector<EnvironmentOverride> environment;  // in the order of the environment block
  std::optional<OutputFile> standardOutput;
  std::optional<OutputFile> standardError;
  // The game's life after the start: wait=game, watch=SECONDS, keep=N as the launcher reads them.
  bool waits = false;
  std::optional<unsigned> watchSeconds;
  unsigned keeps = 0;
  bool hasLifeLines = false;  // the manifest has a wait, watch or keep line: the text shows the life
};

// The failure box the player would see, with its number in the launcher's catalogue: 3 to 6 for a launch
// that stops, 7 for a watched game that the system ends at once.
struct PredictedFailure {
  int message;
  std::string text;
  std::optional<std::string> caption;  // when the texts are a given launcher's (--launcher)
};

// The language the failure box would speak, and why.
struct BoxLanguageView {
  std::optional<std::string> tag;   // the language deciding; nothing: [default], the display language unknown
  std::string_view from;            // "option" (--language), "manifest" (a language line) or "display"
  std::optional<std::vector<std::string>> tables;  // with --launcher: the tables each text is looked for in
  std::string reason;               // why, in words
};

struct CheckReport {
  std::string folder;        // the game folder as given
  std::string manifest;      // the manifest's path under the folder, with '/': "installer/launch.txt"
  std::string installRoot;   // normalised, as the launcher's own folder would be
  std::optional<LaunchView> launch;  // nothing when the launch would fail before the start
  std::optional<PredictedFailure> failure;
  // Shown with --launcher, or for a manifest with a language line.
  std::optional<BoxLanguageView> boxLanguage;
  std::vector<Finding> findings;

  std::size_t count(Severity severity) const;
  // The manifest's local path: the folder joined with `manifest`.
  std::string manifestPath() const;
};

struct CheckOptions {
  std::string gameFolder = ".";
  std::optional<std::string> installRoot;
  std::set<std::string, std::less<>> ignore;       // codes left out of the report
  std::set<std::string, std::less<>> asErrors;     // codes reported as errors
  // The string tables of a given launcher (--launcher); nothing: the launcher's built-in words.
  std::optional<std::vector<FileStringBlock>> launcherTables;
  // The player's display language (--language, with --launcher): it decides the box, whatever
  // language the manifest names.
  std::optional<std::uint16_t> language;
  // What a store or shortcut adds after the launcher's path on its command line
  // (--launcher-arguments); nothing: the launcher is started without arguments.
  std::optional<std::string> launcherArguments;
  // The launcher's whole command line, its own path first as the caller wrote it
  // (--launcher-command-line), and the file name of the launcher in the install root.
  std::optional<std::string> launcherCommandLine;
  std::string launcherName = "tollvane.exe";
  // The player whose folders the Linux tool shows ({LocalAppData}/... and the others); the
  // Windows tool shows those of the user who runs it.
  PlayerProfile profile;
  // --language as given ("sv-FI", which `language` holds as it reads: Swedish).
  std::optional<std::string> languageText = std::nullopt;
};

// Checks the folder. The error is the one-line reason why the tool could not run (exit status 2).
std::expected<CheckReport, std::string> checkGameFolder(const CheckOptions& options);

}  // namespace tollvane::check
