/*
 * Normalises an absolute Windows path as text alone, without asking the system or the disk.
 * splitRoot first cuts off the root and says where the rest begins; modelFullPathName then
 * collects the remaining segments on a stack, trims them and joins them to the root. Because the
 * root never enters the stack, dot-dot segments cannot remove it.
 */
#include "check/full_path.h"

#include <vector>

namespace tollvane::rules {
namespace {

bool isSlash(char16_t unit) { return unit == u'\\' || unit == u'/'; }

bool isAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

// The next segment from `at`, and `at` moved past it and its separator run.
std::u16string_view nextSegment(std::u16string_view path, std::size_t& at) {
  std::size_t begin = at;
  while (at < path.size() && !isSlash(path[at])) ++at;
  std::u16string_view segment = path.substr(begin, at - begin);
  while (at < path.size() && isSlash(path[at])) ++at;
  return segment;
}

struct Split {
  std::u16string root;   // written with backslashes, without a trailing separator for UNC and device roots
  std::size_t bodyStart;
};

std::optional<Split> splitRoot(std::u16string_view path) {
  if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
    std::size_t at = 2;
    while (at < path.size() && isSlash(path[at])) ++at;
    // Tested on the original third and fourth characters, so only exactly two separators before
    // the period make a device path.
    bool device = path.size() >= 4 && path[2] == u'.' && isSlash(path[3]);
    Split split{device ? u"\\\\.\\" : u"\\\\", 0};
    if (device) at = 4;
    // The server and share (or the device name) belong to the root.
    for (int piece = 0; piece < (device ? 1 : 2); ++piece) {
      std::u16string_view segment = nextSegment(path, at);
      // Added even when no share follows, so a bare \\server gets a root that ends in a backslash.
      if (piece == 1) split.root += u'\\';
      split.root += segment;
    }
    split.bodyStart = at;
    return split;
  }
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == u':') {
    std::size_t at = 2;
    while (at < path.size() && isSlash(path[at])) ++at;
    return Split{std::u16string(path.substr(0, 2)) + u"\\", at};
  }
  if (!path.empty() && isSlash(path[0])) {
    std::size_t at = 0;
    while (at < path.size() && isSlash(path[at])) ++at;
    return Split{u"C:\\", at};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> modelFullPathName(std::u16string_view path) {
  if (path.starts_with(u"\\\\?\\") || path.starts_with(u"\\??\\")) return std::u16string(path);
  std::optional<Split> split = splitRoot(path);
  if (!split) return std::nullopt;

  std::vector<std::u16string> segments;
  std::size_t at = split->bodyStart;
  while (at < path.size()) {
    std::u16string segment(nextSegment(path, at));
    if (segment == u".") continue;
    if (segment == u"..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    // "b." becomes "b", but "b.." keeps both periods here.
    if (segment.size() >= 2 && segment.back() == u'.' && segment[segment.size() - 2] != u'.') segment.pop_back();
    segments.push_back(std::move(segment));
  }
  const bool endsWithSeparator = !path.empty() && isSlash(path.back()) && path.size() > split->bodyStart;
  if (!endsWithSeparator && !segments.empty()) {
    std::u16string& last = segments.back();
    while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.pop_back();
  }

  std::u16string full = split->root;
  bool rootHasSeparator = full.back() == u'\\';
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0 || !rootHasSeparator) full += u'\\';
    full += segments[i];
  }
  if (endsWithSeparator && !segments.empty() && full.back() != u'\\') full += u'\\';
  return full;
}

}  // namespace tollvane::rules
