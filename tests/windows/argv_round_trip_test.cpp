// A million generated argument lists through buildCommandLine and back through CommandLineToArgvW,
// the parser the C runtime's own follows: every list must come back unit for unit. (Real starts of
// the probe game with lists from the same generator are in start_process_test.)
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "process/process.h"
#include "tests/support/argument_lists.h"

namespace tollvane {
namespace {

constexpr int kLists = 1'000'000;

// The units of argv[first...] against the expected list; nothing when they agree.
std::optional<std::string> differenceFrom(LPWSTR* argv, int argc, const std::vector<std::u16string>& expected) {
  if (static_cast<std::size_t>(argc) != expected.size() + 1) return "argc " + std::to_string(argc);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::u16string_view(utf16Units(argv[i + 1])) != expected[i]) {
      return "argument " + std::to_string(i) + " came back as " + fromWide(utf16Units(argv[i + 1]));
    }
  }
  return std::nullopt;
}

TEST(ArgvRoundTrip, CommandLineToArgvGivesBackAMillionGeneratedLists) {
  testing::ArgumentLists lists(20240611);
  const std::string program = "C:\\Games\\My Game\\game.exe";
  const auto started = std::chrono::steady_clock::now();
  std::size_t arguments = 0;
  std::vector<std::string> texts;
  for (int round = 0; round < kLists; ++round) {
    std::vector<std::u16string> expected = lists.next();
    texts.clear();
    for (const std::u16string& units : expected) texts.push_back(fromWide(units));
    arguments += expected.size();

    Result<std::u16string> line = buildCommandLine(program, texts);
    ASSERT_TRUE(line) << "round " << round;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wideChars(line->c_str()), &argc);
    ASSERT_NE(argv, nullptr) << "round " << round;
    std::optional<std::string> difference = differenceFrom(argv, argc, expected);
    const bool programBack = argc > 0 && fromWide(utf16Units(argv[0])) == program;
    LocalFree(argv);
    ASSERT_TRUE(programBack) << "round " << round << ": " << fromWide(*line);
    ASSERT_FALSE(difference) << "round " << round << ": " << *difference << "\ncommand line: " << fromWide(*line);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("lists", kLists);
  RecordProperty("arguments", static_cast<int>(arguments));
  RecordProperty("seconds", std::to_string(seconds));
  std::printf("%d lists, %zu arguments in %.1f s\n", kLists, arguments, seconds);
}

}  // namespace
}  // namespace tollvane
