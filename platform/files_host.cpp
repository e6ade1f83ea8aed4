// File services of the host build over POSIX, with the contract of the Windows ones and the
// Windows error codes a player's machine would give, for tollvane-check on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"

namespace tollvane {
namespace {

// The Windows error for the same failure, so that the texts and codes read as on Windows.
SystemError errorFromErrno(int error) {
  switch (error) {
    case ENOENT: return SystemError::fromOsCode(win32::kErrorFileNotFound);
    case ENOTDIR: return SystemError::fromOsCode(win32::kErrorPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR: return SystemError::fromOsCode(win32::kErrorAccessDenied);
    case ENAMETOOLONG: return SystemError::fromOsCode(win32::kErrorFilenameExcedRange);
    case ENOMEM: return SystemError::fromKind(SystemErrorKind::OutOfMemory);
    default: return SystemError::wrap(SystemErrorKind::Other, "system error " + std::to_string(error));
  }
}

// Closes the descriptor on every path out of readTextFile.
struct Descriptor {
  int value;
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
};

}  // namespace

Result<FileText> readTextFile(std::string_view path) {
  const std::string name(path);
  Descriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.value < 0) return std::unexpected(errorFromErrno(errno));
  struct stat status {};
  if (::fstat(file.value, &status) != 0) return std::unexpected(errorFromErrno(errno));
  // Windows opens no folder without backup semantics: access is denied.
  if (S_ISDIR(status.st_mode)) return std::unexpected(errorFromErrno(EISDIR));

  FileText bytes;
  if (!bytes.reserve(static_cast<std::size_t>(status.st_size))) {
    return std::unexpected(SystemError::fromKind(SystemErrorKind::OutOfMemory));
  }
  for (;;) {
    if (bytes.freeSize() == 0 && !bytes.reserve(bytes.capacity() < 4096 ? 8192 : bytes.capacity() * 2)) {
      return std::unexpected(SystemError::fromKind(SystemErrorKind::OutOfMemory));
    }
    ssize_t count = ::read(file.value, bytes.freeSpace(), bytes.freeSize());
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errorFromErrno(errno));
    }
    if (count == 0) break;
    bytes.grow(static_cast<std::size_t>(count));
  }
  if (!isValidUtf8(bytes.view())) return std::unexpected(SystemError::fromMessage(kInvalidUtf8Stream));
  return bytes;
}

Result<FileMetadata> fileMetadata(std::string_view path) {
  const std::string name(path);
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return std::unexpected(errorFromErrno(errno));
  FileMetadata metadata;
  if (S_ISDIR(status.st_mode)) metadata.attributes |= win32::kFileAttributeDirectory;
  metadata.size = static_cast<std::uint64_t>(status.st_size);
  return metadata;
}

}  // namespace tollvane
