/*
 * Splits, joins and edits Windows paths as text. Parsing starts with the prefix, whose kind
 * decides which separators count and whether the path is rooted without one; the component
 * iterator builds on that, and parent, file name and extension lookups start from its last
 * component. Results are mostly views into the caller's text, so that text must outlive them and
 * stay unchanged. Changes go through WinPath, whose append keeps surrogate pairs joined.
 */
#include "platform/paths.h"

#include <algorithm>
#include <vector>

namespace tollvane {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Position of the next byte at or after `from` that ends a prefix part; `path.size()` when none.
std::size_t findBackslash(std::string_view path, std::size_t from) {
  std::size_t at = path.find('\\', from);
  return at == std::string_view::npos ? path.size() : at;
}

std::size_t findSeparator(std::string_view path, std::size_t from) {
  std::size_t at = path.find_first_of("\\/", from);
  return at == std::string_view::npos ? path.size() : at;
}

std::optional<PathPrefix> parseExtendedPrefix(std::string_view path) {
  std::size_t n = path.size();
  if (n >= 8 && path.substr(4, 3) == "UNC" && isSeparator(path[7])) {
    std::size_t serverEnd = findBackslash(path, 8);
    PathPrefix prefix{PathPrefixKind::ExtendedUnc, serverEnd, path.substr(8, serverEnd - 8), {}};
    if (serverEnd < n) {
      std::size_t shareEnd = findBackslash(path, serverEnd + 1);
      prefix.share = path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
      // An empty share adds nothing, so a "\" right after the server is then the root separator.
      if (!prefix.share.empty()) prefix.length = shareEnd;
    }
    return prefix;
  }
  // The letter and colon must stand alone: \\?\C:x fails this test and becomes an ExtendedName
  // called C:x.
  if (n >= 6 && isAsciiLetter(path[4]) && path[5] == ':' && (n == 6 || isSeparator(path[6]))) {
    PathPrefix prefix{PathPrefixKind::ExtendedDrive, 6, {}, {}};
    prefix.driveLetter = upperAscii(path[4]);
    return prefix;
  }
  // A "/" is ordinary text here, so \\?\a/b\c has the name a/b.
  std::size_t nameEnd = findBackslash(path, 4);
  return PathPrefix{PathPrefixKind::ExtendedName, nameEnd, path.substr(4, nameEnd - 4), {}};
}

std::optional<PathPrefix> parseDoubleSeparatorPrefix(std::string_view path) {
  std::size_t n = path.size();
  if (n >= 4 && path.substr(0, 4) == "\\\\?\\") return parseExtendedPrefix(path);
  if (n >= 4 && path[2] == '.' && isSeparator(path[3])) {
    std::size_t nameEnd = findSeparator(path, 4);
    return PathPrefix{PathPrefixKind::Device, nameEnd, path.substr(4, nameEnd - 4), {}};
  }
  std::size_t serverEnd = findSeparator(path, 2);
  // A server without a share is no prefix; \\srv is then read as a rooted path with the name srv.
  if (serverEnd == n) return std::nullopt;
  std::size_t shareEnd = findSeparator(path, serverEnd + 1);
  std::string_view server = path.substr(2, serverEnd - 2);
  std::string_view share = path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
  if (server.empty() || share.empty()) return std::nullopt;
  return PathPrefix{PathPrefixKind::UncShare, shareEnd, server, share};
}

std::size_t prefixLength(const std::optional<PathPrefix>& prefix) {
  return prefix ? prefix->length : 0;
}

bool hasRootSeparator(std::string_view path, const std::optional<PathPrefix>& prefix) {
  std::size_t at = prefixLength(prefix);
  return at < path.size() && isSeparator(path[at]);
}

// Prefixes other than a plain drive imply a root: \\srv\share is rooted as it stands, while C:x
// depends on the current directory of drive C.
bool hasRoot(std::string_view path, const std::optional<PathPrefix>& prefix) {
  return hasRootSeparator(path, prefix) || (prefix && prefix->kind != PathPrefixKind::Drive);
}

// Whether `c` separates body components of a path with (or without) an extended prefix.
bool separates(char c, bool extended) { return extended ? c == '\\' : isSeparator(c); }

// Root components view this text and not the path, because a root may be implied. Their text must
// not be used to compute an offset into the path.
const std::string_view rootText = "\\";

// The text that appendPath writes for a component, and whether a separator is due after it.
bool separatorDueAfter(PathComponentKind kind) { return kind != PathComponentKind::Root; }

// A root already ends in a separator, so none follows it: prefix \\?\C:, root, a and b give
// \\?\C:\a\b.
void writeComponents(const std::vector<PathComponent>& components, std::string& out) {
  bool separatorDue = false;
  for (const PathComponent& component : components) {
    if (component.kind != PathComponentKind::Root && separatorDue) out += '\\';
    out += component.kind == PathComponentKind::Root ? rootText : component.text;
    separatorDue = separatorDueAfter(component.kind);
  }
}

// Rebuilds a base that has an extended prefix: its components with those of `piece` folded in.
std::string rebuildExtended(std::string_view base, std::string_view piece) {
  // The components view both inputs, so neither may change until the new string is complete.
  std::vector<PathComponent> collected;
  PathComponents baseComponents(base);
  while (auto component = baseComponents.next()) collected.push_back(*component);
  PathComponents pieceComponents(piece);
  while (auto component = pieceComponents.next()) {
    switch (component->kind) {
      case PathComponentKind::Root:
        // Keeps the prefix alone, which is the first component because the caller passes a base
        // with an extended prefix.
        collected.resize(1);
        collected.push_back(*component);
        break;
      case PathComponentKind::Parent:
        // Just a name can be removed, so ".." stops at the root or prefix and the list does not
        // become empty.
        if (collected.back().kind == PathComponentKind::Name) collected.pop_back();
        break;
      case PathComponentKind::Name:
        collected.push_back(*component);
        break;
      case PathComponentKind::Prefix:
      case PathComponentKind::Current:
        break;
    }
  }
  std::string rebuilt;
  rebuilt.reserve(base.size() + piece.size() + 1);
  writeComponents(collected, rebuilt);
  return rebuilt;
}

// WTF-8 writes a high surrogate as ED, A0 to AF and a third byte; a low one has B0 to BF in the
// middle.
bool isHighSurrogateEnd(std::string_view text) {
  std::size_t n = text.size();
  return n >= 3 && static_cast<unsigned char>(text[n - 3]) == 0xED &&
         (static_cast<unsigned char>(text[n - 2]) & 0xF0) == 0xA0;
}

bool isLowSurrogateStart(std::string_view text) {
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xED &&
         (static_cast<unsigned char>(text[1]) & 0xF0) == 0xB0;
}

// Puts back the payload bits of a three-byte form: ED A0 BD gives 0xD83D and ED B8 80 gives
// 0xDE00.
unsigned surrogateValue(std::string_view threeBytes) {
  return 0xD000u | ((static_cast<unsigned char>(threeBytes[1]) & 0x3Fu) << 6) |
         (static_cast<unsigned char>(threeBytes[2]) & 0x3Fu);
}

}  // namespace

void WinPath::append(std::string_view text) {
  if (isHighSurrogateEnd(text_) && isLowSurrogateStart(text)) {
    unsigned high = surrogateValue(std::string_view(text_).substr(text_.size() - 3));
    unsigned low = surrogateValue(text);
    // Each half adds 10 bits above 0x10000: 0xD83D and 0xDE00 give 0x1F600, written below as F0 9F
    // 98 80. The three bytes of each half are dropped from their own side.
    unsigned codePoint = 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
    text_.resize(text_.size() - 3);
    text_ += static_cast<char>(0xF0u | (codePoint >> 18));
    text_ += static_cast<char>(0x80u | ((codePoint >> 12) & 0x3Fu));
    text_ += static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu));
    text_ += static_cast<char>(0x80u | (codePoint & 0x3Fu));
    text.remove_prefix(3);
  }
  text_ += text;
}

std::optional<PathPrefix> parsePrefix(std::string_view path) {
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]))
    return parseDoubleSeparatorPrefix(path);
  if (path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0])) {
    PathPrefix prefix{PathPrefixKind::Drive, 2, {}, {}};
    prefix.driveLetter = upperAscii(path[0]);
    return prefix;
  }
  return std::nullopt;
}

bool hasRoot(std::string_view path) { return hasRoot(path, parsePrefix(path)); }

bool isAbsolute(std::string_view path) {
  auto prefix = parsePrefix(path);
  return prefix && hasRoot(path, prefix);
}

// Fills the head with at most two entries, the prefix and then a root or a leading ".", and leaves
// the remaining bytes as the body that is split on demand.
PathComponents::PathComponents(std::string_view path) : path_(path), prefix_(parsePrefix(path)) {
  std::size_t at = 0;
  if (prefix_) {
    head_[headCount_++] = {PathComponentKind::Prefix, path.substr(0, prefix_->length)};
    at = prefix_->length;
  }
  if (hasRootSeparator(path, prefix_)) {
    head_[headCount_++] = {PathComponentKind::Root, rootText};
    ++at;
  } else if (prefix_ && (prefix_->kind == PathPrefixKind::Device ||
                         prefix_->kind == PathPrefixKind::UncShare)) {
    // These kinds yield a root component even when no separator follows, and no byte is consumed
    // for it.
    head_[headCount_++] = {PathComponentKind::Root, rootText};
  } else if (!hasRoot(path, prefix_) && at < path.size() && path[at] == '.' &&
             (at + 1 == path.size() || isSeparator(path[at + 1]))) {
    // Just a leading "." of an unrooted path is kept: .\a gives "." and a, while a\.\b gives a and
    // b.
    head_[headCount_++] = {PathComponentKind::Current, path.substr(at, 1)};
    ++at;
  }
  extended_ = prefix_ && isExtended(prefix_->kind);
  headBack_ = headCount_;
  front_ = at;
  back_ = path.size();
}

std::optional<PathComponent> PathComponents::bodyComponent(std::size_t begin,
                                                           std::size_t end) const {
  std::string_view piece = path_.substr(begin, end - begin);
  // An empty result tells the caller to skip this piece and go on, not that the path has ended.
  if (piece == ".") {
    if (extended_) return PathComponent{PathComponentKind::Current, piece};
    return std::nullopt;
  }
  if (piece == "..") return PathComponent{PathComponentKind::Parent, piece};
  return PathComponent{PathComponentKind::Name, piece};
}

std::optional<PathComponent> PathComponents::next() {
  if (headFront_ < headBack_) return head_[headFront_++];
  while (front_ < back_) {
    while (front_ < back_ && separates(path_[front_], extended_)) ++front_;
    std::size_t begin = front_;
    while (front_ < back_ && !separates(path_[front_], extended_)) ++front_;
    // Nothing but separators was left, so a trailing one makes no empty name.
    if (begin == front_) break;
    if (auto component = bodyComponent(begin, front_)) return component;
  }
  return std::nullopt;
}

std::optional<PathComponent> PathComponents::nextBack() {
  while (back_ > front_) {
    while (back_ > front_ && separates(path_[back_ - 1], extended_)) --back_;
    std::size_t end = back_;
    while (back_ > front_ && !separates(path_[back_ - 1], extended_)) --back_;
    if (back_ == end) break;
    if (auto component = bodyComponent(back_, end)) return component;
  }
  if (headBack_ > headFront_) return head_[--headBack_];
  return std::nullopt;
}

PathComponents pathComponents(std::string_view path) { return PathComponents(path); }

void appendPath(WinPath& base, std::string_view piece) {
  auto basePrefix = parsePrefix(base.view());
  // Nothing is due after a bare drive: C: with x gives C:x, relative to that drive, where a
  // separator would make it absolute.
  bool separatorDue = !base.empty() && !isSeparator(base.view().back()) &&
                      !(basePrefix && basePrefix->kind == PathPrefixKind::Drive &&
                        basePrefix->length == base.size());
  // Holds even for a drive-relative piece: appending D:x to C:\a gives D:x.
  if (parsePrefix(piece)) {
    base.clear();
    base.append(piece);
    return;
  }
  // An empty piece is left to the code below, which at most adds a trailing separator, as for
  // other bases.
  if (basePrefix && isExtended(basePrefix->kind) && !piece.empty()) {
    base = WinPath(rebuildExtended(base.view(), piece));
    return;
  }
  if (!piece.empty() && isSeparator(piece[0])) {
    // C:\a with \b gives C:\b; without a prefix the base is emptied.
    base.truncate(prefixLength(basePrefix));
  } else if (separatorDue) {
    base.append("\\");
  }
  base.append(piece);
}

WinPath joinPath(const WinPath& base, std::string_view piece) {
  WinPath joined = base;
  appendPath(joined, piece);
  return joined;
}

// Finds the start of the last component, then trims separators and skipped "." pieces before it.
// In C:\a\.\b the last name starts at 7, and trimming stops at 4, giving C:\a.
std::optional<std::string_view> parentPath(std::string_view path) {
  PathComponents components(path);
  auto last = components.nextBack();
  if (!last || last->kind == PathComponentKind::Prefix || last->kind == PathComponentKind::Root)
    return std::nullopt;
  // Everything before `last` that belongs to the prefix, the root or a leading "." stays.
  auto prefix = parsePrefix(path);
  bool extended = prefix && isExtended(prefix->kind);
  // Trimming must not pass this point, or C:\a would lose its root and yield C: instead of C:\.
  std::size_t floor = prefixLength(prefix);
  if (hasRootSeparator(path, prefix)) {
    ++floor;
  } else if (!hasRoot(path, prefix) && floor < path.size() && path[floor] == '.' &&
             (floor + 1 == path.size() || isSeparator(path[floor + 1]))) {
    ++floor;
  }
  // The subtraction is valid because root text, which lies outside the path, has already returned.
  std::size_t end = static_cast<std::size_t>(last->text.data() - path.data());
  if (end < floor) return path.substr(0, end);  // `last` is the leading "." itself
  while (end > floor) {
    if (separates(path[end - 1], extended)) {
      --end;
    } else if (!extended && path[end - 1] == '.' &&
               (end - 1 == floor || isSeparator(path[end - 2]))) {
      --end;
    } else {
      break;
    }
  }
  return path.substr(0, end);
}

std::optional<std::string_view> fileName(std::string_view path) {
  auto last = PathComponents(path).nextBack();
  if (!last || last->kind != PathComponentKind::Name) return std::nullopt;
  return last->text;
}

namespace {

// Length of the stem of a file name: up to its last ".", unless that dot starts the name.
std::size_t stemLength(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
}

}  // namespace

// An empty extension differs from none: "a." gives an empty view, while "a" and ".git" give none.
// For a.tar.gz the result is gz, without the dot.
std::optional<std::string_view> fileExtension(std::string_view path) {
  auto name = fileName(path);
  if (!name) return std::nullopt;
  std::size_t stem = stemLength(*name);
  if (stem == name->size()) return std::nullopt;
  return name->substr(stem + 1);
}

bool setExtension(WinPath& path, std::string_view extension) {
  auto name = fileName(path.view());
  if (!name) return false;
  std::size_t nameStart = static_cast<std::size_t>(name->data() - path.view().data());
  path.truncate(nameStart + stemLength(*name));
  if (!extension.empty()) {
    path.append(".");
    path.append(extension);
  }
  return true;
}

// Adds to what `out` already holds. Joined pairs have a four-byte form, so a three-byte surrogate
// found here is unpaired.
void displayPath(std::string_view path, std::string& out) {
  out.reserve(out.size() + path.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    // ED followed by 80 to 9F is an ordinary character and is copied; A0 to BF marks a surrogate.
    if (static_cast<unsigned char>(path[i]) != 0xED ||
        (static_cast<unsigned char>(path[i + 1]) & 0xE0) != 0xA0)
      continue;
    out.append(path.substr(copied, i - copied));
    out.append("\xEF\xBF\xBD");
    // A sequence cut short by the end of the text is still one replaced character.
    i = std::min(i + 3, path.size()) - 1;
    copied = i + 1;
  }
  out.append(path.substr(copied));
}

}  // namespace tollvane
