/*
 * Gets a full path from GetFullPathNameW, with fillWideBuffer handing the lambda each buffer and
 * its size.
 */
#include <windows.h>

#include "platform/wide.h"
#include "process/full_path.h"

namespace tollvane {

Result<std::u16string> fullPathOf(const char16_t* path) {
  return fillWideBuffer([path](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetFullPathNameW(reinterpret_cast<LPCWSTR>(path), size, reinterpret_cast<LPWSTR>(buffer), nullptr);
  });
}

}  // namespace tollvane
