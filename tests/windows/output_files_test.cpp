// The game's output files as the launcher opens them: created or truncated, a silent null device
// when a file cannot be opened, and one open shared when both streams reach the same file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/output_files.h"
#include "platform/wide.h"

namespace tollvane {
namespace {

std::wstring wide(std::string_view text) {
  Result<WideString> converted = toWide(text);
  return converted ? std::wstring(converted->c_str()) : std::wstring();
}

class OutputFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    ASSERT_GT(length, 0u);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("output_files_") + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    folder = WinPath(fromWide(std::u16string_view(utf16Units(buffer), length)));
    appendPath(folder, name);
    appendPath(folder, std::to_string(GetCurrentProcessId()));
    makeFolder(folder);
  }

  static void makeFolder(const WinPath& path) {
    std::optional<std::string_view> parent = parentPath(path.view());
    if (parent) CreateDirectoryW(wide(*parent).c_str(), nullptr);
    CreateDirectoryW(wide(path.view()).c_str(), nullptr);
  }

  std::wstring file(std::string_view name) const { return wide(joinPath(folder, name).view()); }

  void writeFile(std::string_view name, std::string_view bytes) const {
    FileHandle handle(CreateFileW(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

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

  WinPath folder;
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
  EXPECT_FALSE(files.standardError) << "the second open is closed at once";
  EXPECT_EQ(files.errorTarget().file, &files.standardOutput);
  EXPECT_EQ(sizeOf("log.txt"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SharedOutputFileTest,
                         ::testing::Values(Spelling{"Same", "log.txt", "log.txt"},
                                           Spelling{"DotSlash", "log.txt", "./log.txt"},
                                           Spelling{"OtherCase", "log.txt", "LOG.TXT"},
                                           Spelling{"Backslash", "log.txt", ".\\log.txt"}),
                         [](const ::testing::TestParamInfo<Spelling>& info) { return std::string(info.param.name); });

TEST_F(OutputFilesTest, AHardLinkIsTheSameFile) {
  writeFile("log.txt", "");
  ASSERT_TRUE(CreateHardLinkW(file("alias.txt").c_str(), file("log.txt").c_str(), nullptr));
  OutputFiles files = openOutputFiles(planWith("log.txt", "alias.txt"), folder);
  EXPECT_TRUE(files.errorSharesOutput);
}

}  // namespace
}  // namespace tollvane
