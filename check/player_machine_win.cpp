// On Windows the player's machine is this one: the launcher's own calls, answered by the system.
#include <windows.h>

#include "check/player_machine.h"
#include "platform/handle.h"
#include "platform/wide.h"

namespace tollvane {

Result<std::u16string> machineFullPathName(const char16_t* path) { return fullPathName(path); }

bool machineIsOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator) {
  return isOwnFullPath(text, unitsWithTerminator);
}

Result<std::u16string> machineSystemDirectory() { return systemDirectory(); }
Result<std::u16string> machineWindowsDirectory() { return windowsDirectory(); }

// A PATH that cannot be read, for instance because it is not set, is reported as no value; the
// error itself is not passed on.
std::optional<std::string> machineSearchPath() {
  Result<std::u16string> value = environmentVariable(u"PATH");
  if (!value) return std::nullopt;
  return fromWide(*value);
}

std::vector<EnvironmentEntry> machineEnvironment() { return inheritedEnvironment(); }

rules::NameOrder machineCompareNames(std::u16string_view left, std::u16string_view right) {
  return compareEnvironmentNames(left, right);
}

// Lets programPathSystemOf send probes outside the install root to machineOutsidePathExists, so on
// Windows none ends up in uncheckedProbes.
bool machineChecksOutsidePaths() { return true; }

// The folders of the user who runs the tool, as the launcher would have them for that player.
KnownFolderLookup machineKnownFolders(const PlayerProfile&) { return systemKnownFolder; }

// Attributes of any kind count, so a folder exists as much as a file does. A failed call counts as
// absent, whatever its reason.
bool machineOutsidePathExists(const char16_t* userPath) {
  return GetFileAttributesW(wideChars(userPath)) != INVALID_FILE_ATTRIBUTES;
}

// On Windows a folder's default install root is its own full path, so both questions have the same
// answer.
std::optional<std::string> localFullPath(std::string_view localFolder) { return defaultInstallRoot(localFolder); }

std::optional<std::string> defaultInstallRoot(std::string_view localFolder) {
  Result<WideString> wide = toWide(localFolder);
  if (!wide) return std::nullopt;
  Result<std::u16string> full = fullPathName(wide->data());
  if (!full) return std::nullopt;
  return fromWide(*full);
}

// The file system compares names as Windows does; the local path is the folder joined with them.
LocalPlace findLocal(std::string_view localFolder, const std::vector<std::u16string>& relative) {
  // Only localPath is filled in: caseDiffers stays false here, and placeOf sets underInstallRoot
  // and fullPath itself.
  LocalPlace place;
  WinPath path{localFolder};
  // The names are joined without asking whether they exist; a missing file shows up later, when
  // the path is used.
  for (const std::u16string& segment : relative) appendPath(path, fromWide(segment));
  place.localPath = path.text();
  return place;
}

std::vector<std::string> localFolderEntries(std::string_view localPath) {
  std::vector<std::string> names;
  // The search call takes a pattern, not a folder, so the wildcard is added to list everything in
  // it.
  Result<WideString> pattern = fileApiPath(std::string(localPath) + "\\*");
  if (!pattern) return names;
  WIN32_FIND_DATAW found;
  // FindFirstFileExW already fills `found` with the first entry. That is why the loop below tests
  // at its end: calling FindNextFileW first would lose that entry.
  UniqueFindHandle search(FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (!search) return names;
  do {
    std::string name = fromWide(utf16Units(found.cFileName));
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (FindNextFileW(search.get(), &found));
  return names;
}

bool isLocalRegularFile(std::string_view localPath) {
  Result<FileMetadata> metadata = fileMetadata(localPath);
  // The metadata may only be read once the call is known to have succeeded, so the order of the
  // two tests matters.
  return metadata && isRegularFile(*metadata);
}

Result<std::string> readLocalBytes(std::string_view localPath, std::uint64_t offset, std::size_t count) {
  Result<FileHandle> file = openFile(localPath, readOnlyOpen());
  if (!file) return std::unexpected(std::move(file.error()));
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  // Moves to the offset from the start of the file. Windows allows a position past the end, and
  // the read below then succeeds with 0 bytes.
  if (!SetFilePointerEx(file->get(), position, nullptr, FILE_BEGIN)) return std::unexpected(lastOsError());
  std::string bytes(count, '\0');
  DWORD read = 0;
  if (!ReadFile(file->get(), bytes.data(), static_cast<DWORD>(count), &read, nullptr)) {
    return std::unexpected(lastOsError());
  }
  // The buffer was made for `count` bytes; cutting it to what was read keeps the unused zero bytes
  // out of the result.
  bytes.resize(read);
  return bytes;
}

}  // namespace tollvane
