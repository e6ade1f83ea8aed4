// One check of a game folder in progress: what the checks of each kind (lines and keys, paths,
// environment, outputs, batch scripts, the start plan) read and add to. Each kind has its own
// file, check/check_<kind>.cpp, declared here.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/player_machine.h"
#include "launcher/manifest.h"
#include "launcher/messages.h"
#include "platform/files.h"
#include "process/start_process.h"

namespace tollvane::check {

// Where on the manifest a finding lies: a line, and on it a column, when there is one.
struct Place {
  std::optional<std::size_t> line = std::nullopt;
  std::optional<std::size_t> column = std::nullopt;
};

struct LifeLine {
  std::size_t number;
  bool read;  // a value the launcher reads: the last such line counts
};

struct IgnoredLifeLine {
  std::size_t number;
  ManifestKey key;
  std::string value;
  std::string why;  // why the launcher ignores it
  std::string fix;
};

struct Checking {
  PlayerMachine machine;
  // The player's own folders that values name: the system's on Windows, the modelled ones on Linux.
  KnownFolders folders{KnownFolderLookup{}};
  CheckReport report = {};
  LaunchPlan plan = {};
  std::map<ManifestKey, std::vector<std::size_t>> keyLines = {};  // the lines of each key, in file order
  std::vector<std::size_t> argLines = {};                          // the line of each plan.args entry
  // The player's folder each plan.args entry's verbatim value names (none for arg lines), and the
  // one each env line's value names, with its name, in file order.
  std::vector<std::optional<KnownFolder>> verbatimFolders = {};
  std::vector<std::pair<std::string, std::optional<KnownFolder>>> envFolders = {};
  std::map<std::size_t, std::vector<std::string>> directives = {};  // line -> codes ignored on it
  bool outOfMemory = false;   // the manifest could not be read for want of memory here
  // The manifest is there but no regular file (a pipe, a device): reading it could wait for bytes
  // that never come, so the tool does not run on the folder.
  bool manifestNotAFile = false;
  bool linesUnreadable = false;  // the text is UTF-16 or UTF-32: its lines say nothing

  // Reports a finding with its table's severity, or `severity` where the row allows another.
  void add(std::string_view code, Place place, std::string problem, std::string fix,
           std::optional<Severity> severity = std::nullopt);
  // The box's tables: a given launcher's (--launcher), or nothing for the built-in words; and the
  // display language --language names.
  std::optional<std::vector<StringBlock>> launcherTables = std::nullopt;
  std::optional<std::uint16_t> languageOption = std::nullopt;
  std::optional<std::string> languageOptionText = std::nullopt;  // as given
  // The tail of the launcher's own command line (--launcher-arguments), as given.
  std::optional<std::string> launcherArguments = std::nullopt;
  // The launcher's whole command line (--launcher-command-line), and the launcher's file name.
  std::optional<std::string> launcherCommandLine = std::nullopt;
  std::string launcherName = "tollvane.exe";
  // The wait, watch and keep lines in file order, and whether the launcher reads each one's value;
  // those it ignores, with why, reported once the whole plan is known.
  std::map<ManifestKey, std::vector<LifeLine>> lifeLines = {};
  std::vector<IgnoredLifeLine> ignoredLifeLines = {};

  // Records the box the player would see.
  void fail(const LaunchFailure& failure);
  // Records message 7: the watched game stopped at once with this status.
  void failStopped(std::uint32_t status);
  // The box's words as the plan stands: the launcher's tables for --language, or else for the
  // manifest's language; the built-in words without --launcher.
  ResolvedTexts boxTexts() const;
  // The last line of a key, which is the one that counts.
  std::optional<std::size_t> lastLine(ManifestKey key) const;
};

// The player's folder an env or verbatim value names where the launcher resolves it, if any.
std::optional<KnownFolder> folderNamedInValue(std::string_view value);

// The column of a line's value (after the first '='), in characters from 1.
std::size_t valueColumn(const ManifestLine& line);

// check_manifest_file.cpp: reading the file (TV001 to TV003); false when the launcher cannot read it.
bool readManifestFile(Checking& checking, FileText& text);

// check_lines.cpp: each line as the launcher's reader saw it, keys and the format's traps (TV003,
// TV004, TV020 to TV028), and the checks of the value by key.
void checkLine(Checking& checking, const ManifestLine& line);
void checkRepeatedKeys(Checking& checking);

// check_paths.cpp: path values and arguments (TV013, TV030 to TV039, TV044, TV070 to TV072, TV081).
void checkPathValue(Checking& checking, const ManifestLine& line);
// A piece that Windows takes for a device in any folder: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9, CONIN$, CONOUT$, in any case, with any extension and blanks before it.
bool isDeviceName(std::string_view piece);
// The value written with the player's folder that a `%LOCALAPPDATA%`, `%APPDATA%`, `%USERPROFILE%`
// or `%TEMP%` at its start stands for (`{LocalAppData}/...`); nothing for any other value.
std::optional<std::string> playersFolderSpelling(std::string_view value);
// TV039, TV044: one of the player's folders in an env or verbatim value (`value`, at `column`),
// written where the launcher reads it literally, or as the variable a Windows user knows;
// `key` is what the line starts with before the value's `=` ("verbatim", "env=NAME"). True when
// it reported the variable (TV044), which then needs no TV043.
bool checkPlayersFolderInValue(Checking& checking, const ManifestLine& line, std::string_view key,
                               std::string_view value, std::size_t column);
// TV033: a relative value whose `..` climbs above the game folder, or that starts over from a
// root or drive; `baseDepth` is how far below the game folder the value's base lies.
void checkLeavesGameFolder(Checking& checking, Place place, std::string_view value, std::size_t baseDepth);
// A working directory or output file below one of the player's folders for which the launcher
// makes no folder (firstNameNotPlain names `name`) and which is not there already: TV071 as an
// error for a name Windows changes, TV072 for any other (an error for the working directory).
struct NothingCreated {
  ManifestKey key;                  // cwd, stdout or stderr
  bool workingDirectory;            // the working directory itself, or an output file's folder
  std::string_view path;            // the resolved path
  std::string_view name;            // the first name that is no plain one
  std::optional<bool> folderExists;  // nothing: not checked (the Linux tool)
};
void reportNothingCreated(Checking& checking, Place place, const NothingCreated& what);
void checkArgument(Checking& checking, const ManifestLine& line);
void checkVerbatim(Checking& checking, const ManifestLine& line);
void checkCase(Checking& checking, std::string_view windowsPath, Place place, std::string_view what);
void checkLongPath(Checking& checking, std::string_view windowsPath, Place place);
// Late checks of every arg, once the whole plan is known (TV034, TV070).
void checkArguments(Checking& checking);

// check_environment.cpp: env lines and values (TV040 to TV043).
void checkEnvironmentLine(Checking& checking, const ManifestLine& line);
void checkUnexpandedReference(Checking& checking, const ManifestLine& line, std::string_view value,
                              std::size_t column);

// check_outputs.cpp: stdout and stderr (TV050 to TV053).
std::optional<OutputFile> checkOutputFile(Checking& checking, ManifestKey key, const ResolvedPath& workingDirectory);
void checkSharedOutputFile(Checking& checking, const LaunchView& view);

// check_batch.cpp: batch scripts (TV060, TV062) and the refusals of a batch start (TV061, TV063).
void checkBatchScript(Checking& checking, const LaunchView& view);
// The launcher's refusals of a batch start; false for any other start error. `byLauncherArguments`:
// the start would work without the launcher's own arguments.
bool reportBatchRefusal(Checking& checking, const SystemError& error, const StartCommand& command,
                        bool byLauncherArguments);

// check_life.cpp: the game's life after the start (TV023 and TV090 for the values, TV091 on the
// batch route, TV092 for a keep with no log to keep, TV093 for a log written now).
void checkLifeLine(Checking& checking, const ManifestLine& line);
void checkLifeValues(Checking& checking);
void checkLifeOfStart(Checking& checking, LaunchView& view);
// An output file another process writes now (the Windows tool): left as it is (TV093).
void checkRunningLogs(Checking& checking, LaunchView& view);

// check_language.cpp: the language line (TV029) and the language the box would speak.
void checkBoxLanguage(Checking& checking);

// check_start.cpp: the exe (TV010 to TV012, TV017) and the start plan, with the launcher's own
// arguments (TV018), the working directory (TV015) and the start errors (TV061, TV063 to TV065).
bool checkExecutable(Checking& checking);
void planStart(Checking& checking);

// check_libraries.cpp: the DLLs the game's program needs that this machine lacks, with the PATH
// the game gets (TV083, TV084, TV082; the Windows tool only).
void checkLibraries(Checking& checking, const LaunchView& view, const std::optional<std::string>& childPath);

}  // namespace tollvane::check
