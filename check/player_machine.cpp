/*
 * Answers questions about Windows paths on the player's machine from a local folder that stands
 * for the install root. makePlayerMachine keeps the root in two forms, one to show and one to
 * compare with. placeOf makes a path full, tests it against the root by segments and has findLocal
 * look those up in the local folder; localPathOf and metadataOf build on it. programPathSystemOf
 * offers the same answers as callbacks and notes in the machine the probes it could not check.
 */
#include "check/player_machine.h"

#include "check/case_fold.h"
#include "platform/wide.h"

namespace tollvane {
namespace {

// The text that GetFullPathNameW would see behind an extended prefix that names a drive or share.
std::u16string withoutExtendedPrefix(std::u16string units) {
  // Seven units are the prefix plus a drive root, so the indexes 5 and 6 are valid. \\?\C:\X
  // becomes C:\X, and \\?\UNC\server\share becomes \\server\share; other forms stay as they are.
  if (units.size() >= 7 && units.starts_with(u"\\\\?\\") && units[5] == u':' && units[6] == u'\\') {
    return units.substr(4);
  }
  if (units.starts_with(u"\\\\?\\UNC\\")) return u"\\\\" + units.substr(8);
  return units;
}

// Nothing when the text cannot be converted to UTF-16 or the system gives no full path; callers
// treat both alike.
std::optional<std::u16string> fullPathOf(std::string_view windowsPath) {
  Result<WideString> wide = toWide(windowsPath);
  if (!wide) return std::nullopt;
  std::u16string units = withoutExtendedPrefix(std::u16string(wide->units()));
  Result<std::u16string> full = machineFullPathName(units.c_str());
  if (!full) return std::nullopt;
  return std::move(*full);
}

bool isExtendedPath(std::string_view path) { return path.starts_with("\\\\?\\") || path.starts_with("\\??\\"); }

// The root as the launcher's folder: a drive root keeps its separator (C:\), others have none.
std::string displayRoot(std::u16string_view full) {
  std::string root = fromWide(full);
  // C: alone would mean the current folder of that drive, not its root.
  if (root.size() == 2 && root[1] == ':') root += '\\';
  return root;
}

}  // namespace

// Gives nothing for a root that is not absolute, since its meaning would depend on the current
// folder.
std::optional<PlayerMachine> makePlayerMachine(std::string_view localFolder, std::string_view installRoot) {
  if (!isAbsolute(installRoot)) return std::nullopt;
  std::optional<std::u16string> full = fullPathOf(installRoot);
  if (!full) return std::nullopt;
  while (!full->empty() && full->back() == u'\\') full->pop_back();
  PlayerMachine machine;
  // The launcher's own folder comes from the system, full and with single separators; a root
  // typed as C:/Games//X/ stands for C:\Games\X. An extended path is taken as it is, as Windows
  // takes it.
  machine.installRoot = WinPath(isExtendedPath(installRoot) ? std::string(installRoot) : displayRoot(*full));
  // Moved only now, because displayRoot above still reads it.
  machine.fullRoot = std::move(*full);
  machine.localFolder = std::string(localFolder);
  return machine;
}

// With the root C:\Games\X, the path C:\games\x\bin\a.exe gives "bin" and "a.exe". The root itself
// gives an empty list, which is not the same as nothing: nothing means outside. Both paths must
// already be full, as no "." or ".." is resolved here.
std::optional<std::vector<std::u16string>> segmentsUnderRoot(const PlayerMachine& machine, std::u16string_view full) {
  const std::u16string_view root = machine.fullRoot;
  if (full.size() < root.size() || !equalIgnoringCase(full.substr(0, root.size()), root)) return std::nullopt;
  std::u16string_view rest = full.substr(root.size());
  if (!rest.empty() && rest.front() != u'\\') return std::nullopt;  // C:\Games\X2 is not under C:\Games\X
  std::vector<std::u16string> segments;
  // At the top of each round rest starts with a separator, which is dropped first. Doubled or
  // trailing separators leave empty segments, and those are skipped.
  while (!rest.empty()) {
    rest.remove_prefix(1);
    std::size_t end = rest.find(u'\\');
    std::u16string_view segment = rest.substr(0, end);
    if (!segment.empty()) segments.emplace_back(segment);
    rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end);
  }
  return segments;
}

// Judges the path by its text alone and does not look for the file in the local folder.
std::optional<std::string> fullPathUnderRoot(const PlayerMachine& machine, std::string_view windowsPath) {
  std::optional<std::u16string> full = fullPathOf(windowsPath);
  if (!full || !segmentsUnderRoot(machine, *full)) return std::nullopt;
  return fromWide(*full);
}

// Three outcomes: an untouched place when the path cannot be made full, one with just fullPath
// when it lies outside the root, and otherwise what findLocal found.
LocalPlace placeOf(const PlayerMachine& machine, std::string_view windowsPath) {
  LocalPlace place;
  std::optional<std::u16string> full = fullPathOf(windowsPath);
  if (!full) return place;
  place.fullPath = fromWide(*full);
  std::optional<std::vector<std::u16string>> segments = segmentsUnderRoot(machine, *full);
  if (!segments) return place;
  LocalPlace found = findLocal(machine.localFolder, *segments);
  // findLocal returns a new place, so the flag and the full path are set on it afterwards.
  // localPathOf relies on the flag.
  found.underInstallRoot = true;
  found.fullPath = std::move(place.fullPath);
  return found;
}

std::optional<std::string> localPathOf(const PlayerMachine& machine, std::string_view windowsPath) {
  LocalPlace place = placeOf(machine, windowsPath);
  // For a path under the root this answer is final, even on a machine that can check paths
  // elsewhere.
  if (place.underInstallRoot) return std::move(place.localPath);
  // The Windows tool runs on the player's machine: a path elsewhere is this machine's own.
  if (machineChecksOutsidePaths()) return std::string(windowsPath);
  return std::nullopt;
}

// The outer optional is empty when there is no local path to ask about; the inner Result carries
// the outcome of asking, including its error.
std::optional<Result<FileMetadata>> metadataOf(const PlayerMachine& machine, std::string_view windowsPath) {
  std::optional<std::string> local = localPathOf(machine, windowsPath);
  if (!local) return std::nullopt;
  return fileMetadata(*local);
}

// A profile with root C:\Users and player Player gives C:\Users\Player\Saved Games for SavedGames.
// The folders are modelled by their usual names, not asked of the system.
WinPath modelledKnownFolder(const PlayerProfile& profile, KnownFolder folder) {
  WinPath path(profile.root);
  appendPath(path, profile.player);
  switch (folder) {
    case KnownFolder::LocalAppData: appendPath(path, "AppData\\Local"); break;
    case KnownFolder::RoamingAppData: appendPath(path, "AppData\\Roaming"); break;
    case KnownFolder::SavedGames: appendPath(path, "Saved Games"); break;
    case KnownFolder::Documents: appendPath(path, "Documents"); break;
  }
  return path;
}

// The result keeps a bare pointer to the machine, which must outlive it and stay in place. The
// reference is not const because exists adds to uncheckedProbes.
ProgramPathSystem programPathSystemOf(PlayerMachine& machine) {
  ProgramPathSystem system;
  system.context = &machine;
  system.fullPathName = [](void*, const char16_t* path) { return machineFullPathName(path); };
  system.exists = [](void* context, const char16_t* userPath) {
    auto& owner = *static_cast<PlayerMachine*>(context);
    std::string path = fromWide(userPath);
    // An error in reading the metadata counts as "does not exist".
    if (std::optional<Result<FileMetadata>> metadata = metadataOf(owner, path)) return metadata->has_value();
    if (machineChecksOutsidePaths()) return machineOutsidePathExists(userPath);
    // The caller is told false, so this list is the only sign that the path was not checked rather
    // than found missing.
    owner.uncheckedProbes.push_back(std::move(path));
    return false;
  };
  system.launcherFolder = [](void* context) -> std::optional<std::string> {
    return static_cast<PlayerMachine*>(context)->installRoot.text();
  };
  system.systemDirectory = [](void*) { return machineSystemDirectory(); };
  system.windowsDirectory = [](void*) { return machineWindowsDirectory(); };
  system.searchPath = [](void*) { return machineSearchPath(); };
  return system;
}

}  // namespace tollvane
