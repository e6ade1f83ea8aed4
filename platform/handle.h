// One owner for one Windows kernel handle.
#pragma once

#include <utility>

namespace tollvane {

// Owns a Windows handle (never NULL or INVALID_HANDLE_VALUE while owned) and closes it with
// CloseHandle exactly once: when released, reset or destroyed.
class OwnedHandle {
 public:
  OwnedHandle() noexcept = default;
  explicit OwnedHandle(void* handle) noexcept : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  void* get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  void* release() noexcept { return std::exchange(handle_, nullptr); }
  void reset() noexcept;  // closes the handle, if any

 private:
  void* handle_ = nullptr;
};

}  // namespace tollvane
