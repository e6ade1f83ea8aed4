// One owner for every kind of Windows resource: each kind is a traits type that names its value,
// the value that means "nothing owned", and the one call that releases it.
#pragma once

#include <cstdint>
#include <utility>

namespace tollvane {

// Owns one resource and releases it with Traits::close exactly once: when reset, assigned over
// or destroyed. Traits has `using Value`, `static Value invalid() noexcept` and
// `static void close(Value) noexcept`.
template <class Traits>
class UniqueResource {
 public:
  using Value = typename Traits::Value;

  UniqueResource() noexcept = default;
  explicit UniqueResource(Value value) noexcept : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  Value get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::invalid(); }

  // Gives up ownership without releasing.
  Value release() noexcept { return std::exchange(value_, Traits::invalid()); }

  // Releases what is owned, if anything, and takes `value` instead.
  void reset(Value value = Traits::invalid()) noexcept {
    Value old = std::exchange(value_, value);
    if (old != Traits::invalid()) Traits::close(old);
  }

 private:
  Value value_ = Traits::invalid();
};

#ifdef _WIN32

// Kernel handles that are NULL when absent (processes, threads, events): CloseHandle.
struct KernelHandleTraits {
  using Value = void*;
  static Value invalid() noexcept { return nullptr; }
  static void close(Value handle) noexcept;
};

// Open files and devices. The same call releases them; a type of its own keeps a process handle
// from being passed where a file is expected.
struct FileHandleTraits : KernelHandleTraits {};

// FindFirstFileExW searches, INVALID_HANDLE_VALUE when absent: FindClose.
struct FindHandleTraits {
  using Value = void*;
  static Value invalid() noexcept { return reinterpret_cast<Value>(-1); }
  static void close(Value handle) noexcept;
};

// The block of GetEnvironmentStringsW: FreeEnvironmentStringsW.
struct EnvironmentStringsTraits {
  using Value = char16_t*;
  static Value invalid() noexcept { return nullptr; }
  static void close(Value block) noexcept;
};

// Modules loaded with LoadLibraryExW, NULL when absent: FreeLibrary.
struct LibraryTraits {
  using Value = void*;
  static Value invalid() noexcept { return nullptr; }
  static void close(Value module) noexcept;
};

// Activation contexts made with CreateActCtxW, INVALID_HANDLE_VALUE when absent: ReleaseActCtx.
struct ActivationContextTraits {
  using Value = void*;
  static Value invalid() noexcept { return reinterpret_cast<Value>(-1); }
  static void close(Value context) noexcept;
};

// The cookie of an ActivateActCtx, 0 when nothing was activated: DeactivateActCtx.
struct ActivationTraits {
  using Value = std::uintptr_t;
  static Value invalid() noexcept { return 0; }
  static void close(Value cookie) noexcept;
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using FileHandle = UniqueResource<FileHandleTraits>;
using UniqueFindHandle = UniqueResource<FindHandleTraits>;
using UniqueEnvironmentStrings = UniqueResource<EnvironmentStringsTraits>;
using UniqueLibrary = UniqueResource<LibraryTraits>;
using UniqueActivationContext = UniqueResource<ActivationContextTraits>;
using UniqueActivation = UniqueResource<ActivationTraits>;

#endif

}  // namespace tollvane
