// On Windows the player's machine is this one: the launcher's own calls, answered by the system.
#include <windows.h>
#include <winternl.h>

#include "check/player_machine.h"
#include "launcher/output_files.h"
#include "platform/handle.h"
#include "platform/wide.h"

namespace tollvane {

// Answers the questions about the player's machine from the running Windows system. Path, system
// folder and environment queries go straight to the platform layer, while the library search and
// the local file helpers are built here on Win32 calls. The search is the one path with several
// stages: machineFindLibrary settles API set names first, then probes folders through isFileAt,
// and turns to the side-by-side store last. No state is kept between calls, so the functions can
// be called in any order.
Result<std::u16string> machineFullPathName(const char16_t* path) { return fullPathName(path); }

bool machineIsOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator) {
  return isOwnFullPath(text, unitsWithTerminator);
}

Result<std::u16string> machineSystemDirectory() { return systemDirectory(); }
Result<std::u16string> machineWindowsDirectory() { return windowsDirectory(); }

// Any failure to read the variable becomes nothing, so the caller cannot tell one cause from
// another.
std::optional<std::string> machineSearchPath() {
  Result<std::u16string> value = environmentVariable(u"PATH");
  if (!value) return std::nullopt;
  return fromWide(*value);
}

std::vector<EnvironmentEntry> machineEnvironment() { return inheritedEnvironment(); }

rules::NameOrder machineCompareNames(std::u16string_view left, std::u16string_view right) {
  return compareEnvironmentNames(left, right);
}

bool machineChecksOutsidePaths() { return true; }

// The folders of the user who runs the tool, as the launcher would have them for that player.
KnownFolderLookup machineKnownFolders(const PlayerProfile&) { return systemKnownFolder; }

std::optional<bool> machineFileIsWritten(std::string_view localPath) {
  // An absent file has no writer, so it counts as false like a present one that nobody writes.
  // Unknown leaves the switch and becomes nothing, which callers must keep apart from false.
  switch (outputFileState(localPath)) {
    case OutputFileState::Written: return true;
    case OutputFileState::Absent:
    case OutputFileState::Present: return false;
    case OutputFileState::Unknown: break;
  }
  return std::nullopt;
}

bool machineSearchesLibraries() { return true; }

namespace {

bool isFileAt(const std::string& folder, std::string_view name) {
  // An empty folder stands for one that could not be had (see folderOf), so a failed lookup finds
  // nothing instead of probing a bare name.
  if (folder.empty()) return false;
  WinPath path{folder};
  appendPath(path, name);
  Result<WideString> wide = fileApiPath(path.view());
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  // A folder that bears the DLL's name is no match, since the loader could not load it.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Drops the error: a failed lookup becomes an empty string, which isFileAt answers with false.
std::string folderOf(Result<std::u16string> folder) { return folder ? fromWide(*folder) : std::string(); }

std::string systemWow64Directory() {
  Result<std::u16string> folder = fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetSystemWow64DirectoryW(wideChars(buffer), size);
  });
  return folderOf(std::move(folder));
}

// ApiSetQueryApiSetPresence (ntdll, Windows 8.1 and later); nothing where the system has no
// schema to ask, as Windows 7, whose API sets are files in the system folder.
std::optional<bool> apiSetPresent(std::string_view name) {
  using Query = LONG(NTAPI*)(const UNICODE_STRING*, BOOLEAN*);
  // Looked up at run time, so the tool still starts where ntdll lacks the export. The cast goes
  // through a plain function pointer type because a direct cast between unlike signatures draws
  // compiler warnings.
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "ApiSetQueryApiSetPresence")));
  if (query == nullptr) return std::nullopt;
  Result<WideString> wide = toWide(name);
  if (!wide) return false;
  std::u16string units(wide->units());
  // UNICODE_STRING counts bytes, not characters: a name of 30 units has the length 60. Its buffer
  // pointer is not const, hence the copy in `units`, which must outlive the query.
  UNICODE_STRING text{static_cast<USHORT>(units.size() * 2), static_cast<USHORT>(units.size() * 2),
                      reinterpret_cast<PWSTR>(units.data())};
  BOOLEAN present = FALSE;
  // A negative NTSTATUS is a failure and is taken as an absent API set.
  if (query(&text, &present) < 0) return false;
  return present != FALSE;
}

// The 2005 and 2008 runtimes live in the side-by-side store, found through the program's manifest:
// a folder WinSxS\<arch>_microsoft.vc80.crt_… or …vc90.crt_… that holds the DLL.
bool inSideBySideStore(const std::string& windows, std::string_view name, bool is64) {
  const std::optional<check::VisualCppRuntime> runtime = check::visualCppRuntimeOf(name);
  if (!runtime || (runtime->release != "2005" && runtime->release != "2008")) return false;
  // For a 64-bit program, a 2008 runtime and C:\Windows this gives
  // C:\Windows\WinSxS\amd64_microsoft.vc90.*, where the wildcard covers the rest of the folder's
  // name.
  const std::string pattern = windows + "\\WinSxS\\" + (is64 ? "amd64" : "x86") + "_microsoft.vc" +
                              (runtime->release == "2005" ? "80" : "90") + ".*";
  Result<WideString> wide = fileApiPath(pattern);
  if (!wide) return false;
  WIN32_FIND_DATAW found;
  UniqueFindHandle search(FindFirstFileExW(wide->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (!search) return false;
  // FindFirstFileExW has already filled `found` with the first match, so the body runs before the
  // next one is fetched. Several folders can match, and the loop goes on until one holds the DLL.
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        isFileAt(windows + "\\WinSxS\\" + fromWide(utf16Units(found.cFileName)), name)) {
      return true;
    }
  } while (FindNextFileW(search.get(), &found));
  return false;
}

}  // namespace

// The first hit decides the answer, so the order of the probes must stay the loader's: the same
// DLL may lie in several of these folders. Only a hit in the program's folder carries a path.
check::FoundLibrary machineFindLibrary(const LibrarySearch& search, std::string_view name) {
  using check::LibraryPlace;
  const std::string system = search.is64 ? folderOf(systemDirectory()) : systemWow64Directory();
  const std::string windows = folderOf(windowsDirectory());
  // API set names are resolved before any folder is probed, because the schema and not a file
  // decides them; a copy beside the program does not count. Without a schema to ask, the system
  // folder's files decide.
  if (check::isApiSetName(name)) {
    if (std::optional<bool> present = apiSetPresent(name)) return {*present ? LibraryPlace::System : LibraryPlace::Missing, {}};
    return {isFileAt(system, name) ? LibraryPlace::System : LibraryPlace::Missing, {}};
  }
  if (isFileAt(search.programFolder, name)) {
    WinPath path{search.programFolder};
    appendPath(path, name);
    return {LibraryPlace::ProgramFolder, path.text()};
  }
  // The test for an empty `windows` keeps a failed lookup from turning into "\System", a folder at
  // the root of the current drive.
  for (const std::string& folder : {system, windows.empty() ? std::string() : windows + "\\System", windows}) {
    if (isFileAt(folder, name)) return {LibraryPlace::System, {}};
  }
  // Hits in the working directory or on the PATH are reported as Elsewhere, to keep them apart
  // from the system's own libraries.
  if (search.workingDirectory && isFileAt(*search.workingDirectory, name)) return {LibraryPlace::Elsewhere, {}};
  if (search.searchPath) {
    for (const std::string& folder : rules::splitSearchPath(*search.searchPath)) {
      if (isFileAt(folder, name)) return {LibraryPlace::Elsewhere, {}};
    }
  }
  if (!windows.empty() && inSideBySideStore(windows, name, search.is64)) return {LibraryPlace::System, {}};
  return {};
}

// A folder counts as existing too. Any failure reads as absent, even one where access was denied.
bool machineOutsidePathExists(const char16_t* userPath) {
  return GetFileAttributesW(wideChars(userPath)) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> localFullPath(std::string_view localFolder) { return defaultInstallRoot(localFolder); }

std::optional<std::string> defaultInstallRoot(std::string_view localFolder) {
  Result<WideString> wide = toWide(localFolder);
  if (!wide) return std::nullopt;
  // The full path is worked out from the text and the current directory alone, so the folder need
  // not exist.
  Result<std::u16string> full = fullPathName(wide->data());
  if (!full) return std::nullopt;
  return fromWide(*full);
}

// The file system compares names as Windows does; the local path is the folder joined with them.
LocalPlace findLocal(std::string_view localFolder, const std::vector<std::u16string>& relative) {
  // Only localPath is filled: caseDiffers stays false here, and the file is not probed, so the
  // path may name nothing. With no segments it is the folder itself.
  LocalPlace place;
  WinPath path{localFolder};
  for (const std::u16string& segment : relative) appendPath(path, fromWide(segment));
  place.localPath = path.text();
  return place;
}

std::vector<std::string> localFolderEntries(std::string_view localPath) {
  std::vector<std::string> names;
  Result<WideString> pattern = fileApiPath(std::string(localPath) + "\\*");
  if (!pattern) return names;
  WIN32_FIND_DATAW found;
  UniqueFindHandle search(FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  // A folder that is missing or cannot be listed gives the same empty list as one without entries.
  if (!search) return names;
  do {
    std::string name = fromWide(utf16Units(found.cFileName));
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (FindNextFileW(search.get(), &found));
  return names;
}

bool isLocalRegularFile(std::string_view localPath) {
  Result<FileMetadata> metadata = fileMetadata(localPath);
  return metadata && isRegularFile(*metadata);
}

Result<std::string> readLocalBytes(std::string_view localPath, std::uint64_t offset, std::size_t count) {
  Result<FileHandle> file = openFile(localPath, readOnlyOpen());
  if (!file) return std::unexpected(std::move(file.error()));
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  // Moving past the end is no error on Windows; the read then gets zero bytes, so such an offset
  // yields an empty string.
  if (!SetFilePointerEx(file->get(), position, nullptr, FILE_BEGIN)) return std::unexpected(lastOsError());
  std::string bytes(count, '\0');
  DWORD read = 0;
  if (!ReadFile(file->get(), bytes.data(), static_cast<DWORD>(count), &read, nullptr)) {
    return std::unexpected(lastOsError());
  }
  // Near the end fewer bytes arrive than asked for: with 40 left and a count of 100, the text is
  // cut to 40, so no padding zeros reach the caller.
  bytes.resize(read);
  return bytes;
}

}  // namespace tollvane
