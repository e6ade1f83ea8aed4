// File identities, which decide whether the game's two output names reach one file: the 128-bit
// id in full, the 64-bit index only as a kind of its own, and which failures of the id query let
// the index stand in.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <vector>

#include "platform/win32_constants.h"

namespace tollvane {
namespace {

using Kind = FileIdentity::Kind;

FileIdentity::Id idWith(std::uint64_t low, std::uint64_t high) {
  FileIdentity::Id id{};
  for (std::size_t i = 0; i < 8; ++i) {
    id[i] = static_cast<std::uint8_t>(low >> (8 * i));
    id[8 + i] = static_cast<std::uint8_t>(high >> (8 * i));
  }
  return id;
}

// On ReFS two files can share the 64-bit index that is the low half of their 128-bit ids.
TEST(FileIdentity, IdsThatShareTheirLow64BitsAreTwoFiles) {
  const std::uint64_t volume = 0x1122334455667788;
  FileIdentity first = FileIdentity::fromFileId(volume, idWith(0x51EA77, 1));
  FileIdentity second = FileIdentity::fromFileId(volume, idWith(0x51EA77, 2));
  EXPECT_NE(first, second);
  EXPECT_EQ(first, FileIdentity::fromFileId(volume, idWith(0x51EA77, 1)));
  EXPECT_NE(first, FileIdentity::fromFileId(volume + 1, idWith(0x51EA77, 1))) << "another volume";
}

TEST(FileIdentity, TheIndexFillsTheLowHalfOfAnIdOfItsOwnKind) {
  FileIdentity index = FileIdentity::fromFileIndex(0x43000000, 0x0000000100A7608C);
  EXPECT_EQ(index.kind, Kind::FileIndex64);
  EXPECT_EQ(index.volumeSerialNumber, 0x43000000u);
  EXPECT_EQ(index.id, idWith(0x0000000100A7608C, 0));
  EXPECT_EQ(index, FileIdentity::fromFileIndex(0x43000000, 0x0000000100A7608C));
  EXPECT_NE(index, FileIdentity::fromFileIndex(0x43000000, 0x0000000200A7608C));
}

// Wine gives one file the same numbers both ways; only the kind tells them apart, and it must.
TEST(FileIdentity, AnIndexNeverEqualsAnIdWhateverTheNumbers) {
  FileIdentity index = FileIdentity::fromFileIndex(0x43000000, 0x51EA77);
  FileIdentity id = FileIdentity::fromFileId(0x43000000, idWith(0x51EA77, 0));
  EXPECT_EQ(index.volumeSerialNumber, id.volumeSerialNumber);
  EXPECT_EQ(index.id, id.id);
  EXPECT_NE(index, id);
}

TEST(FileIdQuery, OnlyTheSystemsAnswerThatIdsDoNotExistMeansUnsupported) {
  struct Case {
    std::int32_t code;
    bool unsupported;
  };
  const Case cases[] = {
      {win32::kErrorInvalidFunction, true},     // a device or file system without the query
      {win32::kErrorNotSupported, true},        // a redirector that refuses it
      {win32::kErrorInvalidParameter, true},    // the class unknown, before Windows 8
      {win32::kErrorCallNotImplemented, true},  // older Wine
      {win32::kErrorAccessDenied, false},
      {win32::kErrorSharingViolation, false},
      {6, false},   // ERROR_INVALID_HANDLE
      {24, false},  // ERROR_BAD_LENGTH
      {win32::kErrorNotEnoughMemory, false},
      {0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rules::fileIdQueryUnsupported(c.code), c.unsupported) << c.code;
}

// Some file systems report 0 as the id and the index of every file.
TEST(FileIdentity, AllZerosIsNoIdOfEitherKindAnythingElseIs) {
  struct Case {
    const char* name;
    FileIdentity identity;
    bool known;
  };
  const Case cases[] = {
      {"zero id", FileIdentity::fromFileId(0x1122334455667788, idWith(0, 0)), false},
      {"zero id on volume 0", FileIdentity::fromFileId(0, idWith(0, 0)), false},
      {"zero index", FileIdentity::fromFileIndex(0x43000000, 0), false},
      {"id with its low half zero", FileIdentity::fromFileId(7, idWith(0, 1)), true},
      {"id with its high half zero", FileIdentity::fromFileId(7, idWith(1, 0)), true},
      {"id of its last byte only", FileIdentity::fromFileId(0, idWith(0, std::uint64_t{1} << 56)), true},
      {"index 1 on volume 0", FileIdentity::fromFileIndex(0, 1), true},
  };
  for (const Case& c : cases) {
    Result<FileIdentity> known = rules::knownIdentity(c.identity);
    EXPECT_EQ(known.has_value(), c.known) << c.name;
    if (known) EXPECT_EQ(*known, c.identity) << c.name;
    if (!known) EXPECT_EQ(known.error(), SystemError::fromMessage(kNoFileId)) << c.name;
  }
}

TEST(EntryQuery, OnlyNotFoundKindsOfErrorAreFinal) {
  const std::pair<std::int32_t, bool> cases[] = {
      {win32::kErrorFileNotFound, true},  {win32::kErrorPathNotFound, true}, {win32::kErrorBadNetpath, true},
      {win32::kErrorBadNetName, true},    {win32::kErrorInvalidName, true},  {win32::kErrorAccessDenied, false},
      {win32::kErrorSharingViolation, false}, {win32::kErrorCantAccessFile, false}, {1, false}, {0, false},
  };
  for (const auto& [code, final] : cases) EXPECT_EQ(rules::entryQueryErrorIsFinal(code), final) << code;
}

// What each try gives, in turn (0: success), and what the retries make of it: a sharing violation
// (32) is tried again after each wait of the schedule, anything else ends it at once.
TEST(RetryWhileShared, TriesAgainOnlyAfterASharingViolationAndOnlyForAMoment) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> outcomes;
    std::size_t tries;
    std::int32_t result;  // 0: success
  };
  const Case cases[] = {
      {"read at once", {0}, 1, 0},
      {"released after the first wait", {32, 0}, 2, 0},
      {"released after the last wait", {32, 32, 32, 32, 0}, 5, 0},
      {"held for longer", {32, 32, 32, 32, 32, 0}, 5, 32},
      {"missing", {2, 0}, 1, 2},
      {"access denied", {5, 0}, 1, 5},
      {"lock violation", {33, 0}, 1, 33},
      {"held, then gone", {32, 2, 0}, 2, 2},
  };
  for (const Case& c : cases) {
    std::size_t tries = 0;
    std::vector<std::uint32_t> waits;
    Result<int> result = rules::retryWhileShared(
        [&]() -> Result<int> {
          const std::int32_t outcome = c.outcomes.at(tries++);
          if (outcome == 0) return 7;
          return std::unexpected(SystemError::fromOsCode(outcome));
        },
        [&](std::uint32_t milliseconds) { waits.push_back(milliseconds); });
    EXPECT_EQ(tries, c.tries) << c.name;
    // One wait before each new try, in the schedule's order.
    ASSERT_EQ(waits.size(), c.tries - 1) << c.name;
    for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_EQ(waits[i], rules::kSharingRetryWaits[i]) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(result, Result<int>(7)) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), SystemError::fromOsCode(c.result)) << c.name;
    }
  }
  // The waits stay under half a second in all, so that the tries do too on any machine that
  // answers an open within the rest.
  std::uint32_t total = 0;
  for (std::uint32_t wait : rules::kSharingRetryWaits) total += wait;
  EXPECT_LE(total, 400u);
  // A fixed message or a kind is no sharing violation, whatever its kind.
  EXPECT_FALSE(rules::isSharingViolation(SystemError::fromKind(SystemErrorKind::PermissionDenied)));
  EXPECT_FALSE(rules::isSharingViolation(SystemError::fromMessage(kInvalidUtf8Stream)));
}

}  // namespace
}  // namespace tollvane
