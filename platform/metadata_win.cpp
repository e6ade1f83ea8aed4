/*
 * Reads a file's attributes, size and reparse tag, and an identity from an open handle. A lookup
 * by path opens the file following links and queries the handle; if the open is refused for access
 * or sharing, the directory entry answers instead. If the system cannot resolve the link, a second
 * attempt opens the link itself. When these fallbacks do not help, the caller gets the error of
 * the first open.
 */
#include <windows.h>

#include "platform/files.h"
#include "platform/wide.h"

namespace tollvane {

namespace {

constexpr DWORD kNameSurrogateBit = 0x20000000;

// The attribute is tested too because a tag has meaning just for reparse points. The bit marks
// tags whose file stands for another path, such as symbolic links and mount points.
bool isNameSurrogate(const FileMetadata& metadata) {
  return (metadata.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (metadata.reparseTag & kNameSurrogateBit);
}

// The metadata of the directory entry, for a file that cannot be opened even for its attributes
// (in use without sharing, or its access denied) while its folder can be listed.
Result<FileMetadata> metadataFromDirectory(const WideString& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::unexpected(lastOsError());
  FindClose(search);
  FileMetadata metadata;
  metadata.attributes = found.dwFileAttributes;
  // The two halves join to one 64-bit size: high 1 and low 5 give 4294967301.
  metadata.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
  // dwReserved0 holds a tag just for reparse points and is otherwise undefined, so 0 is stored.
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
  // Taken before the directory search, whose own calls would overwrite the thread's last error.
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
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information)) return std::unexpected(lastOsError());
  FileMetadata metadata;
  metadata.attributes = information.dwFileAttributes;
  metadata.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
      return std::unexpected(lastOsError());
    }
    metadata.reparseTag = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.ReparseTag : 0;
  }
  return metadata;
}

Result<FileMetadata> fileMetadata(std::string_view path) {
  auto widePath = fileApiPath(path);
  if (!widePath) return std::unexpected(widePath.error());
  auto first = metadataAttempt(*widePath, true);
  const std::int32_t* code = first ? nullptr : first.error().osCode();
  // The open met a reparse point that the system could not follow. Metadata of the point itself is
  // accepted unless it stands for another path, since it would then describe the link and not the
  // target.
  if (code && *code == ERROR_CANT_ACCESS_FILE) {
    auto second = metadataAttempt(*widePath, false);
    if (second && !isNameSurrogate(*second)) return second;
  }
  return first;
}

Result<FileIdentity> fileIdentity(const FileHandle& file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information)) return std::unexpected(lastOsError());
  FileIdentity identity;
  identity.volumeSerialNumber = information.dwVolumeSerialNumber;
  identity.fileIndex = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return identity;
}

}  // namespace tollvane
