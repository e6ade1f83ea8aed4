/*
 * Stateless helpers that work on bytes, not on decoded characters. The trims narrow a view and
 * copy nothing, so their result is valid only as long as the caller's text. Both comparisons fold
 * case through one helper that changes A to Z alone, so bytes of multi-byte characters must match
 * exactly, whatever the locale.
 */
#include "check/text.h"

#include <algorithm>
#include <vector>

namespace tollvane::check {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "`";
  out += text;
  out += "`";
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeadingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimBlanks(std::string_view text) {
  text = trimLeadingBlanks(text);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
  // Three rows of the distance matrix: two back for the swap of neighbours.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]);
      // Deletion, insertion, then substitution or match. Units are bytes: "é" (two bytes) against
      // "e" costs 2.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      // The swap builds on the row two back: for "ab" and "ba" the three edits above give 2,
      // before[0] + 1 gives 1.
      if (i > 1 && j > 1 && lowerAscii(a[i - 1]) == lowerAscii(b[j - 2]) && lowerAscii(a[i - 2]) == lowerAscii(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // The order matters: row i-1 moves to `before`, row i to `previous`, and the oldest row
    // becomes scratch space.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  // The last swap left the final row here; with `a` empty it is still the first row, giving
  // b.size().
  return previous[b.size()];
}

std::size_t characterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool equalFoldingAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace tollvane::check
