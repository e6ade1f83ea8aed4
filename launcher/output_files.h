// The game's output files: opened for the start, owned by the launcher until the game has them.
//
// Before a start opens an output file (each path once, stdout's first, and before either is
// opened):
//
// 1. A log another process is writing is never touched. The file is opened for reading with
//    sharing that admits no writer (FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING). A
//    sharing violation means that some process has it open for writing, as a game still running
//    has its log: the file is then left exactly as it is (not kept, not cut) and this start's
//    stream goes to the null device, both streams when stdout and stderr name that file. A
//    program that only reads the file with the usual sharing (an editor, a log viewer) does not
//    count. Only paths on a drive or a share are looked at so; a device path (\.\, or \?\ other
//    than a drive or UNC path, or a server's \\server\pipe\ and \\server\mailslot\) is opened as
//    before, so that a pipe is not connected to twice.
// 2. With "keep=N" (1 to 9) and the file there, the earlier sessions' logs move up by one, the
//    number before the extension: game.(N-1).log becomes game.N.log (replacing the oldest), ...,
//    game.log becomes game.1.log; a name without extension gets the number at its end (console
//    becomes console.1). Logs numbered above N are left alone. A file that is not there moves
//    nothing, so that stdout and stderr naming one file (by any spelling) keep it once. A log
//    that cannot be renamed (held open without delete sharing, as log viewers hold it) is copied
//    to its new name instead. When that fails too, the renames after it are not made, so that no
//    kept log is replaced, and a log that could not be kept is cut as without "keep". "keep=0"
//    (or no keep line) keeps nothing: the file is cut, as it always was.
// 3. The file is created or cut to length 0 for writing (sharing everything, as always).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "launcher/known_folders.h"
#include "launcher/manifest.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "process/start_process.h"

namespace tollvane {

// The name under which "keep" keeps a log: `number` (1 to 9) before the file name's extension
// ("game.log", 1: "game.1.log"; "console", 2: "console.2"). Nothing for a path without a file name.
std::optional<WinPath> keptLogPath(std::string_view path, unsigned number);

// One rename of the rotation.
struct LogRename {
  WinPath from;
  WinPath to;
  friend bool operator==(const LogRename&, const LogRename&) = default;
};

// The renames "keep=`keep`" makes of the log at `path` when it is there, in the order they are
// made: the oldest kept log first, the log itself last. None for keep 0 or a path without a file
// name.
std::vector<LogRename> keepRenames(std::string_view path, unsigned keep);

// Whether a path is one the launcher looks at before it opens it (rule 1 above): on a drive or a
// share, not a device.
bool isCheckedOutputPath(std::string_view path);

#ifdef _WIN32

// What an output file's path holds before the start touches it (rule 1 above): nothing, a file,
// a file another process writes (a running game's log, left as it is), or what cannot be told (a
// device path, an error other than a missing file or a sharing violation).
enum class OutputFileState { Absent, Present, Written, Unknown };
OutputFileState outputFileState(std::string_view path);

struct OutputFiles {
  FileHandle standardOutput;  // empty: the stream goes to the null device
  FileHandle standardError;   // empty when absent, or when the error stream shares the output file
  bool errorSharesOutput = false;

  StreamTarget outputTarget() const { return StreamTarget{standardOutput ? &standardOutput : nullptr}; }
  StreamTarget errorTarget() const {
    if (errorSharesOutput) return outputTarget();
    return StreamTarget{standardError ? &standardError : nullptr};
  }
};

// Creates or truncates the plan's stdout file, then its stderr file, each resolved against the
// working directory, after the rules at the top of this file (the plan's keepLogs). A file that
// cannot be opened, or that another process writes, leaves its stream on the null device, silently.
// When both names reach the same file, both streams use one open of it; files are told apart by
// their identity, with the id query given (tests give one that answers as other file systems do).
// A file below one of the player's folders (named by the value, or by the working directory it is
// relative to) first gets the folders it is missing there; a folder that cannot be had leaves its
// stream on the null device too. Nothing is ever created anywhere else.
OutputFiles openOutputFiles(const LaunchPlan& plan, const ResolvedPath& workingDirectory, KnownFolders& folders,
                            FileIdQuery idQuery = queryFileId);

// The same for values that never name one of the player's folders.
OutputFiles openOutputFiles(const LaunchPlan& plan, const WinPath& workingDirectory,
                            FileIdQuery idQuery = queryFileId);

#endif

}  // namespace tollvane
