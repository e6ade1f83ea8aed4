// The failure box itself, through the small program that calls showFailure with a given message.
#include <cstdio>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

// The command that shows a message: every UTF-16 unit in hex, one argument each.
std::vector<std::string> commandFor(const std::filesystem::path& program, std::u16string_view units) {
  // Each unit becomes its own four-digit argument, so NULs and surrogate halves reach the program
  // as plain ASCII: `g` is passed as 0067, and U+1F3AE as the two arguments d83c and dfae.
  std::vector<std::string> command = {program.string()};
  for (char16_t unit : units) {
    // Four hex digits and the terminating NUL; a char16_t never needs more than ffff.
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(unit));
    command.emplace_back(hex);
  }
  return command;
}

class ShowFailureTest : public E2ETest {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the probe
    // program.
    ASSERT_TRUE(built(program()));
  }
  std::filesystem::path program() const { return paths.testProgram("show_failure_probe"); }
};

struct BoxCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::u16string message;
  std::string shown;  // UTF-8
};

class ShowFailureBoxTest : public ShowFailureTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ShowFailureBoxTest, ShowsOneErrorBoxCaptionedTollvaneThenExitsWithOne) {
  const BoxCase& box = GetParam();
  std::filesystem::path folder = testFolder();
  ProcessOptions options = SharedSessions::get().wine().command(commandFor(program(), box.message));
  BoxRun run = runAndCloseBoxes(options, SharedSessions::get().display(), {.traceFile = folder / "trace.txt"});

  EXPECT_FALSE(run.exit.timedOut);
  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(run.windowsClosed, 1);
  EXPECT_FALSE(run.exitedWhileBoxOpen);
  // Fatal, because the lines below index into the list; the same holds for the call list and its
  // four arguments.
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(), box.shown);
  ASSERT_EQ(run.messageBoxCalls.size(), 1u);
  const auto& call = run.messageBoxCalls[0];
  ASSERT_EQ(call.size(), 4u);
  // The arguments stand in MessageBox order: owner, text, caption, type. Only the low 32 bits of
  // the owner and the type are compared.
  EXPECT_EQ(call[0].value & 0xFFFFFFFF, 0u) << "the box has no owner window";
  ASSERT_TRUE(call[2].text);
  EXPECT_EQ(call[2].text->utf8(), "Tollvane");
  EXPECT_EQ(call[3].value & 0xFFFFFFFF, 0x10u) << "error icon, single OK button";
}

// CutAtNul passes its length, 32, because a string built from the bare literal would end at the
// NUL. All 32 units are sent, and the box shows the 13 before the NUL.
INSTANTIATE_TEST_SUITE_P(
    Messages, ShowFailureBoxTest,
    ::testing::Values(
        BoxCase{"Plain", u"launch.txt names no game executable", "launch.txt names no game executable"},
        BoxCase{"Paragraphs", u"The game has not been built yet.\n\nRun Tollvane Setup again.",
                "The game has not been built yet.\n\nRun Tollvane Setup again."},
        BoxCase{"CutAtNul", std::u16string(u"C:\\Games\\X\\ga\0me.exe is missing.", 32), "C:\\Games\\X\\ga"},
        BoxCase{"AboveBmp", u"C:\\Spiele\\\U0001F3AE\\game.exe is missing.",
                "C:\\Spiele\\\xF0\x9F\x8E\xAE\\game.exe is missing."}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST_F(ShowFailureTest, WithoutADisplayExitsWithOneAtOnce) {
  ProcessOptions options = SharedSessions::get().wine().command(commandFor(program(), u"no display"));
  auto started = std::chrono::steady_clock::now();
  // Nothing closes a box here, so a program waiting on one would run into the 30 s limit and be
  // reported as timed out. The measured time is only recorded.
  ExitStatus status = runProcess(options, 30s);
  EXPECT_FALSE(status.timedOut) << "it waited for a box nobody can see";
  EXPECT_EQ(status.code, 1);
  RecordProperty("seconds", std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()));
}

// USER32 is loaded only for the box; when it cannot be loaded at all (Wine told to leave it out),
// there is no box, and the run ends with status 1 all the same.
TEST_F(ShowFailureTest, WithoutUser32ExitsWithOne) {
  ProcessOptions options = SharedSessions::get().wine().command(commandFor(program(), u"no user32"));
  // In Wine's override syntax an empty value after the equals sign disables that DLL.
  options.setEnvironment.emplace_back("WINEDLLOVERRIDES", "mscoree=;mshtml=;user32=");
  ExitStatus status = runProcess(options, 30s);
  EXPECT_FALSE(status.timedOut);
  EXPECT_EQ(status.code, 1);
}

}  // namespace
}  // namespace tollvane::e2e
