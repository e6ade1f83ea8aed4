#include "launcher/output_files.h"

#include "launcher/launcher.h"

namespace tollvane {
namespace {

std::optional<WinPath> outputPath(const std::optional<std::string>& value, const WinPath& workingDirectory) {
  if (!value) return std::nullopt;
  return outputFilePath(*value, workingDirectory);
}

FileHandle openOutputFile(const std::optional<WinPath>& path) {
  if (!path) return FileHandle();
  Result<FileHandle> file = openFile(path->view(), createForWritingOpen());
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

}  // namespace

OutputFiles openOutputFiles(const LaunchPlan& plan, const WinPath& workingDirectory, FileIdQuery idQuery) {
  const std::optional<WinPath> outputPathName = outputPath(plan.standardOutput, workingDirectory);
  const std::optional<WinPath> errorPathName = outputPath(plan.standardError, workingDirectory);
  OutputFiles files;
  files.standardOutput = openOutputFile(outputPathName);
  // Two opens of one file would each write from offset 0, the error stream over the output.
  // One open shared by both streams keeps one file position, so their writes follow each other.
  // One path is one file without a second open (the usual manifest names one log for both, and
  // each open and identity query is a round trip the game waits for); other spellings and links
  // are told apart by identity.
  if (outputPathName && outputPathName == errorPathName) {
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

}  // namespace tollvane
