// The cases in which Wine does not behave as Windows does, each with the reason. Under Wine such a
// case still runs and is reported, as a known Wine difference rather than a pass or a failure;
// on Windows the list does not apply.
#pragma once

#include <span>
#include <string_view>

namespace tollvane::selftest {

struct WineDifference {
  std::string_view caseName;
  std::string_view reason;
};

std::span<const WineDifference> wineDifferences();

// The reason for a case, or nothing when Wine runs it as Windows does.
const WineDifference* wineDifference(std::string_view caseName);

}  // namespace tollvane::selftest
