// The player's own folders. A path value whose first piece is {LocalAppData}, {RoamingAppData},
// {SavedGames} or {Documents} starts at that folder of the player who starts the launcher, so
// that a game installed where players cannot write (Program Files) still has its logs and saves
// where each player can. Only there does the launcher create missing folders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/paths.h"

namespace tollvane {

enum class KnownFolder : std::uint8_t { LocalAppData, RoamingAppData, SavedGames, Documents };

inline constexpr std::array<KnownFolder, 4> kKnownFolders{KnownFolder::LocalAppData, KnownFolder::RoamingAppData,
                                                          KnownFolder::SavedGames, KnownFolder::Documents};

// The piece as a manifest writes it: "{LocalAppData}", "{RoamingAppData}", "{SavedGames}",
// "{Documents}".
std::string_view knownFolderPiece(KnownFolder folder);

// The first piece of a path value: the text before its first '/' or '\', or the whole value.
std::string_view firstPathPiece(std::string_view value);

// The known folder a piece names, letter case ignored; none for any other piece.
std::optional<KnownFolder> knownFolderNamed(std::string_view piece);

// A value that starts at a known folder: the folder, and the rest of the value after the first
// piece and the one separator that ends it.
struct KnownFolderStart {
  KnownFolder folder;
  std::string_view rest;
};
std::optional<KnownFolderStart> knownFolderStart(std::string_view value);

// Where the folders come from: the system's known-folder call in the launcher, a profile of the
// tool's own in tollvane-check, a stand-in in the tests.
using KnownFolderLookup = std::function<Result<WinPath>(KnownFolder)>;

// The player's folders for one run: each is looked up at most once, and only when a value names
// it, so a manifest without one never pays for the lookup (nor loads what it needs).
class KnownFolders {
 public:
  explicit KnownFolders(KnownFolderLookup lookup) : lookup_(std::move(lookup)) {}

  const Result<WinPath>& path(KnownFolder folder);

 private:
  KnownFolderLookup lookup_;
  std::array<std::optional<Result<WinPath>>, kKnownFolders.size()> found_;
};

// A resolved path value. When it lies below one of the player's folders (it started at one, or
// it is relative to a working directory that did), `folderLength` says how many of its leading
// bytes are that folder: the folders after them are the ones the launcher may create.
struct ResolvedPath {
  WinPath path;
  std::optional<std::size_t> folderLength;

  friend bool operator==(const ResolvedPath&, const ResolvedPath&) = default;
};

// A path value resolved against `base`, except that a value starting at a known folder starts at
// that folder, its rest appended piece by piece as any relative value is. Without `folders`
// every value is resolved against `base`. `baseFolderLength` is the base's own `folderLength`,
// which a relative value keeps while it stays below that folder. The error is the lookup's, for a
// folder that cannot be had.
Result<ResolvedPath> resolvePathValue(const WinPath& base, std::optional<std::size_t> baseFolderLength,
                                      std::string_view value, KnownFolders* folders);

// Where a value that is no path (an `env` value, a `verbatim` argument) starts a path at one of
// the player's folders: at its very start, or right after its first '=' (`-savedir={SavedGames}/x`,
// `GAME_OPTS=-log={LocalAppData}/x`), the folder's name being a whole first piece there as in a
// path value. The offset of the name, or nothing.
std::optional<std::size_t> knownFolderInValue(std::string_view value);

// Such a value with its path resolved: the text before the folder's name as written, then the
// folder with the rest of the value appended piece by piece as in a path value (so its separators
// become Windows'). A value without such a start, or without `folders`, is kept as written. The
// error is the lookup's, for a folder that cannot be had.
Result<std::string> resolveFolderInValue(std::string_view value, KnownFolders* folders);

// The folders to create before `path` is used, outermost first, each as the length of the path's
// text that names it: every folder after the first `folderLength` bytes, and the last piece too
// when `lastIsFolder` (a working directory) but not when it is a file (an output file). None at
// all when the path does not continue below the folder in plain names (firstNameNotPlain).
std::vector<std::size_t> foldersToCreate(std::string_view path, std::size_t folderLength, bool lastIsFolder);

// The first name after the folder that is no plain name, for which the launcher creates nothing:
// a "." or ".." piece, or a name with a ':' (another drive, a file's stream), could reach outside
// the folder; a name ending in a dot or blank is made without them, so the folder made is not the
// one named. Nothing when every name is plain. A length that does not end a name of the path
// gives nothing too: foldersToCreate then makes nothing either.
std::optional<std::string_view> firstNameNotPlain(std::string_view path, std::size_t folderLength);

namespace rules {

// The error of a failed known-folder call (an HRESULT): a Windows error wrapped as an HRESULT is
// that error, so that its text reads as the system's; any other HRESULT is kept as it is.
SystemError knownFolderError(std::int32_t hresult);

}  // namespace rules

#ifdef _WIN32

// The player's folder from the system (SHGetKnownFolderPath), shell32 loaded on the first call.
Result<WinPath> systemKnownFolder(KnownFolder folder);

// Creates the folders that foldersToCreate names; one that exists already is no error.
Result<void> createFoldersBelow(std::string_view path, const std::vector<std::size_t>& folderEnds);

#endif

}  // namespace tollvane
