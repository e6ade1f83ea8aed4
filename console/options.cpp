/*
 * Builds --help text by greedy word wrapping, with each option's help indented below its name.
 */
#include "console/options.h"

namespace tollvane::console {

std::string wrapped(std::string_view text, std::string_view indent, std::size_t width) {
  std::string out;
  std::string line;
  while (!text.empty()) {
    std::size_t end = text.find(' ');
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The 1 is the joining blank: with indent 6 and width 100, a 90-character line takes a
    // 3-letter word but not a 4-letter one. An overlong word exceeds the width on its own line.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
      out.append(indent).append(line).append("\n");
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) out.append(indent).append(line).append("\n");
  return out;
}

std::string optionHelp(std::string_view name, std::string_view value, std::string_view help) {
  std::string text("  ");
  text.append(name);
  if (!value.empty()) text.append(" ").append(value);
  return text.append("\n").append(wrapped(help, "      "));
}

}  // namespace tollvane::console
