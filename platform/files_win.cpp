// File services on the Windows API: the launcher's own path, opening files, reading a whole file
// as text, metadata and identity.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/wide.h"

extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine, PVOID apcContext,
                                     PIO_STATUS_BLOCK ioStatus, PVOID buffer, ULONG length,
                                     PLARGE_INTEGER byteOffset, PULONG key);

namespace tollvane {

// The running executable.

Result<WinPath> currentExePath() {
  auto units = moduleFileName();
  if (!units) return std::unexpected(units.error());
  return WinPath(fromWide(*units));
}

// Opening.

namespace {

constexpr std::uint32_t kAppendOnlyWrite = FILE_GENERIC_WRITE & ~static_cast<std::uint32_t>(FILE_WRITE_DATA);

Result<std::uint32_t> creationDisposition(const FileOpenOptions& options) {
  bool writes = options.write || options.append;
  if ((!writes && (options.truncate || options.create || options.createNew)) ||
      (options.append && options.truncate && !options.createNew)) {
    return std::unexpected(SystemError::wrap(
        SystemErrorKind::InvalidInput, "creating or truncating a file requires write or append access"));
  }
  if (options.createNew) return CREATE_NEW;
  if (options.create) return OPEN_ALWAYS;  // truncation, if asked for, follows the open
  if (options.truncate) return TRUNCATE_EXISTING;
  return OPEN_EXISTING;
}

Result<std::uint32_t> desiredAccess(const FileOpenOptions& options) {
  if (options.accessOverride) return *options.accessOverride;
  if (options.append) return (options.read ? GENERIC_READ : 0u) | kAppendOnlyWrite;
  if (options.read && options.write) return GENERIC_READ | GENERIC_WRITE;
  if (options.read) return GENERIC_READ;
  if (options.write) return GENERIC_WRITE;
  return std::unexpected(SystemError::wrap(
      SystemErrorKind::InvalidInput, "must specify at least one of read, write, or append access"));
}

// Cuts an existing file to length 0; the allocation call also frees its clusters at once, the
// end-of-file call is for file systems that refuse it.
bool truncateToZero(HANDLE file) {
  FILE_ALLOCATION_INFO allocation{};
  if (SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation)) return true;
  FILE_END_OF_FILE_INFO endOfFile{};
  return SetFileInformationByHandle(file, FileEndOfFileInfo, &endOfFile, sizeof endOfFile);
}

}  // namespace

Result<FileHandle> openFile(std::string_view path, const FileOpenOptions& options) {
  auto widePath = fileApiPath(path);
  if (!widePath) return std::unexpected(widePath.error());
  auto disposition = creationDisposition(options);
  if (!disposition) return std::unexpected(disposition.error());
  auto access = desiredAccess(options);
  if (!access) return std::unexpected(access.error());

  std::uint32_t flags = options.customFlags | options.attributes | options.securityQosFlags;
  if (options.createNew) flags |= FILE_FLAG_OPEN_REPARSE_POINT;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE raw = CreateFileW(widePath->c_str(), *access, options.shareMode,
                           options.inheritable ? &inheritable : nullptr, *disposition, flags, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return std::unexpected(lastOsError());
  DWORD openError = GetLastError();
  FileHandle file(raw);

  if (options.truncate && *disposition == OPEN_ALWAYS && openError == ERROR_ALREADY_EXISTS) {
    if (!truncateToZero(raw)) {
      SystemError error = lastOsError();
      file.reset();
      return std::unexpected(std::move(error));
    }
  }
  return file;
}

Result<void> renameFile(std::string_view from, std::string_view to) {
  auto wideFrom = fileApiPath(from);
  if (!wideFrom) return std::unexpected(wideFrom.error());
  auto wideTo = fileApiPath(to);
  if (!wideTo) return std::unexpected(wideTo.error());
  if (!MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_REPLACE_EXISTING)) return std::unexpected(lastOsError());
  return {};
}

Result<void> copyFile(std::string_view from, std::string_view to) {
  auto wideFrom = fileApiPath(from);
  if (!wideFrom) return std::unexpected(wideFrom.error());
  auto wideTo = fileApiPath(to);
  if (!wideTo) return std::unexpected(wideTo.error());
  if (!CopyFileW(wideFrom->c_str(), wideTo->c_str(), FALSE)) return std::unexpected(lastOsError());
  return {};
}

// Metadata and identity.

namespace {

FileMetadata entryMetadata(DWORD attributes, DWORD sizeHigh, DWORD sizeLow) {
  FileMetadata metadata;
  metadata.attributes = attributes;
  metadata.size = (std::uint64_t{sizeHigh} << 32) | sizeLow;
  return metadata;
}

// The metadata of the directory entry, for a file that cannot be opened even for its attributes
// (in use without sharing, or its access denied) while its folder can be listed.
Result<FileMetadata> metadataFromDirectory(const WideString& path) {
  WIN32_FIND_DATAW found{};
  UniqueFindHandle search(FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (!search) return std::unexpected(lastOsError());
  search.reset();
  FileMetadata metadata = entryMetadata(found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow);
  metadata.reparseTag = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? found.dwReserved0 : 0;
  return metadata;
}

Result<FileMetadata> metadataAttempt(const WideString& path, bool followLinks) {
  FileOpenOptions options = followLinks ? attributeOnlyOpen() : attributeOnlyOpenNotFollowingLinks();
  HANDLE raw = CreateFileW(path.c_str(), *options.accessOverride, options.shareMode, nullptr, OPEN_EXISTING,
                           options.customFlags, nullptr);
  if (raw != INVALID_HANDLE_VALUE) {
    FileHandle file(raw);
    return fileMetadataOfHandle(file);
  }
  SystemError openError = lastOsError();
  const std::int32_t code = *openError.osCode();
  if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) return std::unexpected(openError);
  auto entry = metadataFromDirectory(path);
  // Following links, a directory entry that is itself a link to elsewhere says nothing about the
  // target.
  if (!entry || (followLinks && isNameSurrogate(*entry))) return std::unexpected(openError);
  return entry;
}

}  // namespace

Result<FileMetadata> fileMetadataOfHandle(const FileHandle& file) {
  // Not GetFileInformationByHandle: it also asks for the volume's serial number, which Wine gets
  // from its mount manager, another process.
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard)) {
    return std::unexpected(lastOsError());
  }
  FileMetadata metadata;
  metadata.attributes = basic.FileAttributes;
  metadata.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
      return std::unexpected(lastOsError());
    }
    metadata.reparseTag = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.ReparseTag : 0;
  }
  return metadata;
}

Result<FileMetadata> queryEntry(const WideString& path) {
  WIN32_FILE_ATTRIBUTE_DATA entry;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &entry)) return std::unexpected(lastOsError());
  return entryMetadata(entry.dwFileAttributes, entry.nFileSizeHigh, entry.nFileSizeLow);
}

Result<FileMetadata> fileMetadata(std::string_view path) { return fileMetadata(path, queryEntry); }

Result<FileMetadata> fileMetadata(std::string_view path, EntryQuery entryQuery) {
  auto widePath = fileApiPath(path);
  if (!widePath) return std::unexpected(widePath.error());
  // The launch waits for every round trip made here. An entry that is no reparse point is the
  // file itself, and the one query answers what an open and two queries would; a link is
  // followed by the open below. A path that does not exist is not asked about twice.
  Result<FileMetadata> entry = entryQuery(*widePath);
  if (entry && !(entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return entry;
  if (!entry) {
    const std::int32_t* code = entry.error().osCode();
    if (code && rules::entryQueryErrorIsFinal(*code)) return entry;
  }
  auto first = metadataAttempt(*widePath, true);
  const std::int32_t* code = first ? nullptr : first.error().osCode();
  if (code && *code == ERROR_CANT_ACCESS_FILE) {
    auto second = metadataAttempt(*widePath, false);
    if (second && !isNameSurrogate(*second)) return second;
  }
  return first;
}

Result<FileIdentity> queryFileId(const FileHandle& file) {
  FILE_ID_INFO information;
  if (!GetFileInformationByHandleEx(file.get(), FileIdInfo, &information, sizeof information)) {
    return std::unexpected(lastOsError());
  }
  FileIdentity::Id id;
  static_assert(sizeof information.FileId.Identifier == sizeof id);
  std::memcpy(id.data(), information.FileId.Identifier, id.size());
  return FileIdentity::fromFileId(information.VolumeSerialNumber, id);
}

Result<FileIdentity> fileIdentity(const FileHandle& file, FileIdQuery idQuery) {
  Result<FileIdentity> fileId = idQuery(file);
  if (fileId) return rules::knownIdentity(*fileId);
  const std::int32_t* code = fileId.error().osCode();
  if (code == nullptr || !rules::fileIdQueryUnsupported(*code)) return fileId;
  // Only the system's own answer that it has no 128-bit ids gets here, never a failure to ask
  // about this one file: a file that can give its 128-bit id must never be compared by its index.
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information)) return std::unexpected(lastOsError());
  return rules::knownIdentity(FileIdentity::fromFileIndex(
      information.dwVolumeSerialNumber, (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow));
}

// Reading a whole file.

namespace {

constexpr NTSTATUS kStatusPending = 0x103;
constexpr NTSTATUS kStatusEndOfFile = static_cast<NTSTATUS>(0xC0000011);
constexpr std::size_t kFirstUnknownSize = 8 * 1024;
constexpr std::size_t kLargestRead = 0xFFFFFFFF;

enum class ReadOutcome { Data, End, Failed };

// One NtReadFile; `count` gets the bytes read and `error` the failure.
ReadOutcome readOnce(HANDLE file, char* into, ULONG length, std::size_t& count, std::optional<SystemError>& error) {
  IO_STATUS_BLOCK status{};
  status.Status = kStatusPending;
  status.Information = 0;
  NTSTATUS result = NtReadFile(file, nullptr, nullptr, nullptr, &status, into, length, nullptr, nullptr);
  if (result == kStatusPending) {
    WaitForSingleObject(file, INFINITE);
    result = status.Status;
  }
  if (result == kStatusEndOfFile) return ReadOutcome::End;
  if (result >= 0) {
    count = status.Information;
    return count == 0 ? ReadOutcome::End : ReadOutcome::Data;
  }
  auto code = static_cast<std::int32_t>(RtlNtStatusToDosError(result));
  // A writer that closed its end of a pipe has simply finished.
  if (osErrorKind(code) == SystemErrorKind::BrokenPipe) return ReadOutcome::End;
  error = SystemError::fromOsCode(code);
  return ReadOutcome::Failed;
}

}  // namespace

Result<FileText> readTextFileWhenFree(std::string_view path) {
  return rules::retryWhileShared([&] { return readTextFile(path); }, [](std::uint32_t milliseconds) { Sleep(milliseconds); });
}

Result<FileText> readTextFile(std::string_view path) {
  auto file = openFile(path, readOnlyOpen());
  if (!file) return std::unexpected(file.error());

  FileText bytes;
  if (LARGE_INTEGER size; GetFileSizeEx(file->get(), &size)) {
    const auto expected = static_cast<std::uint64_t>(size.QuadPart);
    if (expected > SIZE_MAX || !bytes.reserve(static_cast<std::size_t>(expected))) {
      return std::unexpected(SystemError::fromKind(SystemErrorKind::OutOfMemory));
    }
  }

  std::optional<SystemError> readError;
  for (;;) {
    std::size_t count = 0;
    if (bytes.freeSize() == 0) {
      // Full at the size the file had: a small probe finds the end without doubling the buffer,
      // unless the file has grown since.
      char probe[64];
      ReadOutcome outcome = readOnce(file->get(), probe, sizeof probe, count, readError);
      if (outcome != ReadOutcome::Data) break;
      if (!bytes.reserve(std::max(bytes.capacity() * 2, kFirstUnknownSize))) {
        return std::unexpected(SystemError::fromKind(SystemErrorKind::OutOfMemory));
      }
      std::memcpy(bytes.freeSpace(), probe, count);
      bytes.grow(count);
      continue;
    }
    auto length = static_cast<ULONG>(std::min(bytes.freeSize(), kLargestRead));
    ReadOutcome outcome = readOnce(file->get(), bytes.freeSpace(), length, count, readError);
    if (outcome != ReadOutcome::Data) break;
    bytes.grow(count);
  }
  file->reset();

  // A read error outranks what the bytes read before it look like.
  if (readError) return std::unexpected(std::move(*readError));
  if (!isValidUtf8(bytes.view())) return std::unexpected(SystemError::fromMessage(kInvalidUtf8Stream));
  return bytes;
}

}  // namespace tollvane
