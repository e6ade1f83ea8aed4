// Values that become paths: blanks, ways out of their folder, pieces Windows alters or reserves,
// switches and empty values given as arg, arg files that are not there, letter case and length,
// and the player's own folders written in ways the launcher does not read as one.
#include <algorithm>

#include "check/case_fold.h"
#include "check/checking.h"
#include "check/text.h"
#include "launcher/known_folders.h"
#include "launcher/resolve.h"
#include "platform/wide.h"

namespace tollvane::check {
namespace {

std::size_t utf16Length(std::string_view text) {
  std::u16string units;
  appendWideUnits(units, text);
  return units.size();
}

// The pieces of a value as Windows will see them, split at both separators, after any prefix.
std::vector<std::string_view> piecesOf(std::string_view value) {
  if (std::optional<PathPrefix> prefix = parsePrefix(value)) value.remove_prefix(prefix->length);
  std::vector<std::string_view> pieces;
  while (!value.empty()) {
    std::size_t end = value.find_first_of("\\/");
    std::string_view piece = value.substr(0, end);
    if (!piece.empty()) pieces.push_back(piece);
    value.remove_prefix(end == std::string_view::npos ? value.size() : end + 1);
  }
  return pieces;
}


// How a relative value leaves the game folder, or nothing when it stays inside; `depth` is how
// far below the game folder the value's base lies.
std::optional<std::string> wayOut(std::string_view value, std::size_t baseDepth = 0) {
  if (isAbsolute(value)) return std::nullopt;
  auto depth = static_cast<std::ptrdiff_t>(baseDepth);
  std::string_view rest = value;
  while (!rest.empty()) {
    std::size_t end = rest.find('/');
    std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (piece.empty()) continue;
    if (parsePrefix(piece)) return "the piece " + quoted(piece) + " starts over from a drive or share";
    if (isSeparator(piece.front())) return "the piece " + quoted(piece) + " starts at the root of the drive";
    for (std::string_view part : piecesOf(piece)) {
      if (part == "..") {
        if (--depth < 0) return std::string("`..` climbs above the game folder");
      } else if (part != ".") {
        ++depth;
      }
    }
  }
  return std::nullopt;
}

bool looksLikeSwitch(std::string_view value) {
  if (value.empty() || isAbsolute(value)) return false;
  if (value.front() == '-' || value.front() == '+') return true;
  return value.front() == '/' && value.size() > 1 && value.find_first_of("/\\.", 1) == std::string_view::npos;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A piece that reads as a switch of its own: -x, --x, /x or +x, a letter after the sign.
bool looksLikeSwitchPiece(std::string_view piece) {
  if (piece.starts_with("--")) piece.remove_prefix(2);
  else if (piece.starts_with('-') || piece.starts_with('/') || piece.starts_with('+')) piece.remove_prefix(1);
  else return false;
  return !piece.empty() && isAsciiLetter(piece.front());
}

// `verbatim=-windowed +connect 1.2.3.4` is one argument, blanks and all: a game reads the second
// switch as part of the first. Suggested: a line from each switch-like piece on.
void checkSeveralSwitches(Checking& checking, const ManifestLine& line) {
  std::string_view value = trimLeadingBlanks(line.value);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (!isBlank(value[at]) || at + 1 >= value.size() || isBlank(value[at + 1])) continue;
    if (!looksLikeSwitchPiece(value.substr(at + 1, value.find_first_of(" \t", at + 1) - at - 1))) continue;
    lines.push_back(trimBlanks(value.substr(start, at - start)));
    start = at + 1;
  }
  if (lines.empty()) return;
  lines.push_back(trimBlanks(value.substr(start)));
  std::string suggestion;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    suggestion += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + quoted("verbatim=" + std::string(lines[i]));
  }
  checking.add("TV038", {line.number, valueColumn(line)},
               "the verbatim value " + quoted(line.value) + " holds " + std::to_string(lines.size()) +
                   " switches, but a verbatim line is one argument, blanks included: the game receives them as one",
               "write one line each: " + suggestion);
}

bool isAsciiAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A last piece with a name and an extension of up to five letters and digits, one a letter at
// least: `level1.map`, `game.cfg`; not `1.5`, not `.hidden`.
bool looksLikeFileName(std::string_view value) {
  std::vector<std::string_view> pieces = piecesOf(value);
  if (pieces.empty()) return false;
  std::string_view last = pieces.back();
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = last.substr(dot + 1);
  return !extension.empty() && extension.size() <= 5 &&
         std::all_of(extension.begin(), extension.end(), isAsciiAlphanumeric) &&
         std::any_of(extension.begin(), extension.end(), [](char c) { return c > '9'; });
}

// A relative arg that names a file the game folder does not have: a typo, or a file the game
// makes itself; the nearest name in its folder is suggested.
void checkArgumentFile(Checking& checking, const ManifestLine& line, const WinPath& resolved) {
  // A `%NAME%` in it has a finding of its own.
  if (isAbsolute(line.value) || knownFolderStart(line.value) || looksLikeSwitch(line.value) || wayOut(line.value) ||
      line.value.find('%') != std::string_view::npos || !looksLikeFileName(line.value)) {
    return;
  }
  // Only the game folder's own files: what lies elsewhere the game may well make itself.
  if (!placeOf(checking.machine, resolved.view()).underInstallRoot) return;
  std::optional<Result<FileMetadata>> itself = metadataOf(checking.machine, resolved.view());
  if (!itself || *itself) return;
  const Place place{line.number, valueColumn(line)};
  const std::string fix = "correct the name, unless the game creates the file itself";
  std::optional<std::string_view> parent = parentPath(resolved.view());
  LocalPlace folder = parent ? placeOf(checking.machine, *parent) : LocalPlace{};
  std::optional<Result<FileMetadata>> folderMetadata = parent ? metadataOf(checking.machine, *parent) : std::nullopt;
  if (!folderMetadata || !*folderMetadata) {
    checking.add("TV034", place,
                 "the arg " + quoted(line.value) + " looks like a file, but neither it nor its folder is in the game folder",
                 fix);
    return;
  }
  const std::string_view typed = piecesOf(line.value).back();
  std::optional<std::string> nearest;
  std::size_t best = SIZE_MAX;
  for (const std::string& entry : localFolderEntries(folder.localPath)) {
    std::size_t distance = editDistance(typed, entry);
    if (distance < best) {
      best = distance;
      nearest = entry;
    }
  }
  std::string problem = "the arg " + quoted(line.value) + " looks like a file, but the game folder has none of that name";
  if (nearest && best <= std::max<std::size_t>(2, typed.size() / 3)) {
    std::string suggestion(line.value);
    suggestion.replace(suggestion.rfind(typed), typed.size(), *nearest);
    checking.add("TV034", place, problem, "did you mean " + quoted("arg=" + suggestion) + "? " + fix);
    return;
  }
  checking.add("TV034", place, problem, fix);
}

// The player's folders as the variables a Windows user knows name them; `below` is the piece
// under the variable's folder that reaches the launcher's folder, when there is one.
struct FolderVariable {
  std::string_view name;  // between the `%`s
  std::string_view below;
  KnownFolder folder;
};

constexpr FolderVariable kFolderVariables[] = {
    {"LOCALAPPDATA", "", KnownFolder::LocalAppData},
    {"APPDATA", "", KnownFolder::RoamingAppData},
    {"USERPROFILE", "AppData\\Local", KnownFolder::LocalAppData},
    {"USERPROFILE", "AppData\\Roaming", KnownFolder::RoamingAppData},
    {"USERPROFILE", "Saved Games", KnownFolder::SavedGames},
    {"USERPROFILE", "Documents", KnownFolder::Documents},
    // Files right in the profile: the player's local folder is the place for a game's own files.
    {"USERPROFILE", "", KnownFolder::LocalAppData},
    // The temporary folder lies in the local folder.
    {"TEMP", "", KnownFolder::LocalAppData},
};

// The value's pieces after the first `count` ones, joined with '/' as a manifest writes them.
std::string piecesFrom(std::string_view value, std::size_t count) {
  std::vector<std::string_view> pieces = piecesOf(value);
  std::string rest;
  for (std::size_t i = count; i < pieces.size(); ++i) rest += "/" + std::string(pieces[i]);
  return rest;
}

// Whether the value's pieces start with those of `below`, letter case ignored.
std::size_t matchingPieces(const std::vector<std::string_view>& pieces, std::string_view below) {
  std::vector<std::string_view> wanted = piecesOf(below);
  if (wanted.size() > pieces.size()) return 0;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!equalFoldingAscii(pieces[i], wanted[i])) return 0;
  }
  return wanted.size();
}

// The letters of a piece that could be meant as a player's folder: lower case, without braces,
// blanks, `_` and `-`.
std::string folderLetters(std::string_view piece) {
  std::string letters;
  for (char c : piece) {
    if (c == '{' || c == '}' || isBlank(c) || c == '_' || c == '-') continue;
    letters += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return letters;
}

// The player's folder a first piece like `{AppData}` or `{Saved Games}` was surely meant for, and
// whether only case, blanks and the like tell it from that folder's name.
struct MeantFolder {
  KnownFolder folder;
  bool sameLetters;
};

std::optional<MeantFolder> meantFolder(std::string_view piece) {
  if (!piece.starts_with('{') || knownFolderNamed(piece)) return std::nullopt;
  const std::string letters = folderLetters(piece);
  if (letters.empty()) return std::nullopt;
  for (KnownFolder folder : kKnownFolders) {
    if (letters == folderLetters(knownFolderPiece(folder))) return MeantFolder{folder, true};
  }
  // The names the variables and Explorer give them.
  const std::pair<std::string_view, KnownFolder> aliases[] = {
      {"appdata", KnownFolder::RoamingAppData},  {"roaming", KnownFolder::RoamingAppData},
      {"local", KnownFolder::LocalAppData},       {"localapp", KnownFolder::LocalAppData},
      {"mydocuments", KnownFolder::Documents},    {"saves", KnownFolder::SavedGames},
      {"savegames", KnownFolder::SavedGames},
  };
  for (const auto& [alias, folder] : aliases) {
    if (letters == alias) return MeantFolder{folder, false};
  }
  std::optional<MeantFolder> nearest;
  std::size_t best = 3;  // at most two edits away
  for (KnownFolder folder : kKnownFolders) {
    std::size_t distance = editDistance(letters, folderLetters(knownFolderPiece(folder)));
    if (distance < best) {
      best = distance;
      nearest = MeantFolder{folder, false};
    }
  }
  return nearest;
}

// TV036, TV037, TV044: the player's folders written so that the launcher takes them literally.
void checkPlayersFolderSpelling(Checking& checking, const ManifestLine& line, Place place) {
  const std::string_view value = line.value;
  const std::string key(manifestKeyName(*line.key));
  if (std::optional<std::string> spelled = playersFolderSpelling(value)) {
    const std::string_view variable = value.substr(0, value.find('%', 1) + 1);
    checking.add("TV044", place,
                 quoted(variable) + " is not expanded: the launcher takes the value as written, a folder named " +
                     quoted(variable) + " and not the player's",
                 "write " + quoted(key + "=" + *spelled) + ", which the launcher starts at that folder of the player who "
                     "starts the game");
    return;
  }
  const std::string_view first = firstPathPiece(value);
  if (std::optional<MeantFolder> meant = meantFolder(first)) {
    const std::string_view name = knownFolderPiece(meant->folder);
    checking.add("TV036", place,
                 "the first piece " + quoted(first) + " is not one of the player's folders, so it is a folder of that "
                     "name" + (line.key == ManifestKey::Stdout || line.key == ManifestKey::Stderr
                                   ? std::string(" under the working directory")
                                   : std::string(" in the game folder")),
                 "did you mean " + quoted(key + "=" + std::string(name) + std::string(value.substr(first.size()))) + "?",
                 meant->sameLetters ? std::optional<Severity>(Severity::Error) : std::nullopt);
    return;
  }
  const std::vector<std::string_view> pieces = piecesOf(value);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i == 0 && !isAbsolute(value) && pieces[0] == first) continue;
    if (std::optional<KnownFolder> folder = knownFolderNamed(pieces[i])) {
      checking.add("TV037", place,
                   "the piece " + quoted(pieces[i]) + " is not the value's first, so it is taken literally: a folder of "
                       "that name, not the player's",
                   "start the value with it: " + quoted(key + "=" + std::string(knownFolderPiece(*folder)) + piecesFrom(value, i + 1)));
      return;
    }
  }
}

// The first of the player's folders' names anywhere in `text`, letter case ignored: its offset and
// folder, or nothing.
std::optional<std::pair<std::size_t, KnownFolder>> firstFolderName(std::string_view text) {
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    for (KnownFolder folder : kKnownFolders) {
      const std::string_view name = knownFolderPiece(folder);
      if (equalFoldingAscii(text.substr(at, name.size()), name)) return std::pair{at, folder};
    }
  }
  return std::nullopt;
}

// The folders below a profile that are the player's own folders, as Windows lays a profile out.
constexpr std::pair<std::string_view, KnownFolder> kProfileFolders[] = {
    {"AppData\\Local", KnownFolder::LocalAppData},
    {"AppData\\Roaming", KnownFolder::RoamingAppData},
    {"Saved Games", KnownFolder::SavedGames},
    {"Documents", KnownFolder::Documents},
    {"My Documents", KnownFolder::Documents},
    {"Local Settings\\Application Data", KnownFolder::LocalAppData},
    {"Application Data", KnownFolder::RoamingAppData},
};

// An absolute path written inside one user's profile: whose, and the value written with the
// player's folder it lies in, where it lies in one.
struct ProfilePath {
  std::string whose;  // "one user, `Administrator`"
  std::optional<std::string> spelled;
  std::string owner;  // the profile's folder, upper case, for telling whether two paths share it
};

// `C:\Users\<name>\…` or `C:\Documents and Settings\<name>\…` on any drive; the folders every user
// shares there (Public, All Users, Default) are no one's own.
std::optional<ProfilePath> profilePathByName(std::string_view value) {
  std::optional<PathPrefix> prefix = parsePrefix(value);
  if (!prefix || (prefix->kind != PathPrefixKind::Drive && prefix->kind != PathPrefixKind::ExtendedDrive)) {
    return std::nullopt;
  }
  const std::vector<std::string_view> pieces = piecesOf(value);
  if (pieces.size() < 3) return std::nullopt;  // the profile's own folder is no place for a file
  if (!equalFoldingAscii(pieces[0], "Users") && !equalFoldingAscii(pieces[0], "Documents and Settings")) {
    return std::nullopt;
  }
  for (std::string_view shared : {"Public", "All Users", "Default", "Default User"}) {
    if (equalFoldingAscii(pieces[1], shared)) return std::nullopt;
  }
  std::string owner = std::string(1, prefix->driveLetter) + ":\\" + std::string(pieces[0]) + "\\" + std::string(pieces[1]);
  for (char& c : owner) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  ProfilePath found{"one user, " + quoted(pieces[1]), std::nullopt, std::move(owner)};
  const std::vector<std::string_view> below(pieces.begin() + 2, pieces.end());
  for (const auto& [folder, known] : kProfileFolders) {
    const std::size_t matched = matchingPieces(below, folder);
    if (matched == 0) continue;
    std::string spelled(knownFolderPiece(known));
    for (std::size_t i = matched; i < below.size(); ++i) spelled += "/" + std::string(below[i]);
    found.spelled = std::move(spelled);
    break;
  }
  return found;
}

// The same for the folders of the user who runs the tool (the Windows tool: wherever the system
// keeps them; the Linux tool: the modelled profile), so that a folder moved elsewhere is known too.
std::optional<ProfilePath> profilePathOfThisUser(Checking& checking, std::string_view value) {
  const std::string full = placeOf(checking.machine, value).fullPath;
  if (full.empty()) return std::nullopt;
  for (KnownFolder known : kKnownFolders) {
    const Result<WinPath>& folder = checking.folders.path(known);
    if (!folder || folder->empty()) continue;
    std::string_view root = folder->view();
    while (root.size() > 1 && isSeparator(root.back())) root.remove_suffix(1);
    if (full.size() <= root.size() || !isSeparator(full[root.size()]) ||
        !equalIgnoringCase(std::string_view(full).substr(0, root.size()), root)) {
      continue;
    }
    std::string spelled(knownFolderPiece(known));
    for (std::string_view piece : piecesOf(std::string_view(full).substr(root.size()))) spelled += "/" + std::string(piece);
    return ProfilePath{"the user who runs this tool", std::move(spelled), "the user who runs this tool"};
  }
  return std::nullopt;
}

// How to write a value whose player's folder at `at` the launcher reads literally, so that it
// reads it: out of its quotes, a switch and its path on two verbatim lines, or where to put the name.
std::string folderNameFix(std::string_view key, std::string_view value, std::size_t at, bool verbatim) {
  std::string_view before = value.substr(0, at);
  std::string_view path = value.substr(at);
  const bool inQuotes = before.ends_with('"');
  if (inQuotes) {
    before.remove_suffix(1);
    if (path.ends_with('"')) path.remove_suffix(1);
  }
  const std::string_view switchPart = trimBlanks(before);
  if (verbatim && !before.empty() && isBlank(before.back()) && !switchPart.empty() &&
      switchPart.find_first_of(" \t") == std::string_view::npos) {
    return "give the switch and the path a line each: " + quoted("verbatim=" + std::string(switchPart)) + " and " +
           quoted("verbatim=" + std::string(path));
  }
  const std::string unquoted = std::string(before) + std::string(path);
  if (inQuotes && knownFolderInValue(unquoted)) {
    return "write it without quotes, " + quoted(std::string(key) + "=" + unquoted) +
           ": the launcher quotes an argument with blanks itself";
  }
  return "the launcher reads one of the player's folders only as the first piece of the value or of the text "
         "after its first `=`; one value names one at most";
}

// TV081: an absolute path in one user's profile, as an installer writes it when it runs as that
// user (the administrator, say): the other players of the machine have no such folder and may not
// write to that one.
void checkProfilePath(Checking& checking, const ManifestLine& line, Place place) {
  if (!isAbsolute(line.value)) return;
  std::optional<ProfilePath> found = profilePathByName(line.value);
  if (!found || !found->spelled) {
    if (std::optional<ProfilePath> own = profilePathOfThisUser(checking, line.value)) found = std::move(own);
  }
  if (!found) return;
  // A game installed for one user (in that user's profile, as a per-user installer puts it) has
  // no other players: a path in the same profile is theirs.
  const std::string root = checking.machine.installRoot.text();
  std::optional<ProfilePath> valueByName = profilePathByName(line.value);
  std::optional<ProfilePath> rootByName = profilePathByName(root);
  if (valueByName && rootByName && valueByName->owner == rootByName->owner) return;
  if (profilePathOfThisUser(checking, line.value) && profilePathOfThisUser(checking, root)) return;
  const std::string key(manifestKeyName(*line.key));
  const std::string problem = "the path " + quoted(line.value) + " lies in the profile of " + found->whose +
                              ": the other players of the machine have no such folder and cannot write to that one";
  const std::string startsAt =
      ", which the launcher starts at that folder of the player who starts the game" +
      std::string(*line.key == ManifestKey::Exe || *line.key == ManifestKey::Arg ? "" : ", making the folders it lacks");
  if (found->spelled) {
    checking.add("TV081", place, problem, "write " + quoted(key + "=" + *found->spelled) + startsAt);
    return;
  }
  checking.add("TV081", place, problem,
               "start the value at one of the player's own folders, {LocalAppData}/…, {RoamingAppData}/…, "
               "{SavedGames}/… or {Documents}/…" + startsAt);
}

}  // namespace

bool isDeviceName(std::string_view piece) {
  std::string_view stem = piece.substr(0, piece.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equalFoldingAscii(stem, device)) return true;
  }
  if (stem.size() == 4 && (equalFoldingAscii(stem.substr(0, 3), "COM") || equalFoldingAscii(stem.substr(0, 3), "LPT"))) {
    return stem[3] >= '1' && stem[3] <= '9';
  }
  return false;
}

bool checkPlayersFolderInValue(Checking& checking, const ManifestLine& line, std::string_view key,
                               std::string_view value, std::size_t column) {
  const bool verbatim = line.key == ManifestKey::Verbatim;
  // TV044: the player's folder as a variable, where the launcher would read the folder's own name.
  for (std::size_t at : {std::size_t{0}, value.find('=') + 1}) {
    if (at == 0 && value.starts_with('=')) continue;
    if (at > value.size()) continue;
    const std::string_view tail = value.substr(at);
    std::optional<std::string> spelled = playersFolderSpelling(tail);
    if (!spelled) continue;
    const std::string_view variable = tail.substr(0, tail.find('%', 1) + 1);
    checking.add("TV044", {line.number, column + characterCount(value.substr(0, at))},
                 quoted(variable) + " is not expanded: the launcher passes the value as written, so the game receives " +
                     quoted(variable) + " itself",
                 "write " + quoted(std::string(key) + "=" + std::string(value.substr(0, at)) + *spelled) +
                     ", which the launcher starts at that folder of the player who starts the game");
    return true;
  }
  // TV039: a folder's name where the launcher does not read it.
  const std::optional<std::size_t> read = knownFolderInValue(value);
  std::size_t from = 0;
  while (std::optional<std::pair<std::size_t, KnownFolder>> name = firstFolderName(value.substr(from))) {
    const std::size_t at = from + name->first;
    from = at + 1;
    if (read && at == *read) continue;
    const std::string_view written = value.substr(at, knownFolderPiece(name->second).size());
    checking.add("TV039", {line.number, column + characterCount(value.substr(0, at))},
                 quoted(written) + " is neither the start of the value nor right after its first `=`, so the launcher "
                     "passes it as written: the game receives " + quoted(written) + " itself, not the player's folder",
                 folderNameFix(key, value, at, verbatim));
    break;
  }
  return false;
}

std::optional<std::string> playersFolderSpelling(std::string_view value) {
  if (!value.starts_with('%')) return std::nullopt;
  const std::size_t end = value.find('%', 1);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view name = value.substr(1, end - 1);
  const std::string_view after = value.substr(end + 1);
  if (!after.empty() && !isSeparator(after.front())) return std::nullopt;
  const std::vector<std::string_view> pieces = piecesOf(after);
  for (const FolderVariable& variable : kFolderVariables) {
    if (!equalFoldingAscii(name, variable.name)) continue;
    const std::size_t matched = matchingPieces(pieces, variable.below);
    if (!variable.below.empty() && matched == 0) continue;
    std::string spelled(knownFolderPiece(variable.folder));
    if (variable.name == "TEMP") spelled += "/Temp";
    return spelled + piecesFrom(after, matched);
  }
  return std::nullopt;
}

void checkLeavesGameFolder(Checking& checking, Place place, std::string_view value, std::size_t baseDepth) {
  if (std::optional<std::string> out = wayOut(value, baseDepth)) {
    checking.add("TV033", place, "the relative value " + quoted(value) + " leaves the game folder: " + *out,
                 "name a path inside it, or write an absolute path");
  }
}

void checkPathValue(Checking& checking, const ManifestLine& line) {
  const std::string_view value = line.value;
  const ManifestKey key = *line.key;
  const Place place{line.number, valueColumn(line)};
  if ((key == ManifestKey::Exe || key == ManifestKey::Cwd || key == ManifestKey::Arg) && !value.empty() &&
      isBlank(value.front())) {
    checking.add("TV032", place, "the value starts with a blank, which belongs to the path",
                 "remove the blank after `=`");
  }
  checkPlayersFolderSpelling(checking, line, place);
  checkProfilePath(checking, line, place);
  // An output file's base, the working directory, is known only once every line is read; a value
  // that starts at one of the player's folders is not in the game folder at all.
  if (key != ManifestKey::Stdout && key != ManifestKey::Stderr && !knownFolderStart(value)) {
    checkLeavesGameFolder(checking, place, value, 0);
  }
  for (std::string_view piece : piecesOf(value)) {
    if (piece == "." || piece == "..") continue;
    if (piece.back() == '.' || piece.back() == ' ') {
      checking.add("TV071", place, "the piece " + quoted(piece) + " ends in a dot or blank, which Windows removes",
                   "rename it");
    } else if (isDeviceName(piece)) {
      checking.add("TV071", place, "the piece " + quoted(piece) + " is a device name reserved by Windows",
                   "choose another name");
    }
  }
}

std::optional<KnownFolder> folderNamedInValue(std::string_view value) {
  std::optional<std::size_t> at = knownFolderInValue(value);
  if (!at) return std::nullopt;
  return knownFolderNamed(firstPathPiece(value.substr(*at)));
}

void reportNothingCreated(Checking& checking, Place place, const NothingCreated& what) {
  // A name that Windows makes without its trailing dots and blanks; ".." and a drive are others.
  const bool renamed = (what.name.ends_with('.') || what.name.ends_with(' ')) && what.name != "." &&
                       what.name != ".." && what.name.find(':') == std::string_view::npos;
  const std::string consequence =
      what.workingDirectory
          ? std::string("so the start fails")
          : std::string("so the game's ") + (what.key == ManifestKey::Stdout ? "output" : "errors") + " will be discarded";
  const std::string unlessThere =
      what.folderExists == false ? std::string(" (") + (what.workingDirectory ? "it" : "its folder") +
                                       " is not on this machine either)"
      : what.folderExists        ? std::string()
                                 : std::string(" unless ") + (what.workingDirectory ? "it" : "its folder") +
                                       " is on the player's machine already";
  if (renamed) {
    const std::string problem =
        "the piece " + quoted(what.name) + " ends in a dot or blank, which Windows drops when it makes the folder: "
        "below the player's folder the launcher therefore makes no folder for " + quoted(what.path) + ", " +
        consequence;
    // The piece's own finding on this line says the same in fewer words: it becomes this one.
    for (Finding& finding : checking.report.findings) {
      if (finding.code == "TV071" && finding.line == place.line &&
          finding.problem.starts_with("the piece " + quoted(what.name) + " ends")) {
        finding.severity = Severity::Error;
        finding.problem = problem;
        return;
      }
    }
    checking.add("TV071", place, problem, "rename the piece", Severity::Error);
    return;
  }
  checking.add("TV072", place,
               "below the player's folder the launcher makes folders only for a path of plain names, and " +
                   quoted(what.name) + " in " + quoted(what.path) + " is none: it makes no folder for this value, " +
                   consequence + unlessThere,
               "write the path below the player's folder in plain names, without `.`, `..` or a drive",
               what.workingDirectory ? std::optional<Severity>(Severity::Error) : std::nullopt);
}

void checkArgument(Checking& checking, const ManifestLine& line) {
  checking.argLines.push_back(line.number);
  checking.verbatimFolders.emplace_back();
  const Place place{line.number, valueColumn(line)};
  if (line.value.empty()) {
    checking.add("TV031", place, "an empty arg gives the game the game folder " + quoted(checking.machine.installRoot.text()),
                 "remove the line if no argument is meant, or write `verbatim=` for an empty argument");
  } else if (looksLikeSwitch(line.value)) {
    checking.add("TV030", place,
                 "the arg " + quoted(line.value) + " looks like a switch, but every arg is a path: the game receives " +
                     quoted(checking.plan.args.back().text),
                 "write " + quoted("verbatim=" + std::string(line.value)) + " to pass it as written");
  }
  checkPathValue(checking, line);
  checkArgumentFile(checking, line, WinPath(checking.plan.args.back().text));
}

void checkVerbatim(Checking& checking, const ManifestLine& line) {
  checking.argLines.push_back(line.number);
  checking.verbatimFolders.push_back(folderNamedInValue(line.value));
  if (!line.value.empty() && isBlank(line.value.front())) {
    checking.add("TV035", {line.number, valueColumn(line)},
                 "the verbatim value " + quoted(line.value) + " starts with a blank, which is part of the argument",
                 "write " + quoted("verbatim=" + std::string(trimLeadingBlanks(line.value))));
  }
  checkSeveralSwitches(checking, line);
}

void checkCase(Checking& checking, std::string_view windowsPath, Place place, std::string_view what) {
  LocalPlace local = placeOf(checking.machine, windowsPath);
  if (local.caseDiffers) {
    checking.add("TV013", place,
                 std::string(what) + " " + quoted(windowsPath) + " is " + quoted(local.localPath) +
                     " in the folder, in another letter case",
                 "Windows ignores case, but write the name as it is");
  }
}

void checkLongPath(Checking& checking, std::string_view windowsPath, Place place) {
  // The full path is at most two units longer than the path (a drive-relative or rooted path gains
  // its root), and no path has more units than bytes: most paths need no full path made.
  if (windowsPath.size() + 2 < 260) return;
  std::optional<std::string> full = fullPathUnderRoot(checking.machine, windowsPath);
  if (!full) return;
  std::size_t length = utf16Length(*full);
  if (length >= 260) {
    checking.add("TV070", place,
                 "the path " + quoted(*full) + " has " + std::to_string(length) +
                     " characters; programs without long-path support fail at 260",
                 "shorten the folder names");
  }
}

void checkArguments(Checking& checking) {
  for (std::size_t i = 0; i < checking.plan.args.size(); ++i) {
    if (!checking.plan.args[i].verbatim) checkLongPath(checking, checking.plan.args[i].text, {checking.argLines[i]});
  }
}

}  // namespace tollvane::check
