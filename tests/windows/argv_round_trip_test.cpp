// Generated argument lists through buildCommandLine and back through CommandLineToArgvW, the
// parser the C runtime's own follows: every list must come back unit for unit.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "process/process.h"

namespace tollvane {
namespace {

// Units that stress the quoting rules, with surrogates paired and unpaired.
std::u16string randomUnits(std::mt19937& random) {
  static constexpr char16_t kPool[] = {u'a', u' ', u'\t', u'"', u'\\', u'\\', u'\\', 0x00E9, 0xD800, 0xDC00,
                                       u'%', u'&', u'^', 0x3042, u'x'};
  std::u16string units;
  const int length = std::uniform_int_distribution<int>(0, 10)(random);
  for (int i = 0; i < length; ++i) {
    if (std::uniform_int_distribution<int>(0, 15)(random) == 0) {
      units += u"\U0001F600";
    } else {
      units += kPool[std::uniform_int_distribution<std::size_t>(0, std::size(kPool) - 1)(random)];
    }
  }
  return units;
}

TEST(ArgvRoundTrip, CommandLineToArgvGivesBackEveryGeneratedList) {
  std::mt19937 random(20240611);
  const std::string program = "C:\\Games\\My Game\\game.exe";
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::u16string> expected;
    std::vector<std::string> arguments;
    const int count = std::uniform_int_distribution<int>(0, 6)(random);
    for (int i = 0; i < count; ++i) {
      expected.push_back(randomUnits(random));
      arguments.push_back(fromWide(expected.back()));
    }
    Result<std::u16string> line = buildCommandLine(program, arguments);
    ASSERT_TRUE(line);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wideChars(line->c_str()), &argc);
    ASSERT_NE(argv, nullptr);
    std::vector<std::u16string> parsed;
    for (int i = 1; i < argc; ++i) parsed.emplace_back(utf16Units(argv[i]));
    std::u16string first(utf16Units(argv[0]));
    LocalFree(argv);
    ASSERT_EQ(fromWide(first), program);
    ASSERT_EQ(parsed, expected) << "command line: " << fromWide(*line);
  }
}

}  // namespace
}  // namespace tollvane
