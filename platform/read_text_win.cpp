#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/wide.h"

extern "C" NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine, PVOID apcContext,
                                     PIO_STATUS_BLOCK ioStatus, PVOID buffer, ULONG length,
                                     PLARGE_INTEGER byteOffset, PULONG key);

namespace tollvane {

namespace {

constexpr NTSTATUS kStatusPending = 0x103;
constexpr NTSTATUS kStatusEndOfFile = static_cast<NTSTATUS>(0xC0000011);
constexpr std::size_t kFirstUnknownSize = 8 * 1024;
constexpr std::size_t kLargestRead = 0xFFFFFFFF;

struct FreeBytes {
  void operator()(char* bytes) const noexcept { std::free(bytes); }
};

// The bytes read so far. Allocation failure is an error value here: the size to reserve comes
// from the file, not from the program. The memory comes from malloc, not from new (std::nothrow):
// that calls the launcher's new handler, which ends the process, before it would give up.
class ByteBuffer {
 public:
  bool reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    std::unique_ptr<char[], FreeBytes> larger(static_cast<char*>(std::malloc(capacity)));
    if (!larger) return false;
    if (size_) std::memcpy(larger.get(), bytes_.get(), size_);
    bytes_ = std::move(larger);
    capacity_ = capacity;
    return true;
  }
  char* freeSpace() { return bytes_.get() + size_; }
  std::size_t freeSize() const { return capacity_ - size_; }
  std::size_t capacity() const { return capacity_; }
  void grow(std::size_t count) { size_ += count; }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[], FreeBytes> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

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

Result<std::string> readTextFile(std::string_view path) {
  auto file = openFile(path, readOnlyOpen());
  if (!file) return std::unexpected(file.error());

  ByteBuffer bytes;
  if (auto metadata = fileMetadataOfHandle(*file)) {
    if (metadata->size > SIZE_MAX || !bytes.reserve(static_cast<std::size_t>(metadata->size))) {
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
  return std::string(bytes.view());
}

}  // namespace tollvane
