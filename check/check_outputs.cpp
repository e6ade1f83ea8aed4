// stdout and stderr: where each file lands (resolved against the working directory, or starting at
// one of the player's own folders), whether the launcher can open it there, and whether both
// streams share it.
#include "check/checking.h"
#include "check/case_fold.h"
#include "check/text.h"
#include "launcher/known_folders.h"
#include "launcher/launcher.h"
#include "launcher/resolve.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"

namespace tollvane::check {
namespace {

bool isFolder(const std::optional<Result<FileMetadata>>& metadata) {
  return metadata && *metadata && ((*metadata)->attributes & win32::kFileAttributeDirectory);
}

// The system's programs folders, which only an administrator may write to.
bool isUnderProgramFiles(std::string_view fullPath) {
  for (std::string_view folder : {"C:\\Program Files\\", "C:\\Program Files (x86)\\"}) {
    if (fullPath.size() > folder.size() && equalIgnoringCase(fullPath.substr(0, folder.size()), folder)) return true;
  }
  return false;
}

// How many folders below the game folder the working directory lies; nothing when outside it.
std::optional<std::size_t> depthUnderGameFolder(Checking& checking, const WinPath& workingDirectory) {
  std::optional<std::string> full = fullPathUnderRoot(checking.machine, workingDirectory.view());
  if (!full) return std::nullopt;
  std::optional<std::vector<std::u16string>> segments = segmentsUnderRoot(checking.machine, toWide(*full)->units());
  if (!segments) return std::nullopt;
  return segments->size();
}

// The same value written from the working directory back to the game folder, when the working
// directory lies below the game folder and the folder the value names exists there:
// `logs/out.txt` with cwd=bin gives `../logs/out.txt`.
std::optional<std::string> valueFromGameFolder(Checking& checking, std::string_view value,
                                               std::optional<std::size_t> depth) {
  if (isAbsolute(value) || !depth || *depth == 0) return std::nullopt;
  WinPath inGameFolder = resolveManifestPath(checking.machine.installRoot, value);
  std::optional<std::string_view> parent = parentPath(inGameFolder.view());
  if (!parent || !isFolder(metadataOf(checking.machine, *parent))) return std::nullopt;
  std::string upwards;
  for (std::size_t i = 0; i < *depth; ++i) upwards += "../";
  return upwards + std::string(trimLeadingBlanks(value));
}

// A file below one of the player's folders: the launcher creates its missing folders at start. The
// Windows tool sees the folders of the user who runs it and says whether the file's folder is
// there already; the Linux tool shows the modelled profile and checks nothing.
OutputFile playersOutputFile(std::string path, std::size_t folderLength) {
  OutputFile file{.path = std::move(path), .folderExists = std::nullopt, .playersFolder = true};
  file.createdAtStart = !firstNameNotPlain(file.path, folderLength);
  if (!machineChecksOutsidePaths()) return file;
  std::optional<std::string_view> parent = parentPath(file.path);
  Result<WideString> folder = toWide(parent.value_or(""));
  file.folderExists = parent && folder && machineOutsidePathExists(folder->data());
  return file;
}

// A file below the player's folder whose folders the launcher does not make (a `..`, a name that
// Windows changes): lost unless its folder is there. A relative value below a working directory
// that is no plain path either fails with the start, which the working directory's line says.
OutputFile checkPlayersOutputFile(Checking& checking, ManifestKey key, Place place, std::string_view value,
                                  const ResolvedPath& target, const ResolvedPath& workingDirectory) {
  OutputFile file = playersOutputFile(target.path.text(), *target.folderLength);
  if (file.createdAtStart || file.folderExists == true) return file;
  const bool belowWorkingDirectory = !isAbsolute(value) && !knownFolderStart(value) && workingDirectory.folderLength;
  if (belowWorkingDirectory && firstNameNotPlain(workingDirectory.path.view(), *workingDirectory.folderLength)) {
    std::optional<Result<FileMetadata>> folder = metadataOf(checking.machine, workingDirectory.path.view());
    if (!folder || !*folder) return file;
  }
  std::optional<std::string_view> name = firstNameNotPlain(file.path, *target.folderLength);
  reportNothingCreated(checking, place, {key, false, file.path, *name, file.folderExists});
  return file;
}

// The advice for an output file that cannot be written where it is: the player's local folder, in
// the studio's and the game's folders there.
std::string playersFolderAdvice(std::string_view name, std::string_view path) {
  std::string file(fileName(path).value_or("out.txt"));
  return "write it under the player's own folders, as " + quoted(std::string(name) + "={LocalAppData}/<studio>/<game>/logs/" + file) +
         ", which the launcher creates at start for each player";
}

}  // namespace

std::optional<OutputFile> checkOutputFile(Checking& checking, ManifestKey key, const ResolvedPath& workingDirectory) {
  const std::optional<std::string>& value =
      key == ManifestKey::Stdout ? checking.plan.standardOutput : checking.plan.standardError;
  if (!value) return std::nullopt;
  const std::string_view name = manifestKeyName(key);
  const std::optional<std::size_t> lineNumber = checking.lastLine(key);
  const Place place{lineNumber, lineNumber ? std::optional<std::size_t>(name.size() + 2) : std::nullopt};
  OutputFile file;
  Result<ResolvedPath> target = outputFileTarget(*value, workingDirectory, &checking.folders);
  if (!target) {
    file.path = *value;
    checking.add("TV050", place,
                 std::string(name) + " starts at one of the player's folders, which cannot be had here (" +
                     errorText(target.error()) + "), so the stream is discarded",
                 "run the tool as a player with a profile");
    return file;
  }
  if (target->folderLength) return checkPlayersOutputFile(checking, key, place, *value, *target, workingDirectory);
  const WinPath& path = target->path;
  file.path = path.text();
  const std::optional<std::size_t> depth = depthUnderGameFolder(checking, workingDirectory.path);
  checkLeavesGameFolder(checking, place, *value, depth.value_or(0));
  checkLongPath(checking, path.view(), place);
  LocalPlace local = placeOf(checking.machine, path.view());
  if (isUnderProgramFiles(local.fullPath)) {
    checking.add("TV053", place,
                 std::string(name) + " " + quoted(file.path) +
                     " lies under Program Files, where a player without administrator rights cannot create it, so the "
                     "stream is discarded",
                 playersFolderAdvice(name, file.path) + "; or a folder the installer makes writable");
  }
  std::optional<Result<FileMetadata>> itself = metadataOf(checking.machine, path.view());
  if (!itself) {
    checking.add("TV080", place, std::string(name) + " " + quoted(file.path) + " lies outside the install root: not checked", "");
    return file;
  }
  if (isFolder(itself)) {
    file.folderExists = true;
    checking.add("TV052", place,
                 std::string(name) + " names the folder " + quoted(file.path) +
                     ", which cannot be opened as a file, so the stream is discarded",
                 "name a file");
    return file;
  }
  std::optional<std::string_view> parent = parentPath(path.view());
  file.folderExists = parent && isFolder(metadataOf(checking.machine, *parent));
  if (*file.folderExists) {
    checkCase(checking, *parent, place, "the folder of " + std::string(name));
    return file;
  }
  std::string problem = "the folder of " + std::string(name) + " " + quoted(file.path) + " does not exist, so the game's " +
                        (key == ManifestKey::Stdout ? "output" : "errors") + " will be discarded";
  std::string fix = "have the installer create it";
  if (std::optional<std::string> spelled = playersFolderSpelling(*value)) {
    // A folder named after the variable would only hide the fault: the player's folder is meant.
    fix = "write " + quoted(std::string(name) + "=" + *spelled) + ", whose folders the launcher creates at start";
  } else if (checking.plan.cwd && !isAbsolute(*value)) {
    problem += " (" + std::string(name) + " is resolved against the working directory " +
               quoted(workingDirectory.path.text()) + ", not the game folder)";
    if (std::optional<std::string> better = valueFromGameFolder(checking, *value, depth)) {
      fix = "write " + quoted(std::string(name) + "=" + *better) + " for the game folder's own folder, or " + fix;
    }
  }
  checking.add("TV050", place, problem, fix);
  return file;
}

void checkSharedOutputFile(Checking& checking, const LaunchView& view) {
  if (!view.standardOutput || !view.standardError) return;
  // Without its folder (unless the launcher makes it, below the player's folders), or when it is a
  // folder, neither file can be opened: both streams then go to the null device.
  const OutputFile& output = *view.standardOutput;
  const bool noFolder = !output.createdAtStart && output.folderExists != true &&
                        (output.folderExists == false || output.playersFolder);
  if (noFolder || isFolder(metadataOf(checking.machine, view.standardOutput->path))) {
    return;
  }
  LocalPlace out = placeOf(checking.machine, view.standardOutput->path);
  LocalPlace err = placeOf(checking.machine, view.standardError->path);
  if (!out.fullPath.empty() && equalIgnoringCase(out.fullPath, err.fullPath)) {
    const std::optional<std::size_t> line = checking.lastLine(ManifestKey::Stderr);
    checking.add("TV051", {line, line ? std::optional<std::size_t>(8) : std::nullopt},
                 "stdout and stderr name the same file: the game's output and then its errors go into it, in order", "");
  }
}

}  // namespace tollvane::check
