/*
 * Keeps the fixed table of cases that go differently under Wine and looks things up in it.
 * wineDifference finds a case's row by its exact name, and the row then tells whether it applies
 * to a given major version and names its versions for a report. wineMajor makes the number that
 * seenUnder takes.
 */
#include "selftest/wine_differences.h"

#include <charconv>

namespace tollvane::selftest {
namespace {

constexpr std::string_view kPercentInCmd =
    "Wine 8's cmd.exe does not remove the %%cd:~,% escape that keeps Windows' cmd.exe from expanding a % in an "
    "argument, and expands %PATH% where the script hands its arguments on";
constexpr std::string_view kLongProgramPath =
    "Wine cannot start a program whose path is longer than 260 characters: the self-test cannot start the "
    "launcher in that folder";

}  // namespace

bool WineDifference::seenUnder(int wineMajor) const {
  for (int version : seenIn) {
    // Zeros fill the unused places, so a version of 0 must not match them.
    if (version == wineMajor && version != 0) return true;
  }
  return false;
}

std::string WineDifference::wines() const {
  std::string text = "Wine";
  std::size_t count = 0;
  for (int version : seenIn) count += version != 0;
  std::size_t written = 0;
  for (int version : seenIn) {
    if (version == 0) continue;
    // For 8, 9 and 10 count is 3: a comma goes before 9, and "and" before 10, when written is 2.
    text += written == 0 ? " " : written + 1 == count ? " and " : ", ";
    text += std::to_string(version);
    ++written;
  }
  return text;
}

std::span<const WineDifference> wineDifferences() {
  // Seen with the self-test kit under Debian 12's Wine 8.0 and Debian 13's Wine 10.0.
  static constexpr std::array<WineDifference, 7> kDifferences = {{
      {"forward.batch_percent", kPercentInCmd, {8}},
      {"batch.percent", kPercentInCmd, {8}},
      {"environment.block_order",
       "Wine takes WINE*, SystemDrive and SystemRoot out of the block a program passes and appends them at the end",
       {8, 10}},
      {"long_path.launcher_folder", kLongProgramPath, {8, 10}},
      {"long_path.game_folder", kLongProgramPath, {8, 10}},
      {"long_path.box", kLongProgramPath, {8, 10}},
      {"box.planted_dll",
       "Wine loads its own DLL for a system DLL's name, never one planted in the program's folder, so the check "
       "proves nothing there (the control shows it)",
       {8, 10}},
  }};
  // The table is static, so the span stays valid after the return.
  return kDifferences;
}

const WineDifference* wineDifference(std::string_view caseName) {
  for (const WineDifference& difference : wineDifferences()) {
    if (difference.caseName == caseName) return &difference;
  }
  return nullptr;
}

std::optional<int> wineMajor(std::string_view version) {
  int major = 0;
  auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), major);
  // from_chars stops at the first character that is no digit, so "10.0-rc2" gives 10. Text without
  // a leading number, a number too large for int, zero and negatives give nothing.
  if (error != std::errc() || end == version.data() || major <= 0) return std::nullopt;
  return major;
}

}  // namespace tollvane::selftest
