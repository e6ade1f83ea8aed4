// The suite's own Wine starts: every program, and what it starts, runs without address-space
// randomisation, so that no start can die of the loader's heap covering the shared user data.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

constexpr unsigned long kNoAddressRandomisation = 0x0040000;  // ADDR_NO_RANDOMIZE

struct StartCase {
  const char* name;
  ProcessOptions (WineSession::*start)(const std::vector<std::string>&) const;
  friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
};

class WineStartTest : public E2ETest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(WineStartTest, TheProgramAndItsChildRunWithoutAddressRandomisation) {
  const std::filesystem::path program = paths.testProgram("report_personality");
  ASSERT_TRUE(built(program));
  const std::filesystem::path folder = testFolder();
  const WineSession& wine = SharedSessions::get().wine();
  std::optional<std::string> output =
      captureOutput((wine.*GetParam().start)({program.string(), "child"}), std::chrono::seconds(60), folder / "out.txt");
  ASSERT_TRUE(output) << "report_personality.exe failed";

  // One line of its own, one of the child it started.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < output->size();) {
    std::size_t end = output->find('\n', at);
    if (end == std::string::npos) end = output->size();
    lines.push_back(output->substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 2u) << *output;
  for (const std::string& line : lines) {
    ASSERT_EQ(line.rfind("personality ", 0), 0u) << line;
    const unsigned long personality = std::stoul(line.substr(12), nullptr, 16);
    EXPECT_NE(personality & kNoAddressRandomisation, 0u) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, WineStartTest,
                         ::testing::Values(StartCase{"Loader64", &WineSession::command},
                                           StartCase{"WineCommand", &WineSession::command32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tollvane::e2e
