#include "launcher/output_files.h"

#include <windows.h>

#include "launcher/launcher.h"
#include "platform/win32_constants.h"

namespace tollvane {

// Rule 1 of output_files.h: an open that admits no writer, closed at once.
OutputFileState outputFileState(std::string_view path) {
  if (!isCheckedOutputPath(path)) return OutputFileState::Unknown;
  FileOpenOptions look = readOnlyOpen();
  look.shareMode = FILE_SHARE_READ | FILE_SHARE_DELETE;
  Result<FileHandle> opened = openFile(path, look);
  if (opened) return OutputFileState::Present;
  const std::int32_t* code = opened.error().osCode();
  if (code == nullptr) return OutputFileState::Unknown;
  if (*code == win32::kErrorSharingViolation) return OutputFileState::Written;
  if (*code == win32::kErrorFileNotFound || *code == win32::kErrorPathNotFound) return OutputFileState::Absent;
  return OutputFileState::Unknown;
}

namespace {

// Rule 2: the earlier logs move up by one, the oldest first. A kept log that is not there moves
// nothing. A log that cannot be renamed, because a viewer holds it open without letting it be, is
// copied instead; when that fails too the rotation stops, so that nothing is renamed or copied
// over a log that could not move on.
void keepEarlierLogs(std::string_view path, unsigned keep) {
  for (const LogRename& rename : keepRenames(path, keep)) {
    Result<void> renamed = renameFile(rename.from.view(), rename.to.view());
    if (renamed) continue;
    const std::int32_t* code = renamed.error().osCode();
    if (code != nullptr && *code == win32::kErrorFileNotFound) continue;
    if (!copyFile(rename.from.view(), rename.to.view())) return;
  }
}

// Whether the start may open the file at `path`: false for a log another process writes. Keeps the
// earlier logs first where the plan says so.
bool prepareOutputFile(const std::optional<ResolvedPath>& path, unsigned keep) {
  if (!path) return true;
  OutputFileState state = outputFileState(path->path.view());
  if (state == OutputFileState::Written) return false;
  if (state == OutputFileState::Present && keep > 0) keepEarlierLogs(path->path.view(), keep);
  return true;
}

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
  std::optional<ResolvedPath> outputPathName = outputPath(plan.standardOutput, workingDirectory, folders);
  std::optional<ResolvedPath> errorPathName = outputPath(plan.standardError, workingDirectory, folders);
  const bool onePath = outputPathName && errorPathName && outputPathName->path == errorPathName->path;
  // Both paths are looked at before either is opened: an open of the first would make the second,
  // when it is the same file by another spelling, look like a log that another process writes.
  if (!prepareOutputFile(outputPathName, plan.keepLogs)) outputPathName.reset();
  if (onePath) {
    if (!outputPathName) errorPathName.reset();
  } else if (!prepareOutputFile(errorPathName, plan.keepLogs)) {
    errorPathName.reset();
  }
  OutputFiles files;
  files.standardOutput = openOutputFile(outputPathName);
  // Two opens of one file would each write from offset 0, the error stream over the output.
  // One open shared by both streams keeps one file position, so their writes follow each other.
  // One path is one file without a second open (the usual manifest names one log for both, and
  // each open and identity query is a round trip the game waits for); other spellings and links
  // are told apart by identity.
  if (onePath) {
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
