/*
 * Asks Windows for the full path of the running program's own executable, and passes on the error
 * if that fails.
 */
#include <windows.h>

#include "platform/files.h"
#include "platform/wide.h"

namespace tollvane {

Result<WinPath> currentExePath() {
  auto units = fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer), size);
  });
  if (!units) return std::unexpected(units.error());
  return WinPath(fromWide(*units));
}

}  // namespace tollvane
