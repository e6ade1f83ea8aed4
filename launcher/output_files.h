// The game's output files: opened for the start, owned by the launcher until the game has them.
#pragma once

#include "launcher/known_folders.h"
#include "launcher/manifest.h"
#include "platform/files.h"
#include "process/start_process.h"

namespace tollvane {

#ifdef _WIN32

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
// working directory. A file that cannot be opened leaves its stream on the null device, silently.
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
