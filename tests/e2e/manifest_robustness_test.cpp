// Manifests as they come from the field, damaged or odd: each ends in the right box or a correct
// start, never in a crash, a hang or a second box.
#include <random>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::string_literals;

// The name becomes the end of the gtest test name, so it must be unique and hold only letters,
// digits and underscores. The manifest is a std::string because some cases hold NUL bytes.
struct ManifestCase {
  const char* name;
  std::string manifest;
  std::string expectedBox;  // empty: the game starts; "{game}" stands for the game folder
};

// gtest finds this overload by argument-dependent lookup and prints the case's name; without it,
// it would dump the struct's raw bytes.
void PrintTo(const ManifestCase& manifest, std::ostream* out) { *out << manifest.name; }

// The seed is fixed and the standard defines mt19937's output, so each run tests the same bytes
// and a failure can be repeated.
std::string randomBytes(std::size_t size) {
  std::mt19937 generator(20240611);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Ten mebibytes of valid but meaningless lines, with the one line that matters at the very end.
std::string tenMebibytesOfLinesThen(std::string_view last) {
  std::string text;
  // This line is 48 bytes long, so the loop stops after 218454 copies, 32 bytes past ten
  // mebibytes. Its closing newline puts the last line at the start of a line of its own.
  const std::string line = "junk line with = signs = and # marks, not a key\n";
  while (text.size() < 10 * 1024 * 1024) text += line;
  text += last;
  return text;
}

const std::string kNotBuilt =
    "The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.";
const std::string kMissingTail = " is missing.\n\nRun Tollvane Setup again to rebuild the game.";

std::vector<ManifestCase> manifestCases() {
  // Literals with a NUL need the s suffix: without it the string would end at the NUL, and
  // "exe=pro\0be.exe" would arrive as "exe=pro". The byte order mark is a literal of its own
  // because the e of exe is a hex digit and would be read as part of the \xBF escape.
  return {
      {"ByteOrderMarkHidesTheFirstKey", "\xEF\xBB\xBF" "exe=probe.exe\n", "launch.txt names no game executable"},
      {"ByteOrderMarkThenALaterExe", "\xEF\xBB\xBF" "exe=missing.exe\nexe=probe.exe\n", ""},
      {"CarriageReturnOnlyLineEndsMakeOneLine", "exe=probe.exe\rstdout=out.txt\r",
       "{game}\\probe.exe\rstdout=out.txt" + kMissingTail},
      {"CarriageReturnLineFeedLineEnds", "exe=probe.exe\r\nstdout=out.txt\r\n", ""},
      {"NulInsideTheExecutableShowsThePathUpToIt", "exe=pro\0be.exe\n"s, "{game}\\pro"},
      {"NulInsideAnArgument", "exe=probe.exe\narg=a\0b\n"s,
       "Could not start {game}\\probe.exe: nul byte found in provided data"},
      {"NulInsideAnEnvironmentValue", "exe=probe.exe\nenv=GAME=a\0b\n"s,
       "Could not start {game}\\probe.exe: nul byte found in provided data"},
      {"NulInsideAnOutputFileName", "exe=probe.exe\nstdout=out\0.txt\n"s, ""},
      {"EncodedSurrogateIsNotUtf8", "exe=probe\xED\xA0\x80.exe\n", kNotBuilt},
      {"TenMebibytesOfRandomBytes", randomBytes(10 * 1024 * 1024), kNotBuilt},
      {"TenMebibytesOfLinesBeforeTheExe", tenMebibytesOfLinesThen("exe=probe.exe\n"), ""},
      {"OnlyKeylessAndBlankLines", "=probe.exe\n \t \n\n=\n", "launch.txt names no game executable"},
  };
}

class ManifestRobustnessTest : public LauncherTest, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestRobustnessTest, EndsInTheRightBoxOrACorrectStart) {
  const ManifestCase& manifest = GetParam();
  std::unique_ptr<GameFolder> game = makeGame();
  // The probe is there in each case, so a box comes from the manifest and not from a game folder
  // without its program.
  game->copyInto(probe(), "probe.exe");
  game->writeManifest(manifest.manifest);

  if (manifest.expectedBox.empty()) {
    ExitStatus status = launch(*game);
    EXPECT_FALSE(status.timedOut);
    EXPECT_EQ(status.code, 0);
    std::optional<probe::ProbeReport> report = waitForReport(game->root() / "report.txt");
    ASSERT_TRUE(report);
    // Only the program's own name: nothing else in the manifest may have turned into an argument.
    EXPECT_EQ(report->argv.size(), 1u);
    return;
  }
  BoxRun run = launchExpectingBox(*game);
  EXPECT_FALSE(run.exit.timedOut);
  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(run.windowsClosed, 1);
  // Stops here on any other count, since the next line reads the first text.
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(), withGamePath(manifest.expectedBox, *game));
  EXPECT_FALSE(std::filesystem::exists(game->root() / "report.txt"));
}

INSTANTIATE_TEST_SUITE_P(Manifests, ManifestRobustnessTest, ::testing::ValuesIn(manifestCases()),
                         [](const ::testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tollvane::e2e
