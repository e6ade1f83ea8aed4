/*
 * Holds the platform-neutral half of the file services: the growing text buffer, the ready-made
 * open options, and the rules that sort error codes and file identities. Nothing here opens a
 * file; the options are plain values that openFile later turns into CreateFileW arguments, and the
 * predicates judge results already fetched.
 */
#include "platform/files.h"

#include <cstdlib>

#include "platform/win32_constants.h"

namespace tollvane {

const ErrorMessage kInvalidUtf8Stream{SystemErrorKind::InvalidData,
                                      "stream did not contain valid UTF-8"};
const ErrorMessage kNoFileId{SystemErrorKind::Other, "the file system gives this file no id"};

void FileText::Free::operator()(char* bytes) const noexcept { std::free(bytes); }

// Never shrinks: a request at or below the present capacity succeeds untouched, so reserving 0 for
// an empty file allocates nothing.
bool FileText::reserve(std::size_t capacity) noexcept {
  if (capacity <= capacity_) return true;
  // realloc extends in place where it can, so growing never needs the old and the new size at once
  // unless the block has to move.
  auto* larger = static_cast<char*>(std::realloc(bytes_.get(), capacity));
  if (larger == nullptr) return false;
  (void)bytes_.release();
  // realloc has already freed or reused the old block, hence the release first: a reset alone
  // would free it a second time.
  bytes_.reset(larger);
  capacity_ = capacity;
  return true;
}

FileOpenOptions readOnlyOpen() {
  FileOpenOptions options;
  options.read = true;
  return options;
}

FileOpenOptions attributeOnlyOpen() {
  FileOpenOptions options;
  // A set value of 0 differs from an unset one: desiredAccess returns it as it is instead of
  // failing for want of read, write or append.
  options.accessOverride = 0;
  // Folders open only with backup semantics.
  options.customFlags = win32::kFileFlagBackupSemantics;
  return options;
}

FileOpenOptions attributeOnlyOpenNotFollowingLinks() {
  FileOpenOptions options = attributeOnlyOpen();
  options.customFlags |= win32::kFileFlagOpenReparsePoint;
  return options;
}

FileOpenOptions createForWritingOpen() {
  FileOpenOptions options;
  options.write = true;
  // Together with create this makes openFile use OPEN_ALWAYS and cut an existing file afterwards;
  // truncate alone would fail on a missing file.
  options.truncate = true;
  options.create = true;
  return options;
}

FileOpenOptions nullDeviceOpen(bool forInput) {
  FileOpenOptions options;
  options.read = forInput;
  options.write = !forInput;
  options.inheritable = true;
  return options;
}

FileIdentity FileIdentity::fromFileId(std::uint64_t volumeSerialNumber, const Id& fileId) {
  return FileIdentity{Kind::FileId128, volumeSerialNumber, fileId};
}

FileIdentity FileIdentity::fromFileIndex(std::uint32_t volumeSerialNumber, std::uint64_t fileIndex) {
  Id id{};
  // Index 0x0102 gives id[0] = 0x02, id[1] = 0x01 and zeros after.
  for (std::size_t i = 0; i < 8; ++i) id[i] = static_cast<std::uint8_t>(fileIndex >> (8 * i));
  return FileIdentity{Kind::FileIndex64, volumeSerialNumber, id};
}

namespace rules {

bool fileIdQueryUnsupported(std::int32_t osCode) {
  return osCode == win32::kErrorInvalidFunction || osCode == win32::kErrorNotSupported ||
         osCode == win32::kErrorInvalidParameter || osCode == win32::kErrorCallNotImplemented;
}

Result<FileIdentity> knownIdentity(const FileIdentity& identity) {
  for (std::uint8_t byte : identity.id) {
    if (byte != 0) return identity;
  }
  return std::unexpected(SystemError::fromMessage(kNoFileId));
}

bool entryQueryErrorIsFinal(std::int32_t osCode) {
  return osCode == win32::kErrorFileNotFound || osCode == win32::kErrorPathNotFound ||
         osCode == win32::kErrorBadNetpath || osCode == win32::kErrorBadNetName ||
         osCode == win32::kErrorInvalidName;
}

bool isSharingViolation(const SystemError& error) {
  // An error built from a message may carry no system code, so the pointer is tested before it is
  // read.
  return error.osCode() && *error.osCode() == win32::kErrorSharingViolation;
}

}  // namespace rules

bool isNameSurrogate(const FileMetadata& metadata) {
  return (metadata.attributes & win32::kFileAttributeReparsePoint) &&
         (metadata.reparseTag & win32::kReparseTagNameSurrogateBit);
}

bool isRegularFile(const FileMetadata& metadata) {
  // Reparse points without the surrogate bit still count as regular files.
  return !(metadata.attributes & win32::kFileAttributeDirectory) && !isNameSurrogate(metadata);
}

}  // namespace tollvane
