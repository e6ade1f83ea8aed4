/*
 * Gets strings from Windows functions that fill a caller's buffer, and prepares paths for the file
 * calls. The wrappers hand a lambda to fillWideBuffer, which retries with more room and turns the
 * differing return values into a string or an OS error. fileApiPath chains toWide and
 * longPathForm, which supplies the real GetFullPathNameW to the portable rules.
 */
#include <windows.h>

#include <algorithm>

#include "platform/fatal.h"
#include "platform/wide.h"

namespace tollvane {

namespace {

constexpr std::uint32_t kStackUnits = 512;
constexpr std::uint32_t kLargestSize = 0xFFFFFFFF;

}  // namespace

Result<std::u16string> fillWideBuffer(WideBufferCallback call, void* context) {
  char16_t stackBuffer[kStackUnits];
  std::u16string heapBuffer;  // kept and enlarged across attempts once the stack one is too small
  std::uint32_t n = kStackUnits;
  for (;;) {
    char16_t* buffer = stackBuffer;
    std::uint32_t size = n;
    if (n > kStackUnits) {
      if (heapBuffer.size() < n) heapBuffer.resize(n);
      buffer = heapBuffer.data();
      size = static_cast<std::uint32_t>(std::min<std::size_t>(heapBuffer.size(), kLargestSize));
    }
    // A return of 0 can mean failure or an empty string, such as a variable set to nothing. Only
    // the last error tells them apart, so a stale one must be cleared before each attempt.
    SetLastError(0);
    std::uint32_t k = call(context, buffer, size);
    if (k == 0) {
      DWORD error = GetLastError();
      if (error != 0) return std::unexpected(SystemError::fromOsCode(static_cast<std::uint32_t>(error)));
      return std::u16string();
    }
    // GetModuleFileNameW cuts the string and returns the buffer size without saying how much it
    // needs, so the size doubles, 512 to 1024, and is capped before it could overflow.
    if (k == size) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        endWithInternalError("internal error: entered unreachable code");
      }
      n = size > kLargestSize / 2 ? kLargestSize : size * 2;
      continue;
    }
    // The other functions return the size they need, terminator included: 600 here leads to a
    // second call that returns 599. It still loops, as the string may have grown in between.
    if (k > size) {
      n = k;
      continue;
    }
    if (buffer == stackBuffer) return std::u16string(stackBuffer, k);
    // Here `k` is below the size and leaves out the terminator, so the resize trims the buffer to
    // the string alone.
    heapBuffer.resize(k);
    return heapBuffer;
  }
}

Result<std::u16string> moduleFileName() {
  return fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetModuleFileNameW(nullptr, wideChars(buffer), size);
  });
}

Result<std::u16string> fullPathName(const char16_t* path) {
  return fillWideBuffer([path](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetFullPathNameW(wideChars(path), size, wideChars(buffer), nullptr);
  });
}

bool isOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator) {
  const auto size = static_cast<DWORD>(unitsWithTerminator);
  std::u16string buffer(unitsWithTerminator, u'\0');
  DWORD length = GetFullPathNameW(wideChars(text), size, wideChars(buffer.data()), nullptr);
  // Success leaves out the terminator, so `C:\a` with 5 units must give 4. The test for 0 matters
  // for an empty text, where a failed call would otherwise equal size - 1. The contents are
  // compared too, since `C:/a` comes back with the same length but a backslash.
  return length != 0 && length == size - 1 &&
         std::u16string_view(buffer.data(), unitsWithTerminator) == std::u16string_view(text, unitsWithTerminator);
}

Result<std::u16string> systemDirectory() {
  return fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetSystemDirectoryW(wideChars(buffer), size);
  });
}

Result<std::u16string> windowsDirectory() {
  return fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetWindowsDirectoryW(wideChars(buffer), size);
  });
}

Result<std::u16string> environmentVariable(const char16_t* name) {
  return fillWideBuffer([name](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetEnvironmentVariableW(wideChars(name), wideChars(buffer), size);
  });
}

Result<WideString> longPathForm(WideString path, bool preferExtended) {
  return rules::longPathForm(
      std::move(path), preferExtended,
      [](void*, const char16_t* units) -> Result<std::u16string> { return fullPathName(units); }, nullptr);
}

Result<WideString> fileApiPath(std::string_view path) {
  // A NUL is refused here, because Windows would take the path to end at it.
  auto wide = toWide(path);
  if (!wide) return std::unexpected(wide.error());
  // With `true`, even a short relative path is made full and prefixed; only the paths that
  // keepsPathUnchanged accepts go through as they are.
  return longPathForm(std::move(*wide), true);
}

}  // namespace tollvane
