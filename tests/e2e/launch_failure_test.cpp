// Every failure of the launch sequence that Wine can produce: one box with the step's text,
// captioned "Tollvane", exit status 1 once it is closed, and no game started.
#include <cctype>
#include <functional>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

// Expected for all five ways the manifest itself cannot be read: no folder, no file, a folder in
// its place, bytes that are not UTF-8, or a link to nothing.
constexpr std::string_view kNotBuilt =
    "The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.";
constexpr std::string_view kNoExecutable = "launch.txt names no game executable";
// Starts with a space because missing() appends it straight to the path.
constexpr std::string_view kMissingTail = " is missing.\n\nRun Tollvane Setup again to rebuild the game.";

struct FailureCase {
  const char* name;
  // Runs before the test takes its snapshot, so whatever it creates counts as the state the launch
  // must leave alone.
  std::function<void(const GameFolder&, const std::filesystem::path& probe)> layOut;
  std::string expectedText;  // "{game}" stands for the game folder's Windows path
  bool writesNothing = true;  // fails before the output files are opened
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FailureCase's
// namespace; without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

std::string missing(std::string_view path) { return std::string(path) + std::string(kMissingTail); }

// A manifest that would also create output files, so that opening them too early shows.
constexpr std::string_view kOutputs = "stdout=out.txt\nstderr=err.txt\n";

// Each name becomes the suffix of a test name, so it must be unique and made of letters, digits or
// underscores only.
std::vector<FailureCase> failureCases() {
  return {
      {"NoInstallerFolder", [](const GameFolder&, auto&) {}, std::string(kNotBuilt)},
      {"NoManifestInInstallerFolder",
       [](const GameFolder& game, auto&) { std::filesystem::create_directories(game.root() / "installer"); },
       std::string(kNotBuilt)},
      {"ManifestIsAFolder",
       [](const GameFolder& game, auto&) { std::filesystem::create_directories(game.root() / "installer" / "launch.txt"); },
       std::string(kNotBuilt)},
      {"ManifestNotUtf8",
       [](const GameFolder& game, const auto& probe) {
         // The probe is really there, so the bad bytes are the only thing that can stop this
         // launch.
         game.copyInto(probe, "probe.exe");
         // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is "(" and cannot continue it. The bad
         // line comes last: a launcher that acted on the good lines before it would start the
         // probe and fail the test.
         game.writeManifest(std::string("exe=probe.exe\n") + std::string(kOutputs) + "arg=\xC3\x28\n");
       },
       std::string(kNotBuilt)},
      {"ManifestIsADanglingLink",
       [](const GameFolder& game, auto&) {
         std::filesystem::create_directories(game.root() / "installer");
         // The directory entry exists although its target does not, so finding the name is not
         // enough: the file has to be readable.
         std::filesystem::create_symlink(game.root() / "nowhere.txt", game.root() / "installer" / "launch.txt");
       },
       std::string(kNotBuilt)},
      {"EmptyManifest", [](const GameFolder& game, auto&) { game.writeManifest(""); }, std::string(kNoExecutable)},
      {"OnlyCommentsAndOtherKeys",
       [](const GameFolder& game, auto&) {
         // None of these lines counts as an exe key: a comment, leading blanks, capitals, a blank
         // before the equals sign. Accepting any of them would change the text shown.
         game.writeManifest("# exe=probe.exe\n  exe=probe.exe\nEXE=probe.exe\nexe =probe.exe\narg=x\n" +
                            std::string(kOutputs));
       },
       std::string(kNoExecutable)},
      {"ExecutableMissing",
       [](const GameFolder& game, auto&) { game.writeManifest("exe=bin/game.exe\n" + std::string(kOutputs)); },
       missing("{game}\\bin\\game.exe")},
      {"ExecutableIsAFolder",
       [](const GameFolder& game, auto&) {
         // Something does exist at the executable's path, so this case tells a check for a file
         // from a check for mere existence.
         std::filesystem::create_directories(game.root() / "bin" / "game.exe");
         game.writeManifest("exe=bin/game.exe\n" + std::string(kOutputs));
       },
       missing("{game}\\bin\\game.exe")},
      {"EmptyExecutableIsTheGameFolder",
       [](const GameFolder& game, auto&) { game.writeManifest("exe=\n" + std::string(kOutputs)); },
       missing("{game}")},
      {"ExecutableLinksToAFolder",
       [](const GameFolder& game, auto&) {
         std::filesystem::create_directories(game.root() / "real");
         // The folder is reached through a link here, and the message must name the link, not its
         // target.
         std::filesystem::create_directory_symlink(game.root() / "real", game.root() / "game.exe");
         game.writeManifest("exe=game.exe\n" + std::string(kOutputs));
       },
       missing("{game}\\game.exe")},
      {"WorkingDirectoryMissing",
       [](const GameFolder& game, const auto& probe) {
         game.copyInto(probe, "probe.exe");
         // The output paths are absolute because relative ones are resolved against the working
         // directory, which does not exist in this case.
         game.writeManifest("exe=probe.exe\ncwd=nowhere\nstdout=" + windowsPathOf(game.root() / "out.txt") +
                            "\nstderr=" + windowsPathOf(game.root() / "err.txt") + "\n");
       },
       "Could not start {game}\\probe.exe: Directory name invalid. (os error 267)", false},
      {"ExecutableNotAProgram",
       [](const GameFolder& game, auto&) {
         // The file exists and so gets past the "is missing" step; only the attempt to start it
         // fails, with Windows error 193.
         writeFile(game.root() / "game.exe", "this is not a program\n");
         game.writeManifest("exe=game.exe\n");
       },
       "Could not start {game}\\game.exe: Bad EXE format for game.exe. (os error 193)", false},
  };
}

class LaunchFailureTest : public LauncherTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LaunchFailureTest, ShowsTheStepsMessageOnceAndStartsNothing) {
  const FailureCase& failure = GetParam();
  std::unique_ptr<GameFolder> game = makeGame();
  failure.layOut(*game, probe());
  // Taken after the layout and before the launch, so a difference can only come from the launch.
  std::string before = snapshotOf(game->root());

  BoxRun run = launchExpectingBox(*game);

  EXPECT_FALSE(run.exit.timedOut);
  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(run.windowsClosed, 1) << "exactly one box captioned Tollvane, closed by the player";
  EXPECT_FALSE(run.exitedWhileBoxOpen);
  // An assertion rather than an expectation, since the next line reads element 0.
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(), withGamePath(failure.expectedText, *game));
  ASSERT_EQ(run.messageBoxCalls.size(), 1u);
  // Argument 3 is uType, a 32-bit value traced from a wider slot, hence the mask. Equality with
  // 0x10 also rules out other flags, so the box has just an OK button.
  EXPECT_EQ(run.messageBoxCalls[0].at(3).value & 0xFFFFFFFF, 0x10u) << "error icon";
  EXPECT_FALSE(std::filesystem::exists(game->root() / "report.txt")) << "the game ran";
  // The two cases that fail in the start itself skip this: they do reach CreateProcessW, and one
  // of them creates output files first.
  if (failure.writesNothing) {
    EXPECT_TRUE(run.createProcessCalls.empty());
    EXPECT_EQ(snapshotOf(game->root()), before) << "a launch that fails before the start changes nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, LaunchFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A start that fails has already created and truncated the output files, and left them empty.
TEST_F(LauncherTest, StartFailureLeavesTheOutputFilesCreatedAndEmpty) {
  std::unique_ptr<GameFolder> game = makeGame();
  game->copyInto(probe(), "probe.exe");
  // Only err.txt exists beforehand, so one file shows truncation and the other creation.
  writeFile(game->root() / "err.txt", "left over from the last run\n");
  game->writeManifest("exe=probe.exe\ncwd=nowhere\nstdout=" + windowsPathOf(game->root() / "out.txt") +
                      "\nstderr=" + windowsPathOf(game->root() / "err.txt") + "\n");

  BoxRun run = launchExpectingBox(*game);

  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(game->root() / "out.txt"));
  EXPECT_TRUE(std::filesystem::exists(game->root() / "err.txt"));
  EXPECT_EQ(readWholeFile(game->root() / "out.txt"), "");
  EXPECT_EQ(readWholeFile(game->root() / "err.txt"), "");
}

// One DLL search of a +module trace: the thread that searched, the DLL, and the folders searched
// (nothing when Wine searched no list, as for a module already loaded).
struct DllSearch {
  std::string thread;
  std::string dll;
  std::optional<std::string> folders;
};

// Reads lines such as 0024:trace:module:load_dll looking for L"a.dll" in L"C:\\x", which gives
// thread "0024", DLL "a.dll" and folders "C:\x". The order of the trace is kept, and repeated
// searches stay separate entries.
std::vector<DllSearch> dllSearches(const std::string& trace) {
  std::vector<DllSearch> searches;
  constexpr std::string_view kMarker = ":trace:module:load_dll looking for ";
  for (std::size_t at = trace.find(kMarker); at != std::string::npos; at = trace.find(kMarker, at + 1)) {
    const std::size_t lineStart = trace.rfind('\n', at) + 1;  // npos + 1 is 0
    DllSearch search{trace.substr(lineStart, at - lineStart), {}, {}};
    std::size_t position = at + kMarker.size();
    // Parsing moves position past the closing quote, which is where the check for " in " must
    // begin.
    std::optional<TracedString> dll = parseTracedString(trace, position);
    if (!dll) continue;
    search.dll = dll->utf8();
    // The L marks a quoted wide string; anything else after " in " leaves folders unset.
    if (trace.compare(position, 4, " in ") == 0 && trace.compare(position + 4, 1, "L") == 0) {
      position += 4;
      if (std::optional<TracedString> folders = parseTracedString(trace, position)) search.folders = folders->utf8();
    }
    searches.push_back(std::move(search));
  }
  return searches;
}

std::string lowerCase(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which UTF-8
  // bytes become where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What the box loads (Common Controls 6, the theme, input methods) is searched for in the system
// folder alone, never in the game folder, where a DLL planted beside the signed launcher would be
// loaded into it. (Wine prefers its own copy of a DLL it builds in, so only the search shows this.)
TEST_F(LauncherTest, TheBoxLoadsItsDllsFromTheSystemFolderOnly) {
  std::unique_ptr<GameFolder> game = makeGame();
  // A missing executable is the cheapest way to a box: no game starts whose own loads would mix
  // into the trace.
  game->writeManifest("exe=missing.exe\n");
  const std::filesystem::path traceFile = game->root().parent_path() / "modules.txt";
  BoxRun run = runAndCloseBoxes(SharedSessions::get().wine().command({game->launcher().string()}),
                                SharedSessions::get().display(),
                                {.relay = false, .traceLoads = true, .traceModules = true, .traceFile = traceFile});
  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(run.windowsClosed, 1);
  const std::string trace = readWholeFile(traceFile);
  EXPECT_NE(lowerCase(trace).find("microsoft.windows.common-controls"), std::string::npos)
      << "the box was drawn without its visual style";

  // The launcher's thread is the one that looked up its executable.
  const std::string exe = "L\"" + windowsPathOf(game->launcher()) + "\"";
  std::string escapedExe;
  // Wine doubles backslashes inside traced strings, so C:\a has to be looked for as C:\\a.
  for (char c : exe) escapedExe += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::size_t exeLine = trace.find(":trace:module:get_load_order looking for " + escapedExe);
  ASSERT_NE(exeLine, std::string::npos) << "no +module trace of the launcher";
  // Cut exactly as dllSearches cuts its thread field, from the line start to the marker, so that
  // the two compare equal.
  const std::string launcherThread = trace.substr(trace.rfind('\n', exeLine) + 1, exeLine - (trace.rfind('\n', exeLine) + 1));

  const std::string gameFolder = lowerCase(windowsPathOf(game->root()));
  bool themeSearched = false;
  for (const DllSearch& search : dllSearches(trace)) {
    if (!search.folders) continue;
    const std::string folders = lowerCase(*search.folders);
    // Checked for every thread, whereas the stricter system-folder check below covers the
    // launcher's thread alone.
    EXPECT_EQ(folders.find(gameFolder), std::string::npos) << search.dll << " searched in " << *search.folders;
    if (search.thread != launcherThread) continue;
    EXPECT_TRUE(folders == "c:\\windows\\system32\\" || folders == "c:\\windows\\system32")
        << search.dll << " searched in " << *search.folders;
    // Guards against an empty pass: if no search by the launcher's thread were parsed, the checks
    // above would never run and the test would still succeed.
    themeSearched = themeSearched || lowerCase(search.dll) == "uxtheme.dll";
  }
  EXPECT_TRUE(themeSearched) << "the trace shows no search for the theme DLL";
}

}  // namespace
}  // namespace tollvane::e2e
