// readTextFile's contract, the same on both targets: the Windows build reads through the Windows
// API, the host build (tollvane-check on Linux) through POSIX with the same errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/win32_constants.h"
#include "tests/support/temp_folder.h"

namespace tollvane {
namespace {

// Gives each test an empty folder of its own and a way to put exact bytes into it.
class ReadTextFile : public ::testing::Test {
 protected:
  std::filesystem::path folder = testing::processTempFolder("tollvane-read-text-file");
  void SetUp() override {
    // Clears whatever an interrupted run may have left, since leftovers could make the
    // missing-file checks fail.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string write(std::string_view name, std::string_view bytes) {
    // Binary mode keeps Windows from turning a line feed into CR LF, which would alter the bytes
    // under test.
    std::ofstream file(folder / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return (folder / name).string();
  }
};

TEST_F(ReadTextFile, GivesTheBytesAsStoredOrTheErrorThatStopsIt) {
  using namespace std::string_literals;
  // The literal is split after BF because the "e" of exe is a hex digit and would be taken into
  // the escape. The s suffix keeps the length, so the zero byte and the x after it are part of the
  // text. The byte order mark, the CR LF and the zero byte must all come back.
  const std::string text = "\xEF\xBB\xBF" "exe=g\xC3\xA9.exe\r\n\0x"s;
  Result<FileText> read = readTextFile(write("good.txt", text));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->view(), text);
  EXPECT_EQ(readTextFile(write("empty.txt", ""))->view(), "");

  // E9 opens a three-byte sequence in UTF-8, but the file ends there, so the content is refused as
  // a whole.
  Result<FileText> invalid = readTextFile(write("bad.txt", "exe=\xE9"));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), SystemError::fromMessage(kInvalidUtf8Stream));

  Result<FileText> missing = readTextFile((folder / "missing.txt").string());
  ASSERT_FALSE(missing);
  // The expected value is a Windows code on the host build too, so callers need to know only one
  // set of errors.
  EXPECT_EQ(missing.error(), SystemError::fromOsCode(win32::kErrorFileNotFound));

  std::filesystem::create_directories(folder / "a folder");
  Result<FileText> directory = readTextFile((folder / "a folder").string());
  ASSERT_FALSE(directory);
  // Opening a folder as a file gives access denied on Windows, and the POSIX side has to report
  // the same code instead of its own.
  EXPECT_EQ(directory.error(), SystemError::fromOsCode(win32::kErrorAccessDenied));
}

TEST_F(ReadTextFile, MetadataTellsFilesFromFolders) {
  Result<FileMetadata> file = fileMetadata(write("file.txt", "12345"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(isRegularFile(*file));
  EXPECT_EQ(file->size, 5u);
  // For a folder the query itself succeeds; only isRegularFile tells it apart. A missing path, in
  // contrast, fails in the query.
  Result<FileMetadata> directory = fileMetadata(folder.string());
  ASSERT_TRUE(directory);
  EXPECT_FALSE(isRegularFile(*directory));
  EXPECT_FALSE(fileMetadata((folder / "missing").string()));
}

#ifndef _WIN32
// Links are followed, so that a link to a folder and a dangling link fail the regular-file test as
// they do on Windows.
TEST_F(ReadTextFile, LinksAreFollowed) {
  std::filesystem::create_directories(folder / "dir");
  std::filesystem::create_directory_symlink(folder / "dir", folder / "to-dir");
  std::filesystem::create_symlink(write("file.txt", "x"), folder / "to-file");
  // The link itself exists but its target does not. Metadata describes the target, so this must
  // fail like a missing file.
  std::filesystem::create_symlink(folder / "nothing", folder / "dangling");
  EXPECT_FALSE(isRegularFile(*fileMetadata((folder / "to-dir").string())));
  EXPECT_TRUE(isRegularFile(*fileMetadata((folder / "to-file").string())));
  EXPECT_FALSE(fileMetadata((folder / "dangling").string()));
}
#endif

}  // namespace
}  // namespace tollvane
