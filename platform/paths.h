// Windows paths held as WTF-8 text and handled by pure text rules: nothing here touches the file
// system, the current directory or letter case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tollvane {

// `\` and `/` both separate components (only `\` does after an extended prefix). Works on bytes
// of WTF-8 text and on UTF-16 units alike.
template <class Unit>
constexpr bool isSeparator(Unit unit) noexcept {
  return unit == Unit('\\') || unit == Unit('/');
}

// An owned Windows path in WTF-8. Appending keeps the WTF-8 rule: an unpaired high surrogate at
// the end joined with an unpaired low surrogate at the start of the appended text becomes the
// four-byte form of the code point they make together.
class WinPath {
 public:
  WinPath() = default;
  explicit WinPath(std::string text) : text_(std::move(text)) {}
  explicit WinPath(std::string_view text) : text_(text) {}

  const std::string& text() const noexcept { return text_; }
  std::string_view view() const noexcept { return text_; }
  bool empty() const noexcept { return text_.empty(); }
  std::size_t size() const noexcept { return text_.size(); }

  // Appends bytes by the WTF-8 concatenation rule.
  void append(std::string_view text);
  // Cuts the text to its first `size` bytes (always at a character boundary for the callers).
  void truncate(std::size_t size) { text_.resize(size); }
  void clear() noexcept { text_.clear(); }
  void reserve(std::size_t size) { text_.reserve(size); }

  friend bool operator==(const WinPath&, const WinPath&) = default;

 private:
  std::string text_;
};

enum class PathPrefixKind {
  ExtendedName,   // \\?\name
  ExtendedUnc,    // \\?\UNC\server\share
  ExtendedDrive,  // \\?\C:
  Device,         // \\.\name
  UncShare,       // \\server\share
  Drive,          // C:
};

// The three kinds that begin \\?\, under which Windows does no normalising of its own.
constexpr bool isExtended(PathPrefixKind kind) noexcept {
  return kind == PathPrefixKind::ExtendedName || kind == PathPrefixKind::ExtendedUnc ||
         kind == PathPrefixKind::ExtendedDrive;
}

struct PathPrefix {
  PathPrefixKind kind;
  std::size_t length;     // bytes of the path that form the prefix text
  std::string_view name;  // ExtendedName, Device; server for ExtendedUnc and UncShare
  std::string_view share; // ExtendedUnc, UncShare
  char driveLetter = 0;   // ExtendedDrive, Drive; upper case
};

std::optional<PathPrefix> parsePrefix(std::string_view path);
bool hasRoot(std::string_view path);
bool isAbsolute(std::string_view path);

enum class PathComponentKind { Prefix, Root, Current, Parent, Name };

struct PathComponent {
  PathComponentKind kind;
  std::string_view text;  // as written in the path; "\" for Root, "." and ".." for the others

  friend bool operator==(const PathComponent&, const PathComponent&) = default;
};

// The components of a path, taken front to back with next() and back to front with nextBack();
// the two ends meet without giving a component twice.
class PathComponents {
 public:
  explicit PathComponents(std::string_view path);
  std::optional<PathComponent> next();
  std::optional<PathComponent> nextBack();

 private:
  std::optional<PathComponent> bodyComponent(std::size_t begin, std::size_t end) const;

  std::string_view path_;
  std::optional<PathPrefix> prefix_;
  bool extended_ = false;       // only "\" separates the body, and "." is a Current component
  PathComponent head_[2]{};     // the prefix and then the root or a leading ".", those it has
  std::size_t headCount_ = 0;
  std::size_t headFront_ = 0;   // head components given from the front
  std::size_t headBack_ = 0;    // end of the head components not yet given from the back
  std::size_t front_ = 0;       // body bytes consumed from the front
  std::size_t back_ = 0;        // end of the body bytes not yet consumed from the back
};

PathComponents pathComponents(std::string_view path);

// Appends `piece` to `base` by the Windows rules: a prefixed piece replaces the base, a rooted
// piece cuts the base back to its prefix, otherwise a separator is written when due. A base with
// an extended prefix is rebuilt from components, resolving "." and "..".
void appendPath(WinPath& base, std::string_view piece);

// A copy of `base` with `piece` appended.
WinPath joinPath(const WinPath& base, std::string_view piece);

// The leading part of the path, as a view of the same text; none for a path that is empty or ends
// in a prefix or root.
std::optional<std::string_view> parentPath(std::string_view path);

std::optional<std::string_view> fileName(std::string_view path);
std::optional<std::string_view> fileExtension(std::string_view path);

// Replaces the extension of the file name; false and no change when the path has no file name.
// `extension` must not contain a separator.
bool setExtension(WinPath& path, std::string_view extension);

// Writes the path for a message: unchanged, except that each unpaired surrogate becomes U+FFFD.
void displayPath(std::string_view path, std::string& out);

}  // namespace tollvane
