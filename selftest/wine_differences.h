// The cases in which Wine does not behave as Windows does, each with the reason and the Wine
// versions it was seen in. Under one of those Wines such a case still runs and is reported, as a
// known Wine difference rather than a pass or a failure; under another Wine it must pass as on
// Windows, and on Windows the list does not apply.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tollvane::selftest {

struct WineDifference {
  std::string_view caseName;
  std::string_view reason;
  std::array<int, 4> seenIn;  // the major versions of Wine that show it, 0 after the last

  bool seenUnder(int wineMajor) const;
  // "Wine 8", "Wine 8 and 10"
  std::string wines() const;
};

std::span<const WineDifference> wineDifferences();

// The listed difference of a case, whatever Wine it was seen in; nothing when every Wine runs it
// as Windows does.
const WineDifference* wineDifference(std::string_view caseName);

// The major version of a Wine version text ("8.0", "10.0-rc2"): nothing when it has none.
std::optional<int> wineMajor(std::string_view version);

}  // namespace tollvane::selftest
