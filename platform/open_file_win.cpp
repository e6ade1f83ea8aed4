/*
 * Turns a set of open options into one CreateFileW call and returns an owning handle. Disposition
 * and access are worked out before the call, so a contradictory request fails with InvalidInput
 * and touches no file. Truncation combined with create is a second step on the open handle; if it
 * fails, the handle is closed and the error returned.
 */
#include <windows.h>

#include "platform/files.h"
#include "platform/wide.h"

namespace tollvane {

namespace {

// FILE_APPEND_DATA stays set without FILE_WRITE_DATA, so writes land at the end of the file
// wherever the file pointer is.
constexpr std::uint32_t kAppendOnlyWrite = FILE_GENERIC_WRITE & ~static_cast<std::uint32_t>(FILE_WRITE_DATA);

Result<std::uint32_t> creationDisposition(const FileOpenOptions& options) {
  bool writes = options.write || options.append;
  if ((!writes && (options.truncate || options.create || options.createNew)) ||
      (options.append && options.truncate && !options.createNew)) {
    return std::unexpected(SystemError::wrap(
        SystemErrorKind::InvalidInput, "creating or truncating a file requires write or append access"));
  }
  // The order sets precedence: createNew wins over create and truncate, since a file that must be
  // new has nothing to cut.
  if (options.createNew) return CREATE_NEW;
  if (options.create) return OPEN_ALWAYS;  // truncation, if asked for, follows the open
  if (options.truncate) return TRUNCATE_EXISTING;
  return OPEN_EXISTING;
}

Result<std::uint32_t> desiredAccess(const FileOpenOptions& options) {
  if (options.accessOverride) return *options.accessOverride;
  // Tested before write, so append together with write still gives append-only access.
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
  // A link already at the path then counts as existing, instead of a new file being made at its
  // target.
  if (options.createNew) flags |= FILE_FLAG_OPEN_REPARSE_POINT;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE raw = CreateFileW(widePath->c_str(), *access, options.shareMode,
                           options.inheritable ? &inheritable : nullptr, *disposition, flags, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return std::unexpected(lastOsError());
  // After a successful OPEN_ALWAYS this is ERROR_ALREADY_EXISTS if the file was there; later calls
  // could overwrite it.
  DWORD openError = GetLastError();
  FileHandle file(raw);

  if (options.truncate && *disposition == OPEN_ALWAYS && openError == ERROR_ALREADY_EXISTS) {
    if (!truncateToZero(raw)) {
      // Saved before the reset, because closing the handle may change the last error.
      SystemError error = lastOsError();
      file.reset();
      return std::unexpected(std::move(error));
    }
  }
  return file;
}

}  // namespace tollvane
