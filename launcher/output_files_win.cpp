#include "launcher/output_files.h"

#include "launcher/launcher.h"

namespace tollvane {
namespace {

std::optional<ResolvedPath> outputPath(const std::optional<std::string>& value, const ResolvedPath& workingDirectory,
                                       KnownFolders* folders) {
  if (!value) return std::nullopt;
  Result<ResolvedPath> path = outputFileTarget(*value, workingDirectory, folders);
  // A player's folder that cannot be had is one more reason an output file cannot be opened.
  if (!path) return std::nullopt;
  return std::move(*path);
}

FileHandle openOutputFile(const std::optional<ResolvedPath>& path) {
  if (!path) return FileHandle();
  if (path->folderLength) {
    // A failure here shows in the open that follows, which then leaves the stream on the null
    // device as any output file that cannot be opened.
    (void)createFoldersBelow(path->path.view(), foldersToCreate(path->path.view(), *path->folderLength, false));
  }
  Result<FileHandle> file = openFile(path->path.view(), createForWritingOpen());
  // An output file is a convenience for the game, never a reason not to start it.
  if (!file) return FileHandle();
  return std::move(*file);
}

// Identity, not path text: "log.txt", "./log.txt", "LOG.TXT" and links all reach one file. A
// file whose identity is unknown is taken for another file: two opens lose nothing, while two
// different files taken for one would leave the second one empty.
bool sameFile(const FileHandle& first, const FileHandle& second, FileIdQuery idQuery) {
  Result<FileIdentity> a = fileIdentity(first, idQuery);
  Result<FileIdentity> b = fileIdentity(second, idQuery);
  return a && b && *a == *b;
}

OutputFiles openOutputFilesFrom(const LaunchPlan& plan, const ResolvedPath& workingDirectory, KnownFolders* folders,
                                FileIdQuery idQuery) {
  const std::optional<ResolvedPath> outputPathName = outputPath(plan.standardOutput, workingDirectory, folders);
  const std::optional<ResolvedPath> errorPathName = outputPath(plan.standardError, workingDirectory, folders);
  OutputFiles files;
  files.standardOutput = openOutputFile(outputPathName);
  // Two opens of one file would each write from offset 0, the error stream over the output.
  // One open shared by both streams keeps one file position, so their writes follow each other.
  // One path is one file without a second open (the usual manifest names one log for both, and
  // each open and identity query is a round trip the game waits for); other spellings and links
  // are told apart by identity.
  if (outputPathName && errorPathName && outputPathName->path == errorPathName->path) {
    files.errorSharesOutput = static_cast<bool>(files.standardOutput);
    return files;
  }
  files.standardError = openOutputFile(errorPathName);
  if (files.standardOutput && files.standardError && sameFile(files.standardOutput, files.standardError, idQuery)) {
    files.standardError.reset();
    files.errorSharesOutput = true;
  }
  return files;
}

}  // namespace

OutputFiles openOutputFiles(const LaunchPlan& plan, const ResolvedPath& workingDirectory, KnownFolders& folders,
                            FileIdQuery idQuery) {
  return openOutputFilesFrom(plan, workingDirectory, &folders, idQuery);
}

OutputFiles openOutputFiles(const LaunchPlan& plan, const WinPath& workingDirectory, FileIdQuery idQuery) {
  return openOutputFilesFrom(plan, ResolvedPath{workingDirectory, std::nullopt}, nullptr, idQuery);
}

}  // namespace tollvane
