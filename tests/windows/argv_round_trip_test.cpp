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

// A store client quotes its arguments as buildCommandLine does; passed on by the launcher after the
// manifest's, they come back from the game's line as the list the store meant, and splitArguments
// (for a batch script) reads the launcher's own line the same way.
TEST(ArgvRoundTrip, ForwardedArgumentsComeBackAfterTheManifestsOnes) {
  testing::ArgumentLists lists(20261214);
  const std::string program = "C:\\Games\\My Game\\game.exe";
  std::vector<std::string> manifest;
  std::vector<std::string> store;
  for (int round = 0; round < kLists / 10; ++round) {
    std::vector<std::u16string> expected = lists.next();
    const std::vector<std::u16string> passedOn = lists.next();
    manifest.clear();
    store.clear();
    for (const std::u16string& units : expected) manifest.push_back(fromWide(units));
    for (const std::u16string& units : passedOn) store.push_back(fromWide(units));

    Result<std::u16string> launcherLine = buildCommandLine("C:\\Games\\My Game\\tollvane.exe", store);
    ASSERT_TRUE(launcherLine) << "round " << round;
    const std::u16string_view forwarded = argumentsAfterProgramName(*launcherLine);
    ASSERT_EQ(splitArguments(forwarded), passedOn) << "round " << round << ": " << fromWide(*launcherLine);

    Result<std::u16string> line = buildCommandLine(program, manifest, forwarded);
    ASSERT_TRUE(line) << "round " << round;
    expected.insert(expected.end(), passedOn.begin(), passedOn.end());
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wideChars(line->c_str()), &argc);
    ASSERT_NE(argv, nullptr) << "round " << round;
    std::optional<std::string> difference = differenceFrom(argv, argc, expected);
    LocalFree(argv);
    ASSERT_FALSE(difference) << "round " << round << ": " << *difference << "\ncommand line: " << fromWide(*line);
  }
}

}  // namespace
}  // namespace tollvane
