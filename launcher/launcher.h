// The launcher: one launch from start to exit, and the failure box that ends a launch that
// cannot go on.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "launcher/game_life.h"
#include "launcher/known_folders.h"
#include "launcher/manifest.h"
#include "launcher/messages.h"
#include "platform/paths.h"
#include "process/environment.h"
#include "process/start_process.h"

namespace tollvane {

// The game's working directory: the plan's cwd, or the game folder when it has none.
WinPath workingDirectoryFor(const LaunchPlan& plan, const WinPath& gameFolder);

// Where an output file value (stdout, stderr) points: resolved against the working directory.
WinPath outputFilePath(std::string_view value, const WinPath& workingDirectory);

// The language id the plan's `language` value reads as (boxLanguageForTag: "sv-FI" as "sv");
// nothing without one, or for a tag the launcher cannot read (the display language then decides,
// as without the line).
std::optional<std::uint16_t> boxLanguageOf(const LaunchPlan& plan);

// The working directory, with the player's folder it lies below, if any.
ResolvedPath workingDirectoryPath(const LaunchPlan& plan, const WinPath& gameFolder);

// Where an output file value points: resolved against the working directory, or starting at the
// player's folder it names (whose lookup error is the result when it cannot be had).
Result<ResolvedPath> outputFileTarget(std::string_view value, const ResolvedPath& workingDirectory,
                                      KnownFolders* folders);

// The flags the launcher itself asks for: the game gets no console window. A plan with "wait=game"
// adds CREATE_SUSPENDED (startCommandFor).
std::uint32_t launcherCreationFlags();

namespace rules {

// Program, arguments, working directory, environment overrides and creation flags of the start,
// for a plan that has an exe; the environment-name order is passed in. `launcherArguments` is the
// launcher's own command line after its program name, passed on only when the plan says so.
StartCommand startCommandFor(const LaunchPlan& plan, const WinPath& workingDirectory, NameCompare compare,
                             std::u16string_view launcherArguments = {});

}  // namespace rules

#ifdef _WIN32

// Two paths' letters as the system compares them, by its own upper-casing: Equal or not (a text
// that cannot be compared is another path). The launcher knows its own path by it.
rules::NameOrder comparePathLetters(std::u16string_view left, std::u16string_view right);

// One launch up to the start: the started game (held only when the manifest asks the launcher to
// stay with it), or the one failure of the step that failed.
std::expected<StartedGame, LaunchFailure> runLauncher();

// The launch from the game folder on, with the player's folders from `lookup` (the system's, or
// in tests one that fails as the system's can).
std::expected<StartedGame, LaunchFailure> launchFromGameFolder(const WinPath& gameFolder, KnownFolderLookup lookup);

// Shows the failure in an error box, in the words of the program's string tables for the
// player's language (the built-in words where it has none), then ends the process with status 1.
[[noreturn]] void showFailure(const LaunchFailure& failure);
// The same for a finished text, under the program's caption.
[[noreturn]] void showFailure(std::string_view message);
// The error box with this text and caption, then the end with status 1.
[[noreturn]] void showBox(std::string_view message, std::string_view caption);
// The error box alone: returns once the player has closed it, or at once when it cannot be shown.
void showErrorBox(std::string_view message, std::string_view caption);

#endif

}  // namespace tollvane
