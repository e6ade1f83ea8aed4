// Which Wine the tests run under, for the few expectations that depend on it: the setting
// TOLLVANE_WINE that scripts/wine-tool reads, 8 (Debian 12's Wine, the default) or 10 (Debian
// 13's). A test that expects something of one Wine only says which Wine shows what.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace tollvane::test {

inline int wineUnderTest() {
  const char* value = std::getenv("TOLLVANE_WINE");
  return value != nullptr && std::string_view(value) == "10" ? 10 : 8;
}

// What the suites add to the name of a folder that belongs to one Wine (a prefix, a work
// folder), as scripts/wine-run does: nothing for Wine 8, "-wine10" for Wine 10.
inline std::string wineFolderSuffix() { return wineUnderTest() == 8 ? "" : "-wine" + std::to_string(wineUnderTest()); }

}  // namespace tollvane::test
