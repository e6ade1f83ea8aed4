// A manifest held for a moment: an antivirus that scans launch.txt right after the installer wrote
// it holds it without sharing. The launcher tries again a few times before it tells the player to
// run Setup. hold_until_wait.exe holds the file and runs the launcher as its debugger, letting go
// when the launcher starts its Nth wait, so that "a moment" is a step of the launcher rather than
// a time, and counts the waits.
#include "platform/files.h"
#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kNotBuilt =
    "The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.";
const int kRetries = static_cast<int>(rules::kSharingRetryWaits.size());

struct HeldCase {
  const char* name;
  bool holdManifest;  // else another file is held, and launch.txt is free
  bool writeManifest;
  int releaseAt;      // the launcher's wait at which the file is let go; 0: never
  int waits;          // the waits the launcher starts
  bool gameStarts;    // else message 3
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class HeldManifestTest : public LauncherTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldManifestTest, TriesAgainForAMomentThenTellsThePlayerToRunSetup) {
  const HeldCase& c = GetParam();
  ASSERT_TRUE(built(paths.testProgram("hold_until_wait")));
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  if (c.writeManifest) game->writeManifest("exe=probe.exe\n");
  const std::filesystem::path other = game->root() / "readme.txt";
  writeFile(other, "scanned\n");
  const std::filesystem::path held = c.holdManifest ? game->root() / "installer" / "launch.txt" : other;
  const std::filesystem::path report = game->root().parent_path() / "waits.txt";

  ProcessOptions options = SharedSessions::get().wine().command(
      {paths.testProgram("hold_until_wait").string(), windowsPathOf(held), std::to_string(c.releaseAt),
       windowsPathOf(report), windowsPathOf(game->launcher())});
  BoxRun run = runAndCloseBoxes(options, SharedSessions::get().display(),
                                BoxRunOptions{.relay = false, .traceFile = game->root().parent_path() / "trace.txt"});

  EXPECT_FALSE(run.exit.timedOut);
  EXPECT_EQ(readWholeFile(report), "waits=" + std::to_string(c.waits) + "\n") << "the launcher's waits";
  if (c.gameStarts) {
    EXPECT_EQ(run.exit.code, 0);
    EXPECT_TRUE(run.texts.empty()) << run.texts.front().utf8();
    EXPECT_TRUE(waitForReport(game->root() / "report.txt")) << "the game did not start";
  } else {
    EXPECT_EQ(run.exit.code, 1);
    ASSERT_EQ(run.texts.size(), 1u);
    EXPECT_EQ(run.texts[0].utf8(), kNotBuilt);
    EXPECT_EQ(run.windowsClosed, 1);
    EXPECT_FALSE(std::filesystem::exists(game->root() / "report.txt")) << "the game ran";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Held, HeldManifestTest,
    ::testing::Values(
        // Let go during the launcher's first wait, or its last: the game starts.
        HeldCase{"ReleasedAtTheFirstWait", true, true, 1, 1, true},
        HeldCase{"ReleasedAtTheLastWait", true, true, kRetries, kRetries, true},
        // Held for longer: every wait, then message 3.
        HeldCase{"HeldForLonger", true, true, 0, kRetries, false},
        // A manifest read at the first try, or one that is missing, waits for nothing.
        HeldCase{"FreeManifestWaitsForNothing", false, true, 0, 0, true},
        HeldCase{"MissingManifestWaitsForNothing", false, false, 0, 0, false}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tollvane::e2e
