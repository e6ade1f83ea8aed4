#include "launcher/output_files.h"

#include "launcher/launcher.h"

namespace tollvane {
namespace {

FileHandle openOutputFile(const std::optional<std::string>& value, const WinPath& workingDirectory) {
  if (!value) return FileHandle();
  WinPath path = outputFilePath(*value, workingDirectory);
  Result<FileHandle> file = openFile(path.view(), createForWritingOpen());
  // An output file is a convenience for the game, never a reason not to start it.
  if (!file) return FileHandle();
  return std::move(*file);
}

// Identity, not path text: "log.txt", "./log.txt", "LOG.TXT" and links all reach one file.
bool sameFile(const FileHandle& first, const FileHandle& second) {
  Result<FileIdentity> a = fileIdentity(first);
  Result<FileIdentity> b = fileIdentity(second);
  return a && b && *a == *b;
}

}  // namespace

OutputFiles openOutputFiles(const LaunchPlan& plan, const WinPath& workingDirectory) {
  OutputFiles files;
  files.standardOutput = openOutputFile(plan.standardOutput, workingDirectory);
  files.standardError = openOutputFile(plan.standardError, workingDirectory);
  // Two opens of one file would each write from offset 0, the error stream over the output.
  // One open shared by both streams keeps one file position, so their writes follow each other.
  if (files.standardOutput && files.standardError && sameFile(files.standardOutput, files.standardError)) {
    files.standardError.reset();
    files.errorSharesOutput = true;
  }
  return files;
}

}  // namespace tollvane
