// The game's output files as the launcher opens them: created or truncated, a silent null device
// when a file cannot be opened, and one open shared when both streams reach the same file.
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

  LaunchPlan planWith(std::optional<std::string> standardOutput, std::optional<std::string> standardError) const {
    LaunchPlan plan;
    plan.standardOutput = std::move(standardOutput);
    plan.standardError = std::move(standardError);
    return plan;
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

}  // namespace
}  // namespace tollvane
