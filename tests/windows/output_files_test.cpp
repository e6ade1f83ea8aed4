// The game's output files as the launcher opens them: created or truncated, a silent null device
// when a file cannot be opened, and one open shared when both streams reach the same file; the
// earlier sessions' logs kept, and a log that a running program writes left alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/output_files.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

using testing::toWideChars;

// Each test gets a fresh folder that is removed afterwards: a folder left behind would meet the
// next run, where Wine hands out the same process ids again.
class OutputFilesTest : public ::testing::Test {
 protected:
  std::wstring file(std::string_view name) const { return toWideChars(temporary.file(name)); }

  void writeFile(std::string_view name, std::string_view bytes) const { ASSERT_TRUE(temporary.write(name, bytes)); }

  std::optional<std::uint64_t> sizeOf(std::string_view name) const {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file(name).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }

  LaunchPlan planWith(std::optional<std::string> standardOutput, std::optional<std::string> standardError,
                      unsigned keep = 0) const {
    LaunchPlan plan;
    plan.standardOutput = std::move(standardOutput);
    plan.standardError = std::move(standardError);
    plan.keepLogs = keep;
    return plan;
  }

  // The file's bytes; nothing when it is not there.
  std::optional<std::string> contentOf(std::string_view name) const {
    FileHandle opened(CreateFileW(file(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (opened.get() == INVALID_HANDLE_VALUE) {
      opened.release();
      return std::nullopt;
    }
    std::string bytes(4096, '\0');
    DWORD read = 0;
    if (!ReadFile(opened.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::nullopt;
    bytes.resize(read);
    return bytes;
  }

  // The file opened as another program would hold it, with the access and sharing given.
  FileHandle hold(std::string_view name, DWORD access, DWORD share) const {
    HANDLE raw = CreateFileW(file(name).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(raw, INVALID_HANDLE_VALUE) << name << ": " << GetLastError();
    return FileHandle(raw == INVALID_HANDLE_VALUE ? nullptr : raw);
  }

  testing::TempFolder temporary;
  const WinPath folder{temporary.text()};
};

TEST_F(OutputFilesTest, TwoFilesAreCreatedAndTruncatedWithOneHandleEach) {
  writeFile("err.txt", "left from the last run");
  OutputFiles files = openOutputFiles(planWith("out.txt", "err.txt"), folder);
  ASSERT_TRUE(files.standardOutput);
  ASSERT_TRUE(files.standardError);
  EXPECT_FALSE(files.errorSharesOutput);
  EXPECT_EQ(files.outputTarget().file, &files.standardOutput);
  EXPECT_EQ(files.errorTarget().file, &files.standardError);
  EXPECT_EQ(sizeOf("out.txt"), 0u);
  EXPECT_EQ(sizeOf("err.txt"), 0u);
}

TEST_F(OutputFilesTest, NoValuesMeanTheNullDevice) {
  OutputFiles files = openOutputFiles(planWith(std::nullopt, std::nullopt), folder);
  EXPECT_EQ(files.outputTarget().file, nullptr);
  EXPECT_EQ(files.errorTarget().file, nullptr);
}

TEST_F(OutputFilesTest, AFileThatCannotBeOpenedFallsBackToTheNullDeviceAlone) {
  OutputFiles files = openOutputFiles(planWith("no/such/folder/out.txt", "err.txt"), folder);
  EXPECT_EQ(files.outputTarget().file, nullptr);
  ASSERT_NE(files.errorTarget().file, nullptr);
  EXPECT_EQ(sizeOf("err.txt"), 0u);
  // The empty value names the working directory itself, which is no file.
  OutputFiles empty = openOutputFiles(planWith("", ""), folder);
  EXPECT_EQ(empty.outputTarget().file, nullptr);
  EXPECT_EQ(empty.errorTarget().file, nullptr);
}

struct Spelling {
  const char* name;
  const char* standardOutput;
  const char* standardError;
};

class SharedOutputFileTest : public OutputFilesTest, public ::testing::WithParamInterface<Spelling> {};

TEST_P(SharedOutputFileTest, BothStreamsUseTheFirstOpen) {
  writeFile("log.txt", "left from the last run");
  OutputFiles files = openOutputFiles(planWith(GetParam().standardOutput, GetParam().standardError), folder);
  ASSERT_TRUE(files.standardOutput);
  EXPECT_TRUE(files.errorSharesOutput);
  EXPECT_FALSE(files.standardError) << "no second handle is kept";
  EXPECT_EQ(files.errorTarget().file, &files.standardOutput);
  EXPECT_EQ(sizeOf("log.txt"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SharedOutputFileTest,
                         ::testing::Values(Spelling{"Same", "log.txt", "log.txt"},
                                           Spelling{"DotSlash", "log.txt", "./log.txt"},
                                           Spelling{"OtherCase", "log.txt", "LOG.TXT"},
                                           Spelling{"Backslash", "log.txt", ".\\log.txt"}),
                         [](const ::testing::TestParamInfo<Spelling>& info) { return std::string(info.param.name); });

TEST_F(OutputFilesTest, AHardLinkIsTheSameFileAnotherFileIsNot) {
  writeFile("log.txt", "");
  writeFile("other.txt", "");
  ASSERT_TRUE(CreateHardLinkW(file("alias.txt").c_str(), file("log.txt").c_str(), nullptr)) << GetLastError();
  OutputFiles linked = openOutputFiles(planWith("log.txt", "alias.txt"), folder);
  EXPECT_TRUE(linked.errorSharesOutput);
  OutputFiles separate = openOutputFiles(planWith("log.txt", "other.txt"), folder);
  EXPECT_FALSE(separate.errorSharesOutput);
  EXPECT_TRUE(separate.standardError);
}

// Some file systems give every file the id 0 (virtual machines' shared folders, user-mode and
// cloud drives): two different files must then keep a stream each, or the error stream's file
// would stay empty.
Result<FileIdentity> zeroId(const FileHandle&) { return FileIdentity::fromFileId(0x1234, FileIdentity::Id{}); }

TEST_F(OutputFilesTest, FilesWithoutAnIdAreNeverTakenForOne) {
  writeFile("out.txt", "");
  writeFile("err.txt", "");
  OutputFiles files = openOutputFiles(planWith("out.txt", "err.txt"), folder, zeroId);
  EXPECT_FALSE(files.errorSharesOutput);
  ASSERT_TRUE(files.standardError);
  EXPECT_EQ(files.errorTarget().file, &files.standardError);
  // And both really are written: each handle reaches its own file.
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(files.standardOutput.get(), "out", 3, &written, nullptr));
  ASSERT_TRUE(WriteFile(files.standardError.get(), "error", 5, &written, nullptr));
  files = OutputFiles();
  EXPECT_EQ(sizeOf("out.txt"), 3u);
  EXPECT_EQ(sizeOf("err.txt"), 5u);
}

// keep=2 after earlier sessions: each log moves up one, the oldest kept one is replaced, a log
// numbered above the setting is left alone, and this session's file starts empty.
TEST_F(OutputFilesTest, KeepMovesTheEarlierLogsUpByOne) {
  writeFile("game.log", "session 3");
  writeFile("game.1.log", "session 2");
  writeFile("game.2.log", "session 1");
  writeFile("game.3.log", "from keep=3");
  OutputFiles files = openOutputFiles(planWith("game.log", "game.log", 2), folder);
  ASSERT_TRUE(files.standardOutput);
  EXPECT_TRUE(files.errorSharesOutput);
  files = OutputFiles();
  EXPECT_EQ(contentOf("game.log"), "");
  EXPECT_EQ(contentOf("game.1.log"), "session 3") << "one file for both streams is kept once";
  EXPECT_EQ(contentOf("game.2.log"), "session 2");
  EXPECT_EQ(contentOf("game.3.log"), "from keep=3");
}

TEST_F(OutputFilesTest, KeepWithGapsAndWithoutExtensionOrEarlierLog) {
  writeFile("console", "last");
  writeFile("console.2", "oldest");
  OutputFiles files = openOutputFiles(planWith("console", "missing.log", 2), folder);
  files = OutputFiles();
  EXPECT_EQ(contentOf("console.1"), "last");
  EXPECT_EQ(contentOf("console.2"), "oldest") << "nothing was at console.1 to move over it";
  EXPECT_EQ(contentOf("missing.log"), "");
  EXPECT_FALSE(contentOf("missing.1.log")) << "a log that was not there is not kept";
}

// Two spellings of one file: the first keeps it, the second finds nothing to keep, and both streams
// end up on one open as without keep.
TEST_F(OutputFilesTest, KeepOfOneFileByTwoSpellingsKeepsItOnce) {
  writeFile("log.txt", "last");
  writeFile("log.1.txt", "before");
  OutputFiles files = openOutputFiles(planWith("log.txt", "LOG.TXT", 2), folder);
  EXPECT_TRUE(files.errorSharesOutput);
  files = OutputFiles();
  EXPECT_EQ(contentOf("log.1.txt"), "last");
  EXPECT_EQ(contentOf("log.2.txt"), "before");
}

TEST_F(OutputFilesTest, KeepZeroCutsTheLogAsWithoutKeep) {
  writeFile("game.log", "last");
  OutputFiles files = openOutputFiles(planWith("game.log", std::nullopt, 0), folder);
  files = OutputFiles();
  EXPECT_EQ(contentOf("game.log"), "");
  EXPECT_FALSE(contentOf("game.1.log"));
}

// A log held open by a program that does not let it be renamed (a log viewer or a tail that
// shares reading and writing but not deleting, as most do) is copied to its kept name instead:
// every session is still kept, and this one's log starts empty.
TEST_F(OutputFilesTest, ALogThatCannotBeRenamedIsKeptByACopy) {
  for (const char* held : {"game.log", "game.1.log"}) {
    SCOPED_TRACE(held);
    writeFile("game.log", "session 3");
    writeFile("game.1.log", "session 2");
    writeFile("game.2.log", "session 1");
    FileHandle viewer = hold(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    OutputFiles files = openOutputFiles(planWith("game.log", std::nullopt, 2), folder);
    EXPECT_TRUE(files.standardOutput);
    files = OutputFiles();
    viewer.reset();
    EXPECT_EQ(contentOf("game.log"), "");
    EXPECT_EQ(contentOf("game.1.log"), "session 3");
    EXPECT_EQ(contentOf("game.2.log"), "session 2");
  }
}

// A kept log that can be neither renamed nor written (held without any sharing): nothing is
// renamed or copied over it, and the log itself is cut as without keep, so that this session
// still has its log.
TEST_F(OutputFilesTest, AKeptLogThatCannotMoveOnStopsTheRotation) {
  writeFile("game.log", "session 3");
  writeFile("game.1.log", "session 2");
  FileHandle holder = hold("game.1.log", GENERIC_READ, 0);
  OutputFiles files = openOutputFiles(planWith("game.log", std::nullopt, 2), folder);
  EXPECT_TRUE(files.standardOutput);
  files = OutputFiles();
  holder.reset();
  EXPECT_EQ(contentOf("game.1.log"), "session 2");
  EXPECT_FALSE(contentOf("game.2.log"));
  EXPECT_EQ(contentOf("game.log"), "");
}

// A log that a running program has open for writing, as a game still running has its log, is
// left exactly as it is, kept or not, and this start's stream goes to the null device.
TEST_F(OutputFilesTest, ALogAnotherProgramWritesIsLeftAlone) {
  for (unsigned keep : {0u, 1u}) {
    SCOPED_TRACE(keep);
    writeFile("game.log", "the running game's lines");
    writeFile("err.txt", "last session's errors");
    FileHandle game = hold("game.log", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    OutputFiles files = openOutputFiles(planWith("game.log", "err.txt", keep), folder);
    EXPECT_EQ(files.outputTarget().file, nullptr);
    ASSERT_NE(files.errorTarget().file, nullptr) << "another file is opened as usual";
    files = OutputFiles();
    EXPECT_EQ(contentOf("game.log"), "the running game's lines");
    EXPECT_FALSE(contentOf("game.1.log"));
    EXPECT_EQ(contentOf("err.txt"), "");
    EXPECT_EQ(contentOf("err.1.txt"), keep == 1 ? std::optional<std::string>("last session's errors") : std::nullopt);
    game.reset();
    DeleteFileW(file("err.1.txt").c_str());
  }
  // Both streams on that log: both to the null device.
  writeFile("game.log", "still running");
  FileHandle game = hold("game.log", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  OutputFiles both = openOutputFiles(planWith("game.log", "GAME.LOG", 1), folder);
  EXPECT_EQ(both.outputTarget().file, nullptr);
  EXPECT_EQ(both.errorTarget().file, nullptr);
  EXPECT_EQ(contentOf("game.log"), "still running");
}

// A program that only reads the log with the usual sharing (an editor, a log viewer) is no writer.
TEST_F(OutputFilesTest, AReaderOfTheLogDoesNotKeepItFromBeingCut) {
  writeFile("game.log", "last session");
  FileHandle viewer = hold("game.log", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  OutputFiles files = openOutputFiles(planWith("game.log", std::nullopt, 1), folder);
  EXPECT_TRUE(files.standardOutput);
  files = OutputFiles();
  viewer.reset();
  EXPECT_EQ(contentOf("game.log"), "");
  EXPECT_EQ(contentOf("game.1.log"), "last session");
}

}  // namespace
}  // namespace tollvane
