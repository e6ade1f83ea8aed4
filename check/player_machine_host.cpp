// The player's machine modelled on Linux: GetFullPathNameW by its documented rules, the usual
// system folders, no PATH and no inherited environment (both are the player's own), and names
// matched without regard to case, as Windows matches them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "check/case_fold.h"
#include "check/full_path.h"
#include "check/player_machine.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"

namespace tollvane {
namespace {

constexpr std::int32_t kErrorInvalidName = 123;

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as an
// existing entry.
bool existsLocally(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case as Windows does; nothing when none
// does. A local name that is not UTF-8 has no Windows spelling and matches only itself.
std::optional<std::string> entryIgnoringCase(const std::string& folder, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return std::nullopt;
  // If several entries differ only in case, the first one readdir returns is taken. The name is
  // copied before returning, since the entry belongs to the directory stream that is closed on the
  // way out.
  while (dirent* entry = ::readdir(directory.get())) {
    std::string_view local = entry->d_name;
    if (isValidUtf8(local) && equalIgnoringCase(local, name)) return std::string(local);
  }
  return std::nullopt;
}

}  // namespace

Result<std::u16string> machineFullPathName(const char16_t* path) {
  std::optional<std::u16string> full = rules::modelFullPathName(path);
  // A path that the model cannot resolve is reported as a system error, so callers handle it like
  // a failed call on Windows.
  if (!full) return std::unexpected(SystemError::fromOsCode(kErrorInvalidName));
  return std::move(*full);
}

bool machineIsOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator) {
  // The count includes the terminator, so it must be at least 1; the view leaves the terminator
  // out.
  std::u16string_view units(text, unitsWithTerminator - 1);
  std::optional<std::u16string> full = rules::modelFullPathName(units);
  // The path passes only if resolving it changes nothing, unit for unit: C:\Games\X does,
  // C:\Games\..\X does not.
  return full && *full == units;
}

Result<std::u16string> machineSystemDirectory() { return std::u16string(u"C:\\Windows\\System32"); }
Result<std::u16string> machineWindowsDirectory() { return std::u16string(u"C:\\Windows"); }
std::optional<std::string> machineSearchPath() { return std::nullopt; }
std::vector<EnvironmentEntry> machineEnvironment() { return {}; }

rules::NameOrder machineCompareNames(std::u16string_view left, std::u16string_view right) {
  return compareNamesIgnoringCase(left, right);
}

// Makes programPathSystemOf list a probe outside the root in uncheckedProbes instead of calling
// machineOutsidePathExists.
bool machineChecksOutsidePaths() { return false; }

// No process of the player's machine runs here.
std::optional<bool> machineFileIsWritten(std::string_view) { return std::nullopt; }

// The player's system folders and PATH are not on this machine.
bool machineSearchesLibraries() { return false; }
check::FoundLibrary machineFindLibrary(const LibrarySearch&, std::string_view) { return {}; }

KnownFolderLookup machineKnownFolders(const PlayerProfile& profile) {
  // The profile is captured by value, so the lookup stays usable after the caller's profile is
  // gone.
  return [profile](KnownFolder folder) -> Result<WinPath> { return modelledKnownFolder(profile, folder); };
}
bool machineOutsidePathExists(const char16_t*) { return false; }

std::optional<std::string> localFullPath(std::string_view localFolder) {
  // With a null buffer realpath allocates the result itself, hence std::free as the deleter. It
  // also resolves links and fails for a folder that does not exist.
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(std::string(localFolder).c_str(), nullptr), std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<std::string> defaultInstallRoot(std::string_view localFolder) {
  std::optional<std::string> full = localFullPath(localFolder);
  if (!full) return std::nullopt;
  std::string_view path(*full);
  // /home/me/Foo gives C:\Games\Foo. The root folder / leaves an empty name and so has no default.
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.empty()) return std::nullopt;
  return "C:\\Games\\" + std::string(name);
}

// Walks down one name at a time, preferring the exact spelling and scanning the folder only if
// that is absent. With bin on disk, the names BIN and game.exe give <folder>/bin/game.exe and set
// caseDiffers.
LocalPlace findLocal(std::string_view localFolder, const std::vector<std::u16string>& relative) {
  LocalPlace place;
  place.localPath = std::string(localFolder);
  // Turns false at the first name that matches nothing. The remaining names are then appended as
  // asked without touching the disk, so the result is still a full path, one that does not exist.
  bool found = true;
  for (const std::u16string& segment : relative) {
    std::string name = fromWide(segment);
    std::string exact = place.localPath + "/" + name;
    if (found && !existsLocally(exact)) {
      if (std::optional<std::string> other = entryIgnoringCase(place.localPath, name)) {
        place.localPath += "/" + *other;
        place.caseDiffers = true;
        // The entry's real name is already appended; going on would overwrite it with the spelling
        // that does not exist.
        continue;
      }
      found = false;
    }
    place.localPath = std::move(exact);
  }
  return place;
}

std::vector<std::string> localFolderEntries(std::string_view localPath) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(std::string(localPath).c_str()), ::closedir);
  if (!directory) return names;
  while (dirent* entry = ::readdir(directory.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

bool isLocalRegularFile(std::string_view localPath) {
  struct stat status {};
  // Unlike lstat above, stat follows links, so a link to a regular file counts as one.
  return ::stat(std::string(localPath).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

Result<std::string> readLocalBytes(std::string_view localPath, std::uint64_t offset, std::size_t count) {
  // Without blocking, so that a pipe is refused at once instead of waiting for a writer.
  int file = ::open(std::string(localPath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return std::unexpected(SystemError::fromOsCode(win32::kErrorFileNotFound));
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(file);
    return std::unexpected(SystemError::fromOsCode(win32::kErrorAccessDenied));
  }
  std::string bytes(count, '\0');
  ssize_t read = ::pread(file, bytes.data(), count, static_cast<off_t>(offset));
  ::close(file);
  if (read < 0) return std::unexpected(SystemError::fromOsCode(win32::kErrorAccessDenied));
  bytes.resize(static_cast<std::size_t>(read));
  return bytes;
}

}  // namespace tollvane
