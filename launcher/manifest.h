// The launch manifest, installer\launch.txt: key=value lines read into a LaunchPlan.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/known_folders.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace tollvane {

struct EnvironmentPair {
  std::string name;
  std::string value;
  friend bool operator==(const EnvironmentPair&, const EnvironmentPair&) = default;
};

// One argument of the game's command line.
struct LaunchArgument {
  // An "arg" value resolved against the game folder, or a "verbatim" value as written but for a
  // player's folder at its start or right after its first '='.
  std::string text;
  bool verbatim = false;  // from a "verbatim" line: never a path

  friend bool operator==(const LaunchArgument&, const LaunchArgument&) = default;
};

// The only value of "forward" that does something.
inline constexpr std::string_view kForwardArguments = "arguments";

// The only value of "wait": the launcher stays until the game and everything it started have ended.
inline constexpr std::string_view kWaitGame = "game";

// What a "watch" or "keep" value may be: decimal digits only (no sign, no blanks), from `low` to
// `high`. Leading zeros are allowed ("05" is 5).
struct ManifestNumberRange {
  unsigned low;
  unsigned high;
};
inline constexpr ManifestNumberRange kWatchSecondsRange{1, 60};
inline constexpr ManifestNumberRange kKeepLogsRange{0, 9};

// The number a "watch" or "keep" value gives, or nothing for a value the launcher ignores.
std::optional<unsigned> manifestNumber(std::string_view value, ManifestNumberRange range);

// The parsed launch manifest.
struct LaunchPlan {
  std::optional<WinPath> exe;
  std::optional<WinPath> cwd;
  std::vector<LaunchArgument> args;  // "arg" and "verbatim" lines, in file order
  std::vector<EnvironmentPair> env;
  std::optional<std::string> standardOutput;  // unresolved, from the last "stdout" line
  std::optional<std::string> standardError;   // unresolved, from the last "stderr" line
  bool forwardArguments = false;              // a "forward=arguments" line
  // The value of the last "language" line, as written: the language the installer chose, which
  // the failure box speaks where the launcher has a table for it.
  std::optional<std::string> language;

  // The game's life. Each from the last line with a valid value; a line with any other value
  // changes nothing, as an unknown "forward" value does.
  bool waitForGame = false;                  // a "wait=game" line
  std::optional<unsigned> watchSeconds;      // "watch=1" to "watch=60"
  unsigned keepLogs = 0;                     // "keep=0" to "keep=9"; 0 keeps no earlier session's log

  // The cwd lies below one of the player's folders: how many leading bytes of it are that folder.
  std::optional<std::size_t> cwdFolderLength;
  // A value that starts at one of the player's folders that could not be had: the lookup's error.
  // The value is then kept as written; the game cannot be started.
  std::optional<SystemError> exeFolderError;
  std::optional<SystemError> cwdFolderError;
  std::optional<SystemError> argFolderError;  // the first such arg's or verbatim's
  std::optional<SystemError> envFolderError;  // the first such env value's
};

// The first lookup error among the exe, the cwd, the args and the env values, in that order.
const SystemError* folderErrorOf(const LaunchPlan& plan);

// The keys the launcher knows.
enum class ManifestKey { Exe, Cwd, Arg, Env, Stdout, Stderr, Verbatim, Forward, Language, Wait, Watch, Keep };

// The key as written in a manifest ("exe", "stdout", ...).
std::string_view manifestKeyName(ManifestKey key);

// What the reader made of one line.
enum class ManifestLineKind {
  Blank,              // nothing left after the trailing white space is cut
  Comment,            // starts with '#'
  NoEquals,           // ignored: not a comment and no '='
  UnknownKey,         // ignored: the text before the first '=' is none of the keys
  EnvWithoutEquals,   // ignored: an env value without a second '='
  Applied,            // read into the plan under `key`
};

// One line of a manifest, as the reader saw it. Every view points into the manifest text.
struct ManifestLine {
  std::size_t number = 0;        // from 1
  std::string_view raw;          // the line as read, without its line feed
  std::string_view text;         // the line after the trailing white space is cut
  ManifestLineKind kind = ManifestLineKind::Blank;
  std::string_view keyText;      // the text before the first '=' (UnknownKey, EnvWithoutEquals, Applied)
  std::string_view value;        // the text after the first '='
  std::optional<ManifestKey> key;  // EnvWithoutEquals and Applied
  std::string_view envName;      // Applied env lines: the text before the value's first '='
  std::string_view envValue;     // and the text after it
};

// How the reader sees the line `raw` (without its line feed), numbered `number`.
ManifestLine readManifestLine(std::string_view raw, std::size_t number);

// Calls visit(const ManifestLine&) for every line of the text, in file order. Lines end at a line
// feed; a text that ends with one has no empty line after it.
template <class Visit>
void forEachManifestLine(std::string_view text, Visit&& visit) {
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t lineFeed = text.find('\n');
    std::string_view raw = text.substr(0, lineFeed);
    text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);
    visit(readManifestLine(raw, ++number));
  }
}

// What an applied line does to the plan; lines of any other kind change nothing. `exe`, `cwd` and
// `arg` values are resolved against the game folder here, or against the player's folder they
// start at (looked up in `folders`; without them every value is relative to the game folder); in
// `env` and `verbatim` values only a player's folder at their start or right after their first
// '=' is resolved (resolveFolderInValue), the rest kept as written. A
// "forward" line with a value other than "arguments", a "wait" line other than "wait=game", and a
// "watch" or "keep" line whose value is no number in its range change nothing either, as a line
// with an unknown key would.
void applyManifestLine(LaunchPlan& plan, const ManifestLine& line, const WinPath& gameFolder,
                       KnownFolders* folders = nullptr);

// Never fails: lines that do not fit the format are skipped, and a player's folder that cannot be
// had is recorded in the plan.
LaunchPlan parseLaunchManifest(std::string_view text, const WinPath& gameFolder, KnownFolders* folders = nullptr);

}  // namespace tollvane
