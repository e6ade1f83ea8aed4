// File services: the launcher's own path, whole-file text, metadata and opening files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/handle.h"
#include "platform/paths.h"
#include "platform/win32_constants.h"
#include "platform/wide.h"

namespace tollvane {

// "stream did not contain valid UTF-8"
extern const ErrorMessage kInvalidUtf8Stream;

// The whole content of a file, read straight into the one buffer that holds it for good. The
// buffer comes from malloc, not from new: its size is taken from the file, so memory running short
// must come back as an error value rather than as the launcher's silent out-of-memory ending
// (which new would call before giving up).
class FileText {
 public:
  // Makes room for `capacity` bytes in all, keeping the bytes already there; false, and nothing
  // changed, when the memory cannot be had.
  [[nodiscard]] bool reserve(std::size_t capacity) noexcept;
  // Where the next bytes go, and how many fit there; `grow` takes in what was written.
  char* freeSpace() noexcept { return bytes_.get() + size_; }
  std::size_t freeSize() const noexcept { return capacity_ - size_; }
  void grow(std::size_t count) noexcept { size_ += count; }
  std::size_t capacity() const noexcept { return capacity_; }

  std::string_view view() const noexcept { return {bytes_.get(), size_}; }
  friend bool operator==(const FileText& text, std::string_view bytes) noexcept { return text.view() == bytes; }

 private:
  struct Free {
    void operator()(char* bytes) const noexcept;
  };
  std::unique_ptr<char[], Free> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// What openFile turns into the arguments of CreateFileW.
struct FileOpenOptions {
  std::optional<std::uint32_t> accessOverride;
  std::uint32_t customFlags = 0;
  std::uint32_t attributes = 0;
  std::uint32_t shareMode = win32::kFileShareAll;
  std::uint32_t securityQosFlags = 0;
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool createNew = false;
  bool inheritable = false;
};

// The opens the launcher performs.
FileOpenOptions readOnlyOpen();
FileOpenOptions attributeOnlyOpen();
FileOpenOptions attributeOnlyOpenNotFollowingLinks();
FileOpenOptions createForWritingOpen();
FileOpenOptions nullDeviceOpen(bool forInput);

// The file attributes, reparse tag and size the launcher looks at.
struct FileMetadata {
  std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_ bits
  std::uint32_t reparseTag = 0;  // 0 unless a reparse point
  std::uint64_t size = 0;
};

// The identity of an open file: the same file has the same identity through any spelling of its
// path, links included. It is the volume's serial number with the file's 128-bit id, or, where the
// system cannot give that id, with its older 64-bit file index, which is not unique on file
// systems with 128-bit ids (ReFS). Identities of the two kinds never compare equal: one file
// always gives the same kind, so a mixed pair can only be two files.
struct FileIdentity {
  enum class Kind : std::uint8_t { FileId128, FileIndex64 };
  using Id = std::array<std::uint8_t, 16>;

  Kind kind = Kind::FileId128;
  std::uint64_t volumeSerialNumber = 0;
  Id id{};  // a 64-bit index fills the first 8 bytes, least significant first

  static FileIdentity fromFileId(std::uint64_t volumeSerialNumber, const Id& fileId);
  static FileIdentity fromFileIndex(std::uint32_t volumeSerialNumber, std::uint64_t fileIndex);
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// "the file system gives this file no id": an id (or index) of all zeros, which some file
// systems report for every file (some virtual machines' shared folders, user-mode and cloud
// drives). Two such files must never count as one.
extern const ErrorMessage kNoFileId;

namespace rules {

// Whether the failure of the 128-bit id query (GetFileInformationByHandleEx with FileIdInfo)
// means that the system or the file system does not offer that id at all, rather than that this
// file could not be asked: ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER
// (the class unknown before Windows 8) and ERROR_CALL_NOT_IMPLEMENTED (older Wine).
bool fileIdQueryUnsupported(std::int32_t osCode);

// The identity itself, or kNoFileId when its id is all zeros (of either kind, on any volume).
Result<FileIdentity> knownIdentity(const FileIdentity& identity);

// Whether a failed query of a directory entry (GetFileAttributesExW) has said all there is to
// say: the path, its folder, the network path or the share does not exist, or the name is not
// valid. Asking again by opening the path would only wait for the same answer (on an unreachable
// network path, as long again).
bool entryQueryErrorIsFinal(std::int32_t osCode);

// The waits, in milliseconds, before each new try to read a file that another program holds
// without sharing (ERROR_SHARING_VIOLATION): an antivirus that scans a file just written holds it
// for a moment. Four tries more, 375 ms of waiting in all, so that the whole stays within half a
// second.
inline constexpr std::array<std::uint32_t, 4> kSharingRetryWaits = {25, 50, 100, 200};

// Whether an error is a sharing violation: the file is open in another program that shares it
// with no one.
bool isSharingViolation(const SystemError& error);

// `attempt()` until it succeeds or fails with anything but a sharing violation, with
// `wait(milliseconds)` before each new try, as kSharingRetryWaits gives them; the last failure
// when they run out. A first try that works waits for nothing.
template <class Attempt, class Wait>
auto retryWhileShared(Attempt&& attempt, Wait&& wait) -> decltype(attempt()) {
  for (std::size_t tried = 0;; ++tried) {
    auto result = attempt();
    if (result || tried == kSharingRetryWaits.size() || !isSharingViolation(result.error())) return result;
    wait(kSharingRetryWaits[tried]);
  }
}

}  // namespace rules

// A reparse point whose tag marks a link to another name (a symbolic link or a junction).
bool isNameSurrogate(const FileMetadata& metadata);

// Not a directory, and not a name-surrogate reparse point (such as a link to a folder).
bool isRegularFile(const FileMetadata& metadata);

// The whole file as UTF-8 text, exactly as stored (a byte-order mark stays). Any read error, and
// bytes that are not UTF-8 (kInvalidUtf8Stream), are errors. On Windows `path` is a WinPath; the
// host build reads a local path with the same contract, for tollvane-check.
Result<FileText> readTextFile(std::string_view path);

// Metadata of a path, links followed. The host build gives a local path's metadata in the same
// terms: a folder has the directory attribute, and a link is followed (a dangling one fails).
Result<FileMetadata> fileMetadata(std::string_view path);

#ifdef _WIN32

// The full path of the running executable.
Result<WinPath> currentExePath();

// readTextFile, tried again for a moment while another program holds the file without sharing
// (rules::retryWhileShared, waiting with Sleep).
Result<FileText> readTextFileWhenFree(std::string_view path);

Result<FileHandle> openFile(std::string_view path, const FileOpenOptions& options);

// The 128-bit id query of an open file, as fileIdentity makes it. Tests put another in its place
// to reach the 64-bit fallback, which Wine (offering the id on every file) never takes.
using FileIdQuery = Result<FileIdentity> (*)(const FileHandle& file);
Result<FileIdentity> queryFileId(const FileHandle& file);

// The identity of an open file: its 128-bit id, or its 64-bit file index only where the id query
// is not supported (rules::fileIdQueryUnsupported). Any other failure is the error, and so is an
// id of all zeros (kNoFileId).
Result<FileIdentity> fileIdentity(const FileHandle& file, FileIdQuery idQuery = queryFileId);

// Gives the file at `from` the name `to`, replacing a file of that name (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING: a rename within one volume, never a copy).
Result<void> renameFile(std::string_view from, std::string_view to);

// Copies the file at `from` to `to`, replacing a file of that name (CopyFileW): for a file that
// another program holds open without letting it be renamed.
Result<void> copyFile(std::string_view from, std::string_view to);

// Metadata of an open file: its attributes and size, and its reparse tag when it is a reparse
// point.
Result<FileMetadata> fileMetadataOfHandle(const FileHandle& file);

// What a path's directory entry says (GetFileAttributesExW): attributes and size, no reparse tag.
// fileMetadata takes it as the answer for an entry that is no reparse point. Tests put another
// in its place to reach the branch for reparse points, which Wine never shows on Linux links.
using EntryQuery = Result<FileMetadata> (*)(const WideString& path);
Result<FileMetadata> queryEntry(const WideString& path);

// fileMetadata with the entry query given.
Result<FileMetadata> fileMetadata(std::string_view path, EntryQuery entryQuery);

#endif

}  // namespace tollvane
