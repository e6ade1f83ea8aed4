// Crossing between the launcher's WTF-8 texts and the UTF-16 of the Windows API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/errors.h"

namespace tollvane {

// "strings passed to WinAPI cannot contain NULs"
extern const ErrorMessage kNulInWideString;

// NUL-terminated UTF-16 with no other NUL unit; handed to Windows as a pointer to its first unit.
class WideString {
 public:
  WideString() = default;
  // Takes units that hold no 0 unit; the terminator is added here.
  explicit WideString(std::u16string units) : units_(std::move(units)) {}

  // The units without the terminator.
  std::u16string_view units() const noexcept { return units_; }
  // Units counted with the terminator, as the launcher's rules count them.
  std::size_t sizeWithTerminator() const noexcept { return units_.size() + 1; }
  const char16_t* data() const noexcept { return units_.c_str(); }
  char16_t* mutableData() noexcept { return units_.data(); }

#ifdef _WIN32
  const wchar_t* c_str() const noexcept;
#endif

  std::u16string release() && noexcept { return std::move(units_); }

 private:
  std::u16string units_;
};

// The unit mapping of toWide, without the NUL test and without a terminator: appends the UTF-16
// units of a WTF-8 text to `out`. Unpaired surrogates become single surrogate units.
void appendWideUnits(std::u16string& out, std::string_view text);

// WTF-8 text to NUL-terminated UTF-16; fails with kNulInWideString when the text holds U+0000.
Result<WideString> toWide(std::string_view text);

// UTF-16 units to WTF-8 text, without loss: unpaired surrogates take their three-byte form.
std::string fromWide(std::u16string_view units);

// Whether the bytes are UTF-8 by the standard rules: no overlong forms, no surrogate code points,
// nothing above U+10FFFF, no sequence cut off at the end.
bool isValidUtf8(std::string_view bytes);

// How many bytes at the start are valid UTF-8 by the same rules: the offset of the first sequence
// that is not, or the size when all are.
std::size_t validUtf8Length(std::string_view bytes);

// The decisions of longPathForm that need no system call, apart so that the host tests reach them.
namespace rules {

// Whether longPathForm hands the path back untouched, without asking GetFullPathNameW: an
// extended or NT-namespace path of any length, the empty path, and short drive or double-separator
// paths. `units` is the path without its terminator.
bool keepsPathUnchanged(std::u16string_view units);

// The extended form of a full path that GetFullPathNameW gave, when preferred or needed because
// the full path has 247 units or more; otherwise the full path itself. No terminator either side.
std::u16string extendedPathForm(std::u16string_view fullPath, bool preferExtended);

// GetFullPathNameW of a NUL-terminated path, passed in: the units of the full path without
// terminator, or the call's error.
using FullPathNameCall = Result<std::u16string> (*)(void* context, const char16_t* path);

// longPathForm with GetFullPathNameW passed in.
Result<WideString> longPathForm(WideString path, bool preferExtended, FullPathNameCall fullPathName, void* context);

}  // namespace rules

#ifdef _WIN32

// The one place where the launcher's UTF-16 units and the SDK's wchar_t meet (both 16 bits on
// Windows).
inline const wchar_t* wideChars(const char16_t* units) noexcept { return reinterpret_cast<const wchar_t*>(units); }
inline wchar_t* wideChars(char16_t* units) noexcept { return reinterpret_cast<wchar_t*>(units); }
inline const char16_t* utf16Units(const wchar_t* chars) noexcept { return reinterpret_cast<const char16_t*>(chars); }
inline char16_t* utf16Units(wchar_t* chars) noexcept { return reinterpret_cast<char16_t*>(chars); }
inline const wchar_t* WideString::c_str() const noexcept { return wideChars(data()); }

// One Windows function that writes a string into `buffer` of `size` units and returns a count,
// as GetModuleFileNameW, GetFullPathNameW and GetSystemDirectoryW do.
using WideBufferCallback = std::uint32_t (*)(void* context, char16_t* buffer, std::uint32_t size);

// Calls the function, first with a 512-unit stack buffer, then with larger heap buffers, until
// the string fits; gives its units without terminator, or the OS error the function reports.
Result<std::u16string> fillWideBuffer(WideBufferCallback call, void* context);

template <class Call>
Result<std::u16string> fillWideBuffer(Call&& call) {
  return fillWideBuffer(
      [](void* context, char16_t* buffer, std::uint32_t size) -> std::uint32_t {
        return (*static_cast<std::remove_reference_t<Call>*>(context))(buffer, size);
      },
      &call);
}

// The Windows calls that write a string into a caller's buffer, each through fillWideBuffer, each
// giving the units without terminator or the call's OS error.

// GetModuleFileNameW of the running executable.
Result<std::u16string> moduleFileName();
// GetFullPathNameW of a NUL-terminated path.
Result<std::u16string> fullPathName(const char16_t* path);
// Whether GetFullPathNameW gives the NUL-terminated text (m units with the terminator) back
// exactly, asked with a buffer of exactly m units. A failed call is a failed test, not an error.
bool isOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator);
// GetSystemDirectoryW.
Result<std::u16string> systemDirectory();
// GetWindowsDirectoryW.
Result<std::u16string> windowsDirectory();
// GetEnvironmentVariableW of a NUL-terminated name; an unset variable is an OS error (203).
Result<std::u16string> environmentVariable(const char16_t* name);

// The long-path form: leaves short absolute paths and extended paths alone, otherwise makes the
// path full with GetFullPathNameW and, when preferred or needed, gives it an extended prefix.
Result<WideString> longPathForm(WideString path, bool preferExtended);

// The form in which every path reaches CreateFileW and FindFirstFileExW.
Result<WideString> fileApiPath(std::string_view path);

#endif

}  // namespace tollvane
