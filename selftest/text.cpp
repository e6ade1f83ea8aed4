/*
 * Fills lines greedily, word by word, counting bytes and the indent towards the width; a word too
 * long for it gets a line to itself.
 */
#include "selftest/text.h"

namespace tollvane::selftest {

std::string wrapped(std::string_view text, std::string_view indent) {
  constexpr std::size_t kWidth = 100;
  std::string out;
  std::string line;
  while (!text.empty()) {
    std::size_t end = text.find(' ');
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > kWidth) {
      out += std::string(indent) + line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  // The last line is still pending here; empty text gives the indent and a newline.
  return out + std::string(indent) + line + "\n";
}

}  // namespace tollvane::selftest
