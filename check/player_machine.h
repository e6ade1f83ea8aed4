// The player's machine as tollvane-check sees it: the install root that stands for the local game
// folder, and the system calls the launcher would make there. On Windows they are the running
// system's own; on Linux a documented model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/libraries.h"
#include "launcher/known_folders.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "process/environment.h"
#include "process/program_path.h"

namespace tollvane {

// Where a Windows path of the player's machine is in the local game folder.
struct LocalPlace {
  bool underInstallRoot = false;  // false: outside the install root, not checked
  std::string localPath;          // under the install root: the local path, as found
  bool caseDiffers = false;       // a name matched only when case was ignored
  std::string fullPath;           // the Windows full path that was mapped
};

struct PlayerMachine {
  WinPath installRoot;       // as the launcher would hold its own folder: the full path, single
                             // backslashes, no trailing one (an extended path stays as given)
  std::u16string fullRoot;   // its full path, without a trailing separator
  std::string localFolder;   // GAME_FOLDER as given locally
  // Probes the launcher would make that tollvane-check cannot answer (paths outside the install
  // root where no Windows answers): each is taken as absent and listed here.
  std::vector<std::string> uncheckedProbes;
};

// The machine's own calls: GetFullPathNameW, the full-path test of the working directory,
// GetSystemDirectoryW, GetWindowsDirectoryW, the PATH a bare name is searched in, the environment
// a game inherits, and the environment-name order.
Result<std::u16string> machineFullPathName(const char16_t* path);
bool machineIsOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator);
Result<std::u16string> machineSystemDirectory();
Result<std::u16string> machineWindowsDirectory();
std::optional<std::string> machineSearchPath();
std::vector<EnvironmentEntry> machineEnvironment();
rules::NameOrder machineCompareNames(std::u16string_view left, std::u16string_view right);
// Whether the machine gives real answers for paths outside the install root (Windows) or none.
bool machineChecksOutsidePaths();
// GetFileAttributesW of a Windows path outside the install root; only where the machine checks.
bool machineOutsidePathExists(const char16_t* userPath);

// The system's DLL search for the game's program, as the loader makes it when the program starts
// (the standard order, with safe DLL search): the program's folder, the system folder (SysWOW64
// for a 32-bit program; the KnownDLLs all lie there), the 16-bit system folder, the Windows
// folder, the working directory, then each folder of the game's PATH; a name of an API set
// (api-ms-win-…, ext-ms-…) as the system's schema resolves it; the Visual C++ 2005 and 2008
// runtimes also from the side-by-side store, where their redistributables put them.
struct LibrarySearch {
  std::string programFolder;                    // the local folder of the game's program
  std::optional<std::string> workingDirectory;  // the local path of the game's working directory
  std::optional<std::string> searchPath;        // the PATH the game gets
  bool is64 = true;                             // a 64-bit program
};
// Whether another process writes the file at a local path now, as a running game writes its log,
// by the launcher's own test (launcher/output_files.h); nothing where that cannot be told (Linux,
// a device path, an error of another kind).
std::optional<bool> machineFileIsWritten(std::string_view localPath);

// Whether this machine is the player's, so that the search can be made (Windows), or not (Linux).
bool machineSearchesLibraries();
check::FoundLibrary machineFindLibrary(const LibrarySearch& search, std::string_view name);

// The player the Linux tool models for values that start at one of the player's own folders
// ({LocalAppData} and the others): a profile folder <root>\<player> with Windows' usual layout.
struct PlayerProfile {
  std::string root = "C:\\Users";
  std::string player = "player";
};

// Where the player's folders are: on Windows the system's, for the user who runs the tool; on
// Linux the folders of the modelled profile.
KnownFolderLookup machineKnownFolders(const PlayerProfile& profile);

// The install root a folder stands for when none is given: on Windows the folder's own full
// path, on Linux C:\Games\ followed by the folder's name.
std::optional<std::string> defaultInstallRoot(std::string_view localFolder);

// The local file or folder for the path below the install root, `relative` being the segments
// under it. On Linux names match without regard to case, as Windows would match them.
LocalPlace findLocal(std::string_view localFolder, const std::vector<std::u16string>& relative);

// The absolute local path of a local folder; nothing when it cannot be made.
std::optional<std::string> localFullPath(std::string_view localFolder);

// The names in a local folder (not `.` and `..`); none when it cannot be listed.
std::vector<std::string> localFolderEntries(std::string_view localPath);

// Whether a local path names a regular file: not a folder, pipe or device.
bool isLocalRegularFile(std::string_view localPath);

// Up to `count` bytes of a local file from `offset`; fewer at its end, an error when it cannot be
// read or is no regular file (a pipe or device is never waited on).
Result<std::string> readLocalBytes(std::string_view localPath, std::uint64_t offset, std::size_t count);

// Portable part.

// A machine for the folder and install root (a Windows path that must be absolute).
std::optional<PlayerMachine> makePlayerMachine(std::string_view localFolder, std::string_view installRoot);

// Where a Windows path lies: under the install root (compared as Windows would, after the full
// path and ignoring case), mapped to the local folder; or outside.
LocalPlace placeOf(const PlayerMachine& machine, std::string_view windowsPath);

// The full path of a Windows path that lies under the install root; nothing for one outside it.
std::optional<std::string> fullPathUnderRoot(const PlayerMachine& machine, std::string_view windowsPath);

// The segments of a full path under the install root; nothing when it lies outside.
std::optional<std::vector<std::u16string>> segmentsUnderRoot(const PlayerMachine& machine, std::u16string_view full);

// Where the tool finds a Windows path of the player's machine: under the install root in the
// local folder; elsewhere, on Windows, the path itself (this machine is the player's); nothing on
// Linux, which cannot check it.
std::optional<std::string> localPathOf(const PlayerMachine& machine, std::string_view windowsPath);

// Metadata of a Windows path where localPathOf finds it; nothing where it cannot be checked.
std::optional<Result<FileMetadata>> metadataOf(const PlayerMachine& machine, std::string_view windowsPath);

// A folder of the modelled profile: <root>\<player>\AppData\Local, ...\AppData\Roaming,
// ...\Saved Games, ...\Documents.
WinPath modelledKnownFolder(const PlayerProfile& profile, KnownFolder folder);

// The program path system of the player's machine, for the launcher's program path rules.
ProgramPathSystem programPathSystemOf(PlayerMachine& machine);

}  // namespace tollvane
