#include "launcher/known_folders.h"

#include "launcher/resolve.h"
#include "platform/ascii.h"

namespace tollvane {
namespace {

// Whether `path` still begins with the folder that `base` began with, so that what follows it lies
// below that folder. A piece with a root or a prefix replaces part of the path, and then it does
// not.
std::optional<std::size_t> stillBelow(std::string_view path, std::string_view base, std::size_t folderLength) {
  std::string_view folder = base.substr(0, folderLength);
  if (folder.empty() || !path.starts_with(folder)) return std::nullopt;
  // A shared beginning is not enough: "C:\Users\Anna" starts with "C:\Users\An" but is not below
  // it. The match must end at a separator or at the end of the path.
  if (path.size() > folder.size() && !isSeparator(folder.back()) && !isSeparator(path[folder.size()]))
    return std::nullopt;
  return folderLength;
}

}  // namespace

std::string_view knownFolderPiece(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::LocalAppData: return "{LocalAppData}";
    case KnownFolder::RoamingAppData: return "{RoamingAppData}";
    case KnownFolder::SavedGames: return "{SavedGames}";
    case KnownFolder::Documents: return "{Documents}";
  }
  return {};
}

std::string_view firstPathPiece(std::string_view value) {
  return value.substr(0, value.find_first_of("/\\"));
}

std::optional<KnownFolder> knownFolderNamed(std::string_view piece) {
  for (KnownFolder folder : kKnownFolders) {
    if (equalIgnoringAsciiCase(piece, knownFolderPiece(folder))) return folder;
  }
  return std::nullopt;
}

std::optional<KnownFolderStart> knownFolderStart(std::string_view value) {
  std::string_view piece = firstPathPiece(value);
  std::optional<KnownFolder> folder = knownFolderNamed(piece);
  if (!folder) return std::nullopt;
  std::string_view rest = value.substr(piece.size());
  // Only one separator goes: "{LocalAppData}/Game/logs" leaves "Game/logs". `rest` is a view into
  // `value` and is valid only as long as that text.
  if (!rest.empty()) rest.remove_prefix(1);
  return KnownFolderStart{*folder, rest};
}

const Result<WinPath>& KnownFolders::path(KnownFolder folder) {
  std::optional<Result<WinPath>>& slot = found_[static_cast<std::size_t>(folder)];
  // A failed lookup fills the slot too, so it is not tried again and later values naming the
  // folder get the same error. The returned reference points into this object.
  if (!slot) {
    if (lookup_) {
      slot.emplace(lookup_(folder));
    } else {
      slot.emplace(std::unexpected(SystemError::fromKind(SystemErrorKind::NotFound)));
    }
  }
  return *slot;
}

Result<ResolvedPath> resolvePathValue(const WinPath& base, std::optional<std::size_t> baseFolderLength,
                                      std::string_view value, KnownFolders* folders) {
  if (folders != nullptr) {
    if (std::optional<KnownFolderStart> start = knownFolderStart(value)) {
      const Result<WinPath>& folder = folders->path(start->folder);
      // A folder that cannot be had ends the resolution; the value is not resolved against `base`
      // instead.
      if (!folder) return std::unexpected(folder.error());
      WinPath path = resolveManifestPath(*folder, start->rest);
      // Measured before `path` is moved into the result, since the view reads from it.
      std::optional<std::size_t> length = stillBelow(path.view(), folder->view(), folder->size());
      return ResolvedPath{std::move(path), length};
    }
  }
  WinPath path = resolveManifestPath(base, value);
  std::optional<std::size_t> length;
  if (baseFolderLength && !isAbsolute(value)) length = stillBelow(path.view(), base.view(), *baseFolderLength);
  return ResolvedPath{std::move(path), length};
}

std::optional<std::size_t> knownFolderInValue(std::string_view value) {
  if (knownFolderStart(value)) return 0;
  const std::size_t equals = value.find('=');
  if (equals != std::string_view::npos && knownFolderStart(value.substr(equals + 1))) return equals + 1;
  return std::nullopt;
}

Result<std::string> resolveFolderInValue(std::string_view value, KnownFolders* folders) {
  std::optional<std::size_t> at = folders ? knownFolderInValue(value) : std::nullopt;
  if (!at) return std::string(value);
  // The base is never used: the value from `at` on starts at the player's folder.
  Result<ResolvedPath> path = resolvePathValue(WinPath(), std::nullopt, value.substr(*at), folders);
  if (!path) return std::unexpected(path.error());
  std::string resolved(value.substr(0, *at));
  resolved += path->path.text();
  return resolved;
}

namespace {

// Calls name(begin, end) for each name after the folder, in order, until it returns false; false
// when the folder's length does not end a name of the path.
template <class Visit>
bool forEachNameBelow(std::string_view path, std::size_t folderLength, Visit&& name) {
  if (folderLength == 0 || folderLength > path.size()) return false;
  std::optional<PathPrefix> prefix = parsePrefix(path);
  const bool extended = prefix && isExtended(prefix->kind);
  // Under an extended prefix Windows takes '/' as part of a name, so only '\' separates there.
  auto separates = [&](char c) { return c == '\\' || (!extended && c == '/'); };
  std::size_t at = folderLength;
  if (at < path.size() && !separates(path[at - 1]) && !separates(path[at])) return false;
  while (at < path.size()) {
    if (separates(path[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < path.size() && !separates(path[end])) ++end;
    if (!name(at, end)) return true;
    at = end;
  }
  return true;
}

// A name that is not made as written: "." and "..", a ':' (another drive, a file's stream), a '/'
// under an extended prefix, and a trailing dot or blank, which Windows drops when it makes the
// folder (so that "b. " would become "b", and the path that follows it would still not exist).
bool isPlainName(std::string_view name) {
  return name != "." && name != ".." && name.find(':') == std::string_view::npos &&
         name.find('/') == std::string_view::npos && !name.ends_with('.') && !name.ends_with(' ');
}

}  // namespace

std::optional<std::string_view> firstNameNotPlain(std::string_view path, std::size_t folderLength) {
  std::optional<std::string_view> found;
  forEachNameBelow(path, folderLength, [&](std::size_t begin, std::size_t end) {
    std::string_view name = path.substr(begin, end - begin);
    if (isPlainName(name)) return true;
    found = name;
    return false;
  });
  return found;
}

std::vector<std::size_t> foldersToCreate(std::string_view path, std::size_t folderLength, bool lastIsFolder) {
  if (firstNameNotPlain(path, folderLength)) return {};
  std::vector<std::size_t> ends;
  if (!forEachNameBelow(path, folderLength, [&](std::size_t, std::size_t end) {
        ends.push_back(end);
        return true;
      })) {
    return {};
  }
  if (!lastIsFolder && !ends.empty()) ends.pop_back();
  return ends;
}

namespace rules {

SystemError knownFolderError(std::int32_t hresult) {
  // Unsigned bits keep the mask and comparison free of the sign: 0x80070003 becomes code 3, while
  // 0x80004005 is passed on whole.
  const auto bits = static_cast<std::uint32_t>(hresult);
  // FACILITY_WIN32 with the failure bit: HRESULT_FROM_WIN32 of the code in the low word.
  if ((bits & 0xFFFF0000u) == 0x80070000u) return SystemError::fromOsCode(bits & 0xFFFFu);
  return SystemError::fromOsCode(hresult);
}

}  // namespace rules

}  // namespace tollvane
