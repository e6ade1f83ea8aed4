#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "launcher/resolve.h"

namespace tollvane {
namespace {

// Appends pieces one after another with exactly the result of appendPath piece by piece, but
// without going over the whole path for every piece. appendPath rebuilds a path with an extended
// prefix from all its components each time; here that path's components are kept on a stack
// whose written form is the path itself, so that a name or ".." changes only the end of the text.
class PieceAppender {
 public:
  // The hints size the text and the stack once, so that a long value does not move them again
  // and again as they grow.
  PieceAppender(const WinPath& base, std::size_t textHint, std::size_t pieceHint)
      : path_(base), textHint_(textHint), pieceHint_(pieceHint) {
    path_.reserve(textHint_);
    readPrefix();
  }

  void append(std::string_view piece) {
    if (auto piecePrefix = parsePrefix(piece)) {
      path_.clear();
      path_.append(piece);
      readPrefix();
      return;
    }
    if (prefix_ && isExtended(prefix_->kind) && !piece.empty()) {
      appendToExtended(piece);
      return;
    }
    appendPlain(piece);
  }

  WinPath take() && { return std::move(path_); }

 private:
  // One component on the stack: what it is, and where the text was before it (and before the
  // separator written in front of it). Packed in eight bytes, since a value of millions of pieces
  // puts millions of them on the stack.
  class Written {
   public:
    Written(PathComponentKind kind, std::size_t cutTo)
        : packed_((static_cast<std::uint64_t>(cutTo) << 3) | static_cast<std::uint64_t>(kind)) {}
    PathComponentKind kind() const { return static_cast<PathComponentKind>(packed_ & 7u); }
    std::size_t cutTo() const { return static_cast<std::size_t>(packed_ >> 3); }

   private:
    std::uint64_t packed_;
  };

  // The kind and length of a path's prefix: all that is kept of it while the text changes.
  struct PrefixShape {
    PathPrefixKind kind;
    std::size_t length;
  };

  static std::optional<PrefixShape> prefixShape(std::string_view path) {
    auto prefix = parsePrefix(path);
    if (!prefix) return std::nullopt;
    return PrefixShape{prefix->kind, prefix->length};
  }

  void readPrefix() {
    prefix_ = prefixShape(path_.view());
    stackValid_ = false;
  }

  void appendPlain(std::string_view piece) {
    std::size_t before = path_.size();
    std::size_t prefixLength = prefix_ ? prefix_->length : 0;
    bool separatorDue = before != 0 && !isSeparator(path_.view().back()) &&
                        !(prefix_ && prefix_->kind == PathPrefixKind::Drive &&
                          prefixLength == before);
    if (!piece.empty() && isSeparator(piece[0])) {
      path_.truncate(prefixLength);
    } else if (separatorDue) {
      path_.append("\\");
    }
    path_.append(piece);
    stackValid_ = false;
    // A prefix that ran to the end of the text, or none at all, may have grown with the piece;
    // otherwise what follows the prefix starts with a separator and cannot change it.
    if (!prefix_ || prefixLength >= before) readPrefix();
  }

  void appendToExtended(std::string_view piece) {
    bool rebuilt = !stackValid_;
    if (rebuilt) rebuildStack();
    bool nearPrefix = rebuilt;
    PathComponents components(piece);
    while (auto component = components.next()) {
      switch (component->kind) {
        case PathComponentKind::Root:
          path_.truncate(prefix_->length);
          stack_.erase(stack_.begin() + 1, stack_.end());
          push(PathComponentKind::Root, "\\");
          nearPrefix = true;
          break;
        case PathComponentKind::Parent:
          if (stack_.back().kind() == PathComponentKind::Name) {
            path_.truncate(stack_.back().cutTo());
            stack_.pop_back();
            nearPrefix = nearPrefix || stack_.size() <= kNearPrefix;
          }
          break;
        case PathComponentKind::Name:
          push(PathComponentKind::Name, component->text);
          nearPrefix = nearPrefix || stack_.size() <= kNearPrefix;
          break;
        case PathComponentKind::Prefix:
        case PathComponentKind::Current:
          break;
      }
    }
    if (nearPrefix && !stackMatchesText()) readPrefix();
  }

  // Writes the components of the current text from scratch, as appendPath does.
  void rebuildStack() {
    WinPath old = std::move(path_);
    prefix_ = prefixShape(old.view());
    path_ = WinPath();
    path_.reserve(std::max(old.size() + 1, textHint_));
    stack_.clear();
    stack_.reserve(pieceHint_);
    PathComponents components(old.view());
    while (auto component = components.next()) push(component->kind, component->text);
    stackValid_ = true;
  }

  void push(PathComponentKind kind, std::string_view text) {
    std::size_t cutTo = path_.size();
    if (kind != PathComponentKind::Root && !stack_.empty() &&
        stack_.back().kind() != PathComponentKind::Root)
      path_.append("\\");
    path_.append(kind == PathComponentKind::Root ? std::string_view("\\") : text);
    stack_.emplace_back(kind, cutTo);
  }

  // Whether reading the text again would give the stack's components. Only the prefix and the
  // root separator can read differently (a written "\" after the prefix is a root separator, and
  // a prefix with an empty name or share takes in what follows it), and those depend only on the
  // first few components, so this is asked only after a change near the prefix.
  bool stackMatchesText() {
    auto reread = prefixShape(path_.view());
    if (!reread || reread->length != prefix_->length || reread->kind != prefix_->kind)
      return false;
    bool rootSeparator = reread->length < path_.size() && isSeparator(path_.view()[reread->length]);
    bool stackRoot = stack_.size() > 1 && stack_[1].kind() == PathComponentKind::Root;
    return rootSeparator == stackRoot;
  }

  // How many leading components can still affect how the prefix and root are read.
  static constexpr std::size_t kNearPrefix = 4;

  WinPath path_;
  std::optional<PrefixShape> prefix_;  // of the text, and of the stack's first component
  std::vector<Written> stack_;
  bool stackValid_ = false;
  std::size_t textHint_;
  std::size_t pieceHint_;
};

}  // namespace

WinPath resolveManifestPath(const WinPath& base, std::string_view value) {
  if (isAbsolute(value)) return WinPath(value);
  // Each piece adds at most itself and one separator, so the text never outgrows this hint.
  std::size_t pieces = static_cast<std::size_t>(std::count(value.begin(), value.end(), '/')) + 1;
  PieceAppender appender(base, base.size() + value.size() + 1, pieces + 8);
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t slash = value.find('/', start);
    if (slash == std::string_view::npos) slash = value.size();
    if (slash > start) appender.append(value.substr(start, slash - start));
    start = slash + 1;
  }
  return std::move(appender).take();
}

}  // namespace tollvane
