// File services on real files under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/wide.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

using testing::TempFolder;
using testing::toWideChars;

// Gives the Windows code inside an error, or -1 where the error carries a message or kind instead.
// No code these tests expect is -1, so such an error fails the comparison rather than crashing on
// a null pointer.
std::int32_t osCodeOf(const SystemError& error) {
  const std::int32_t* code = error.osCode();
  return code ? *code : -1;
}

// Held open with no sharing at all, as a game or an editor might hold a file.
FileHandle holdWithoutSharing(const std::string& path) {
  // A share mode of 0 makes later opens for reading or writing fail with ERROR_SHARING_VIOLATION
  // as long as the returned owner lives, so callers must keep it in a variable.
  HANDLE file = CreateFileW(toWideChars(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. It is turned into null here so
  // that the owner holds nothing.
  return FileHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Asks by path, without opening the file, so it also works while the test has a handle on it. A
// failed query leaves the zeroed data and gives 0, the same as an empty file.
std::uint64_t sizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(toWideChars(path).c_str(), GetFileExInfoStandard, &data);
  // The size comes in two 32-bit halves, and the high one is widened before the shift. High 1 and
  // low 5 give 4294967301.
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

TEST(ReadTextFile, GivesTheBytesExactlyAsStored) {
  TempFolder folder;
  std::string large;
  // Each line is 16 bytes and holds characters of two, three and four bytes, so the whole text is
  // 320000 bytes and a read in blocks can end inside a character.
  for (int i = 0; i < 20000; ++i) large += "line \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The byte order mark and the mixed line endings must come back untouched. The mark is a literal
  // of its own because a hex escape would take the following "e" as another digit.
  const Case cases[] = {
      {"empty.txt", ""},
      {"bom.txt", "\xEF\xBB\xBF" "exe=game.exe\r\n"},
      {"crlf.txt", "exe=a\r\narg=b\n\n"},
      {"large.txt", large},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(folder.write(c.name, c.bytes));
    auto text = readTextFile(folder.file(c.name));
    ASSERT_TRUE(text.has_value()) << c.name << ": " << errorText(text.error());
    EXPECT_EQ(text->view(), c.bytes) << c.name;
  }
}

TEST(ReadTextFile, RefusesBytesThatAreNotUtf8) {
  TempFolder folder;
  // UTF-16 with its byte order mark, an overlong encoding of "/", and a three-byte character cut
  // after two bytes. The first needs its length of 8 spelled out, since the literal contains NULs.
  for (std::string bytes : {std::string("\xFF\xFE" "e\0x\0e\0", 8), std::string("ok then \xC0\xAF"),
                            std::string("cut \xE2\x82")}) {
    ASSERT_TRUE(folder.write("bad.txt", bytes));
    auto text = readTextFile(folder.file("bad.txt"));
    ASSERT_FALSE(text.has_value());
    // The error is the fixed message, not a Windows code: the read itself worked and only the
    // check of the bytes failed.
    EXPECT_EQ(text.error(), SystemError::fromMessage(kInvalidUtf8Stream));
    EXPECT_EQ(kInvalidUtf8Stream.kind, SystemErrorKind::InvalidData);
  }
}

TEST(ReadTextFile, FailsOnFoldersMissingFilesAndFilesInUse) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("busy.txt", "exe=x"));
  // Must stay alive until the read of busy.txt below, or that read would succeed.
  auto busy = holdWithoutSharing(folder.file("busy.txt"));

  auto onFolder = readTextFile(folder.text());
  ASSERT_FALSE(onFolder.has_value());
  EXPECT_EQ(osCodeOf(onFolder.error()), ERROR_ACCESS_DENIED);

  auto missing = readTextFile(folder.file("missing.txt"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(osCodeOf(missing.error()), ERROR_FILE_NOT_FOUND);

  auto inUse = readTextFile(folder.file("busy.txt"));
  ASSERT_FALSE(inUse.has_value());
  EXPECT_EQ(osCodeOf(inUse.error()), ERROR_SHARING_VIOLATION);

  // The length of 3 keeps the NUL inside the string. Windows would take such a path as ending at
  // "a", so it has to be refused before it reaches a system call.
  auto nul = readTextFile(std::string("a\0b", 3));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error(), SystemError::fromMessage(kNulInWideString));
}

// A real sharing violation, held by a handle of this process: released during the first wait, the
// read is tried again and gives the text; never released, the tries end with the violation.
TEST(ReadTextFileWhenFree, TriesAgainWhileTheFileIsHeldWithoutSharing) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("launch.txt", "exe=game.exe\n"));
  const std::string path = folder.file("launch.txt");
  auto read = [&] { return readTextFile(path); };

  FileHandle held = holdWithoutSharing(path);
  std::size_t waits = 0;
  Result<FileText> released = rules::retryWhileShared(read, [&](std::uint32_t) {
    ++waits;
    held.reset();
  });
  ASSERT_TRUE(released.has_value()) << errorText(released.error());
  EXPECT_EQ(released->view(), "exe=game.exe\n");
  EXPECT_EQ(waits, 1u);

  held = holdWithoutSharing(path);
  waits = 0;
  Result<FileText> stillHeld = rules::retryWhileShared(read, [&](std::uint32_t) { ++waits; });
  ASSERT_FALSE(stillHeld.has_value());
  EXPECT_EQ(osCodeOf(stillHeld.error()), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(waits, rules::kSharingRetryWaits.size());

  // The function the launcher calls, with its real waits, on a file that is free and one held.
  held.reset();
  ASSERT_TRUE(readTextFileWhenFree(path).has_value());
  held = holdWithoutSharing(path);
  Result<FileText> heldThroughout = readTextFileWhenFree(path);
  ASSERT_FALSE(heldThroughout.has_value());
  EXPECT_EQ(osCodeOf(heldThroughout.error()), ERROR_SHARING_VIOLATION);
}

TEST(ReadTextFile, PipeWhoseWriterLeavesEndsTheDataWithoutError) {
  // A pipe has no size to reserve, arrives in pieces and ends with a broken pipe.
  std::wstring name = L"\\\\.\\pipe\\tollvane-b-" + std::to_wstring(GetCurrentProcessId());
  // Outbound means that this end only writes, and the limit of one instance leaves room for a
  // single reader. The process id in the name keeps test runs side by side apart.
  HANDLE raw = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                nullptr);
  ASSERT_NE(raw, INVALID_HANDLE_VALUE);
  FileHandle pipe(raw);
  std::string sent;
  // The text is 43890 bytes, sent below as six pieces of 7000 and one of 1890. The first cut falls
  // after two of the three bytes of the euro sign in "piece 507", so checking each piece by itself
  // as UTF-8 would wrongly fail.
  for (int i = 0; i < 3000; ++i) sent += "piece " + std::to_string(i) + " \xE2\x82\xAC\n";
  std::thread writer([&] {
    // Waits for the reader to open the pipe. The result is not looked at, because the call also
    // reports failure when the reader was there first, and then writing can go on as well.
    ConnectNamedPipe(pipe.get(), nullptr);
    for (std::size_t at = 0; at < sent.size(); at += 7000) {
      DWORD written = 0;
      WriteFile(pipe.get(), sent.data() + at, static_cast<DWORD>(std::min<std::size_t>(7000, sent.size() - at)), &written,
                nullptr);
      // The pause gives the reader time to empty the pipe, so the data tends to arrive in several
      // reads.
      Sleep(5);
    }
    // Blocks until the reader has taken everything written so far. Only then is this end closed,
    // which is what tells the reader that the data is over.
    FlushFileBuffers(pipe.get());
    pipe.reset();
  });
  // Reads on this thread while the writer feeds the pipe. The writer uses the locals here by
  // reference, so neither the pipe nor the text may be touched before the join.
  auto text = readTextFile(testing::toText(name));
  // Comes before the assertions: a failed ASSERT returns from the test, and destroying a thread
  // that was not joined ends the whole program.
  writer.join();
  ASSERT_TRUE(text.has_value()) << errorText(text.error());
  EXPECT_EQ(*text, sent);
}

// A sparse file of 2^62 bytes, which no allocation can hold (Wine grants 2^46 bytes of address space,
// never 2^62). Only the host's memory file system takes a file that large; the file goes when its
// handle closes, also when the process is ended.
FileHandle hugeSparseFile(std::wstring& path) {
  // The path is set before anything can fail, so the caller has it in either case. Wine usually
  // maps drive Z to the root of the host's file system.
  path = L"Z:\\dev\\shm\\tollvane-huge-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  // All sharing is granted because the file is opened again by its path while this handle is still
  // open.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileHandle();
  // Owned before the size is set, so that a file system refusing the size still has the handle
  // closed and the empty file deleted on return.
  FileHandle owned(file);
  FILE_END_OF_FILE_INFO end{};
  // 2^62 is 4611686018427387904, which still fits the signed 64-bit field. Moving the end of the
  // file writes no data.
  end.EndOfFile.QuadPart = std::int64_t{1} << 62;
  if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) return FileHandle();
  return owned;
}

TEST(ReadTextFileDeathTest, SizeBeyondAnyAllocationIsAnErrorAlsoWithTheLaunchersMemoryEnding) {
  // The launcher ends the process when memory runs out; a size taken from the file must still
  // come back as an error, so that a damaged manifest gets its message box.
  std::wstring path;
  // Must outlive the check below, since closing it deletes the file. On Windows a death test runs
  // in a second copy of the program, which passes through this line too and makes its own file
  // under its own process id.
  FileHandle huge = hugeSparseFile(path);
  if (!huge) GTEST_SKIP() << "no file system here takes a file of 2^62 bytes";
  // Done in a child process because running out of memory would end it. Code 0 means the expected
  // error came back, and 2 means any other result of the read. _Exit skips destructors, but the
  // system closes the handle and so removes the file.
  EXPECT_EXIT(
      {
        installOutOfMemoryEnding();
        auto text = readTextFile(testing::toText(path));
        bool outOfMemory = !text && text.error() == SystemError::fromKind(SystemErrorKind::OutOfMemory);
        std::_Exit(outOfMemory ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(CreateForWritingOpen, TruncatesAnExistingFileAndCreatesAMissingOne) {
  TempFolder folder;
  // A thousand bytes, so that a missing truncation would show: writing "new" over them would leave
  // 997 letters behind it.
  ASSERT_TRUE(folder.write("out.txt", std::string(1000, 'o')));
  {
    auto file = openFile(folder.file("out.txt"), createForWritingOpen());
    ASSERT_TRUE(file.has_value()) << errorText(file.error());
    // Checked before the write, so it is the open itself that emptied the file. The block then
    // closes the handle before the text is read back.
    EXPECT_EQ(sizeOf(folder.file("out.txt")), 0u);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file->get(), "new", 3, &written, nullptr));
  }
  auto text = readTextFile(folder.file("out.txt"));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->view(), "new");

  auto created = openFile(folder.file("fresh.txt"), createForWritingOpen());
  ASSERT_TRUE(created.has_value());
  // Existence is checked by itself because sizeOf gives 0 for a missing file too.
  EXPECT_TRUE(folder.exists("fresh.txt"));
  EXPECT_EQ(sizeOf(folder.file("fresh.txt")), 0u);
}

TEST(CreateForWritingOpen, ReportsWhyItCannotOpen) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("busy.txt", "data"));
  auto busy = holdWithoutSharing(folder.file("busy.txt"));
  struct Case {
    std::string path;
    std::int32_t code;
  };
  // The first case shows that opening for writing creates the file but not the folders above it.
  const Case cases[] = {
      {folder.file("no such folder\\out.txt"), ERROR_PATH_NOT_FOUND},
      {folder.text(), ERROR_ACCESS_DENIED},  // a folder cannot be opened for writing
      {folder.file("busy.txt"), ERROR_SHARING_VIOLATION},
  };
  for (const Case& c : cases) {
    auto file = openFile(c.path, createForWritingOpen());
    ASSERT_FALSE(file.has_value()) << c.path;
    EXPECT_EQ(osCodeOf(file.error()), c.code) << c.path;
  }
  busy.reset();
  EXPECT_EQ(sizeOf(folder.file("busy.txt")), 4u);  // a refused open truncates nothing
}

TEST(OpenFile, RefusesOptionsThatCannotWork) {
  TempFolder folder;
  // Expected whenever creating or truncating is asked for without plain write access, and also for
  // append together with truncate.
  auto requireWrite = SystemError::wrap(SystemErrorKind::InvalidInput,
                                        "creating or truncating a file requires write or append access");
  auto requireAccess = SystemError::wrap(SystemErrorKind::InvalidInput,
                                         "must specify at least one of read, write, or append access");
  struct Case {
    const char* name;
    FileOpenOptions options;
    SystemError error;
  };
  // Default options ask for no access at all, which is refused before the creation flags matter.
  FileOpenOptions none;
  FileOpenOptions readCreate = readOnlyOpen();
  readCreate.create = true;
  FileOpenOptions readTruncate = readOnlyOpen();
  readTruncate.truncate = true;
  FileOpenOptions readCreateNew = readOnlyOpen();
  readCreateNew.createNew = true;
  // Append and create are both set, so truncating is the one part that cannot be combined with
  // append access.
  FileOpenOptions appendTruncate;
  appendTruncate.append = true;
  appendTruncate.truncate = true;
  appendTruncate.create = true;
  const Case cases[] = {
      {"nothing", none, requireAccess},
      {"read and create", readCreate, requireWrite},
      {"read and truncate", readTruncate, requireWrite},
      {"read and create new", readCreateNew, requireWrite},
      {"append and truncate", appendTruncate, requireWrite},
  };
  for (const Case& c : cases) {
    auto file = openFile(folder.file("x.txt"), c.options);
    ASSERT_FALSE(file.has_value()) << c.name;
    EXPECT_EQ(file.error(), c.error) << c.name;
    // The shown text is the wrapped message alone, with nothing added. The expected errors are all
    // of the wrapped form, otherwise std::get would throw.
    EXPECT_EQ(errorText(file.error()), std::get<SystemError::Wrapped>(c.error.form()).message);
    // Three of these options ask for the file to be made, so its absence shows that the refusal
    // came before the file system was touched.
    EXPECT_FALSE(folder.exists("x.txt")) << c.name;
  }
}

TEST(OpenFile, AppendWritesOnlyAtTheEnd) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("log.txt", "first\n"));
  // Append is the only flag: it counts as access by itself and opens the existing file without
  // emptying it.
  FileOpenOptions append;
  append.append = true;
  auto file = openFile(folder.file("log.txt"), append);
  ASSERT_TRUE(file.has_value());
  DWORD written = 0;
  // Nothing moves the file position after the open. With ordinary write access these 7 bytes would
  // start at offset 0 and overwrite "first\n".
  ASSERT_TRUE(WriteFile(file->get(), "second\n", 7, &written, nullptr));
  file->reset();
  Result<FileText> log = readTextFile(folder.file("log.txt"));
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->view(), "first\nsecond\n");
}

TEST(OpenFile, CreateNewRefusesAnExistingFile) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("there.txt", "x"));
  FileOpenOptions createNew;
  // Write access is needed here, or the options would be refused before the existing file is
  // noticed.
  createNew.write = true;
  createNew.createNew = true;
  auto file = openFile(folder.file("there.txt"), createNew);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(osCodeOf(file.error()), ERROR_FILE_EXISTS);
}

TEST(NullDeviceOpen, GivesInheritableHandlesToTheNullDevice) {
  // Once for reading and once for writing, as a child's standard input and output need it.
  for (bool forInput : {true, false}) {
    auto device = openFile("\\\\.\\NUL", nullDeviceOpen(forInput));
    ASSERT_TRUE(device.has_value()) << errorText(device.error());
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(device->get(), &flags));
    // Without this flag a started program could not inherit the handle as a standard stream.
    EXPECT_TRUE(flags & HANDLE_FLAG_INHERIT);
    EXPECT_EQ(GetFileType(device->get()), static_cast<DWORD>(FILE_TYPE_CHAR));
  }
}

TEST(FileMetadata, FileFolderAndMissingPaths) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("game.exe", std::string(1234, 'g')));

  auto file = fileMetadata(folder.file("game.exe"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size, 1234u);
  EXPECT_FALSE(file->attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(file->reparseTag, 0u);
  EXPECT_TRUE(isRegularFile(*file));

  auto directory = fileMetadata(folder.text());
  ASSERT_TRUE(directory.has_value());
  EXPECT_TRUE(directory->attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(isRegularFile(*directory));

  // A missing file and a missing folder on the way to it give different codes, and both must come
  // through unchanged.
  auto missing = fileMetadata(folder.file("missing.exe"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(osCodeOf(missing.error()), ERROR_FILE_NOT_FOUND);
  auto missingFolder = fileMetadata(folder.file("gone\\game.exe"));
  ASSERT_FALSE(missingFolder.has_value());
  EXPECT_EQ(osCodeOf(missingFolder.error()), ERROR_PATH_NOT_FOUND);
}

TEST(FileMetadata, FileInUseWithoutSharingStillHasMetadata) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("game.exe", std::string(77, 'g')));
  // Denied sharing blocks access to the data, not questions about attributes and size, so the
  // metadata must still be available.
  auto busy = holdWithoutSharing(folder.file("game.exe"));
  auto metadata = fileMetadata(folder.file("game.exe"));
  ASSERT_TRUE(metadata.has_value()) << errorText(metadata.error());
  EXPECT_EQ(metadata->size, 77u);
  EXPECT_TRUE(isRegularFile(*metadata));
}

// Stand-ins for the directory-entry query: Wine shows Linux links as plain entries and answers
// every existing path, so an entry with the reparse-point attribute, and the errors of a network
// path, come from here. Each records that it was asked.
int entryQueries = 0;

// The attributes are a template argument, so each instance is a plain function without captured
// state that can be passed as the query.
template <std::uint32_t Attributes>
Result<FileMetadata> entryWithAttributes(const WideString&) {
  ++entryQueries;
  return FileMetadata{Attributes, 0, 1};  // the size says the answer came from here
}

template <std::int32_t Code>
Result<FileMetadata> entryFailingWith(const WideString&) {
  ++entryQueries;
  return std::unexpected(SystemError::fromOsCode(Code));
}

// An entry that is a reparse point may be a link: its metadata then comes from opening the path,
// which follows the link, never from the entry.
TEST(FileMetadata, AReparsePointEntryIsAskedAgainThroughAnOpen) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("game.exe", std::string(1234, 'g')));
  // The counter is shared by the tests in this program, so it is cleared before it is compared.
  entryQueries = 0;
  auto metadata = fileMetadata(folder.file("game.exe"), entryWithAttributes<FILE_ATTRIBUTE_REPARSE_POINT>);
  ASSERT_TRUE(metadata.has_value()) << errorText(metadata.error());
  EXPECT_EQ(entryQueries, 1);
  EXPECT_EQ(metadata->size, 1234u) << "the open's answer, not the entry's";
  EXPECT_FALSE(metadata->attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_TRUE(isRegularFile(*metadata));
  // A plain entry is the answer by itself.
  auto plain = fileMetadata(folder.file("game.exe"), entryWithAttributes<FILE_ATTRIBUTE_ARCHIVE>);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->size, 1u);
}

// A path that does not exist, or a network path that cannot be reached, keeps the entry query's
// own error: the file exists here, so an open would have answered differently.
TEST(FileMetadata, ANotFoundKindOfEntryErrorIsTheAnswerWithoutAnOpen) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("game.exe", "g"));
  // Each code is paired with a query that fails with it, so the loop can check that exactly this
  // code comes back.
  const std::pair<std::int32_t, EntryQuery> final[] = {
      {ERROR_FILE_NOT_FOUND, entryFailingWith<ERROR_FILE_NOT_FOUND>},
      {ERROR_PATH_NOT_FOUND, entryFailingWith<ERROR_PATH_NOT_FOUND>},
      {ERROR_BAD_NETPATH, entryFailingWith<ERROR_BAD_NETPATH>},
      {ERROR_BAD_NET_NAME, entryFailingWith<ERROR_BAD_NET_NAME>},
      {ERROR_INVALID_NAME, entryFailingWith<ERROR_INVALID_NAME>},
  };
  for (const auto& [code, query] : final) {
    auto metadata = fileMetadata(folder.file("game.exe"), query);
    ASSERT_FALSE(metadata.has_value()) << code;
    EXPECT_EQ(osCodeOf(metadata.error()), code);
  }
  // Other failures (a file in use, access denied) are asked again by opening the path.
  for (EntryQuery other : {entryFailingWith<ERROR_SHARING_VIOLATION>, entryFailingWith<ERROR_ACCESS_DENIED>}) {
    auto metadata = fileMetadata(folder.file("game.exe"), other);
    ASSERT_TRUE(metadata.has_value()) << errorText(metadata.error());
    EXPECT_TRUE(isRegularFile(*metadata));
  }
}

TEST(IsRegularFile, FoldersAndNameSurrogatesAreNot) {
  struct Case {
    std::uint32_t attributes;
    std::uint32_t tag;
    bool regular;
  };
  // A reparse point counts as not regular only if its tag is a name surrogate, marked by bit
  // 0x20000000. The symlink and mount point tags have that bit, 0x80000023 does not.
  const Case cases[] = {
      {FILE_ATTRIBUTE_NORMAL, 0, true},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0, true},
      {FILE_ATTRIBUTE_DIRECTORY, 0, false},
      {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, false},
      {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, false},
      {FILE_ATTRIBUTE_REPARSE_POINT, 0x80000023 /* a tag that is no name surrogate */, true},
      {0, IO_REPARSE_TAG_SYMLINK, true},  // a tag without the attribute says nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isRegularFile(FileMetadata{c.attributes, c.tag, 0}), c.regular) << c.attributes << " " << c.tag;
  }
}

// a.txt and b.txt, and link.txt, a hard link to a.txt.
void writeTwoFilesAndAHardLink(TempFolder& folder) {
  // A failed ASSERT leaves only this helper, not the test that called it, which is why callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(folder.write("a.txt", "a"));
  ASSERT_TRUE(folder.write("b.txt", "b"));
  // The new name comes first and the existing file second, so a.txt has to be written before this
  // call.
  ASSERT_TRUE(CreateHardLinkW(toWideChars(folder.file("link.txt")).c_str(), toWideChars(folder.file("a.txt")).c_str(),
                              nullptr));
}

TEST(FileIdentity, SameFileThroughAnySpellingAndHardLinkDifferentFilesDiffer) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(writeTwoFilesAndAHardLink(folder));
  FileOpenOptions read = readOnlyOpen();
  auto first = openFile(folder.file("a.txt"), read);
  std::string other = folder.text();
  for (char& c : other) c = c == '\\' ? '/' : c;
  // Mixes forward slashes, a detour and other letter case. Windows removes "sub/.." from the text
  // of the path before it looks anything up, so no folder named sub is needed.
  auto second = openFile(other + "/sub/../A.TXT", read);
  auto linked = openFile(folder.file("link.txt"), read);
  auto third = openFile(folder.file("b.txt"), read);
  ASSERT_TRUE(first && second && linked && third);
  // All four files are still open here. An identity is dependable for comparing only while its
  // file is held open, since a deleted file's number may be given out again.
  auto a = fileIdentity(*first), a2 = fileIdentity(*second), a3 = fileIdentity(*linked), b = fileIdentity(*third);
  ASSERT_TRUE(a && a2 && a3 && b);
  EXPECT_EQ(*a, *a2);
  EXPECT_EQ(*a, *a3);
  EXPECT_NE(*a, *b);
}

// Where the system has 128-bit ids, they are what is compared, in full: the 64-bit index is not
// unique on ReFS.
TEST(FileIdentity, IsTheVolumeAndThe128BitIdOfFileIdInfo) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("a.txt", "a"));
  auto file = openFile(folder.file("a.txt"), readOnlyOpen());
  ASSERT_TRUE(file);
  FILE_ID_INFO info{};
  // Asks the system directly, so the identity is compared with an independent answer for the same
  // handle.
  ASSERT_TRUE(GetFileInformationByHandleEx(file->get(), FileIdInfo, &info, sizeof info)) << GetLastError();
  auto identity = fileIdentity(*file);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->kind, FileIdentity::Kind::FileId128);
  EXPECT_EQ(identity->volumeSerialNumber, info.VolumeSerialNumber);
  EXPECT_EQ(std::memcmp(identity->id.data(), info.FileId.Identifier, 16), 0);
}

// Wine offers FileIdInfo on every file, so the query's failures come from this stand-in.
template <std::int32_t Code>
Result<FileIdentity> idQueryFailingWith(const FileHandle&) {
  return std::unexpected(SystemError::fromOsCode(Code));
}

TEST(FileIdentity, FallsBackToTheFileIndexOnlyWhereTheIdIsNotSupported) {
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(writeTwoFilesAndAHardLink(folder));
  auto a = openFile(folder.file("a.txt"), readOnlyOpen());
  auto link = openFile(folder.file("link.txt"), readOnlyOpen());
  auto b = openFile(folder.file("b.txt"), readOnlyOpen());
  ASSERT_TRUE(a && link && b);
  BY_HANDLE_FILE_INFORMATION information;
  ASSERT_TRUE(GetFileInformationByHandle(a->get(), &information));
  // The index also comes in two 32-bit halves. High 2 and low 3 give 8589934595.
  const FileIdentity expected = FileIdentity::fromFileIndex(
      information.dwVolumeSerialNumber, (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow);
  auto full = fileIdentity(*a);
  ASSERT_TRUE(full);

  // These four codes are taken to mean that the system or file system does not know the query, so
  // the index is used instead. Hard links must still match and different files must still differ.
  for (FileIdQuery unsupported : {idQueryFailingWith<ERROR_INVALID_FUNCTION>, idQueryFailingWith<ERROR_NOT_SUPPORTED>,
                                  idQueryFailingWith<ERROR_INVALID_PARAMETER>,
                                  idQueryFailingWith<ERROR_CALL_NOT_IMPLEMENTED>}) {
    auto viaIndex = fileIdentity(*a, unsupported);
    auto linkViaIndex = fileIdentity(*link, unsupported);
    auto otherViaIndex = fileIdentity(*b, unsupported);
    ASSERT_TRUE(viaIndex && linkViaIndex && otherViaIndex);
    EXPECT_EQ(*viaIndex, expected);
    EXPECT_EQ(*linkViaIndex, *viaIndex);
    EXPECT_NE(*otherViaIndex, *viaIndex);
    EXPECT_NE(*viaIndex, *full) << "an index is never taken for an id, even of the same file";
  }
  // A failure to ask about this file is not the system saying it has no ids.
  const std::pair<std::int32_t, FileIdQuery> refusals[] = {
      {ERROR_ACCESS_DENIED, idQueryFailingWith<ERROR_ACCESS_DENIED>},
      {ERROR_INVALID_HANDLE, idQueryFailingWith<ERROR_INVALID_HANDLE>},
      {ERROR_BAD_LENGTH, idQueryFailingWith<ERROR_BAD_LENGTH>},
  };
  for (const auto& [code, failing] : refusals) {
    auto identity = fileIdentity(*a, failing);
    ASSERT_FALSE(identity) << code;
    // The original code is passed on. Falling back here would give one file an index now and an id
    // at another time, and the two never compare equal.
    EXPECT_EQ(identity.error(), SystemError::fromOsCode(code));
  }
}

// Some file systems give every file the id, or the index, 0: such a number names no file.
Result<FileIdentity> zeroId(const FileHandle&) { return FileIdentity::fromFileId(0xABCD, FileIdentity::Id{}); }

TEST(FileIdentity, AnIdOfZerosIsNoIdentity) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("a.txt", "a"));
  auto file = openFile(folder.file("a.txt"), readOnlyOpen());
  ASSERT_TRUE(file);
  // The volume number is not zero, so it is the zero id alone that causes the refusal.
  auto identity = fileIdentity(*file, zeroId);
  ASSERT_FALSE(identity);
  EXPECT_EQ(identity.error(), SystemError::fromMessage(kNoFileId));
}

// Gives the folder of this test program without a closing backslash: "C:\t\files_test.exe" becomes
// "C:\t". It uses EXPECT because ASSERT cannot be used in a function that returns a value, and so
// needs an empty text to fall back on.
std::string exeFolder() {
  auto exe = currentExePath();
  EXPECT_TRUE(exe.has_value());
  std::string text = exe ? exe->text() : std::string();
  return text.substr(0, text.rfind('\\'));
}

TEST(CurrentExePath, NamesThisProgram) {
  auto exe = currentExePath();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(exe->text().ends_with("\\files_test.exe")) << exe->text();
  auto metadata = fileMetadata(exe->text());
  ASSERT_TRUE(metadata.has_value());
  EXPECT_TRUE(isRegularFile(*metadata));
}

TEST(CurrentExePath, ProgramInAFolderOf600CharactersGetsItsWholePath) {
  // Wine cannot start a program by a name over 260 characters, but it starts one by a short
  // relative name from a current directory of any length; the program then lives at the long
  // path, which is what GetModuleFileNameW must give back whole (512 units and more).
  TempFolder folder;
  // The prefix of four characters lifts the usual limit on path length for the calls that make
  // folders and copy the program. It is left out of the length counted below.
  std::wstring deep = L"\\\\?\\" + folder.wide();
  // Each round adds 41 characters until the folder has at least 580. With the 20 of
  // "\report_exe_path.exe" the program's path reaches at least 600. One level is made at a time,
  // because CreateDirectoryW does not create missing parents.
  while (deep.size() - 4 < 580) {
    deep += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  std::wstring program = deep + L"\\report_exe_path.exe";
  // The helper program must lie in the same folder as this test program.
  ASSERT_TRUE(CopyFileW(toWideChars(exeFolder() + "\\report_exe_path.exe").c_str(), program.c_str(), FALSE));
  std::string report = folder.file("report.txt");

  wchar_t previous[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str()));
  // Kept in a string of its own that can be changed, because CreateProcessW may write into the
  // command line it is given.
  std::wstring commandLine = L"report_exe_path.exe " + toWideChars(report);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The name is found from the deep current directory, while the child itself starts in the
  // previous one.
  BOOL started = CreateProcessW(L"report_exe_path.exe", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                previous, &startup, &process);
  // Saved at once, because the next system call may overwrite the last error.
  DWORD startError = GetLastError();
  // Put back before the assertion, so that a failed start does not leave later tests in the deep
  // folder. A current directory also cannot be removed.
  SetCurrentDirectoryW(previous);
  ASSERT_TRUE(started) << startError;
  UniqueHandle thread(process.hThread), child(process.hProcess);
  ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
  // Starts as a value other than 0, so that a failed query is not taken for success.
  DWORD exitCode = 99;
  GetExitCodeProcess(child.get(), &exitCode);

  auto reported = readTextFile(report);
  ASSERT_TRUE(reported.has_value());
  EXPECT_EQ(exitCode, 0u) << reported->view();
  // Drops the four characters of the prefix, since the child is expected to report its path
  // without them.
  std::string expected = testing::toText(program.substr(4));
  EXPECT_GE(expected.size(), 600u);
  EXPECT_EQ(reported->view(), expected);
  // The deep folders are removed here through the prefixed path, as their names are too long for
  // calls with the usual limit.
  testing::removeTree(L"\\\\?\\" + folder.wide());
}

}  // namespace
}  // namespace tollvane
