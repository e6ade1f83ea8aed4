/*
 * Keeps a fixed table that pairs a self-test case's name with the reason Wine departs from Windows
 * there, and finds a case's entry by comparing names one after another.
 */
#include "selftest/wine_differences.h"

#include <array>

namespace tollvane::selftest {
namespace {

constexpr std::string_view kPercentInCmd =
    "Wine's cmd.exe does not remove the %%cd:~,% escape that keeps Windows' cmd.exe from expanding a % in an "
    "argument, and expands %PATH% where the script hands its arguments on";
constexpr std::string_view kLongProgramPath =
    "Wine 8 cannot start a program whose path is longer than 260 characters: the self-test cannot start the "
    "launcher in that folder";

}  // namespace

std::span<const WineDifference> wineDifferences() {
  // Static storage keeps the returned span valid after the call. The size must match the entries:
  // a larger one would leave blank entries at the end.
  static constexpr std::array<WineDifference, 7> kDifferences = {{
      {"forward.batch_percent", kPercentInCmd},
      {"batch.percent", kPercentInCmd},
      {"environment.block_order",
       "Wine takes WINE*, SystemDrive and SystemRoot out of the block a program passes and appends them at the end"},
      {"long_path.launcher_folder", kLongProgramPath},
      {"long_path.game_folder", kLongProgramPath},
      {"long_path.box", kLongProgramPath},
      {"box.planted_dll",
       "Wine loads its own DLL for a system DLL's name, never one planted in the program's folder, so the check "
       "proves nothing there (the control shows it)"},
  }};
  return kDifferences;
}

// The name must match in full: `long_path` alone finds nothing. The pointer leads into the static
// table, so nobody frees it.
const WineDifference* wineDifference(std::string_view caseName) {
  for (const WineDifference& difference : wineDifferences()) {
    if (difference.caseName == caseName) return &difference;
  }
  return nullptr;
}

}  // namespace tollvane::selftest
