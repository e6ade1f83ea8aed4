// Letter case as the manifest's and the messages file's keywords, tags and share names compare it:
// ASCII letters only, so that no locale and no letter beyond ASCII changes what matches.
#pragma once

#include <string_view>

namespace tollvane {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace tollvane
