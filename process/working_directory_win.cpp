/*
 * Tests whether GetFullPathNameW leaves a path unchanged, and gives that test to the portable
 * working-directory rule.
 */
#include <windows.h>

#include <vector>

#include "process/working_directory.h"

namespace tollvane {

bool isOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator) {
  const DWORD size = static_cast<DWORD>(unitsWithTerminator);
  std::vector<char16_t> buffer(unitsWithTerminator);
  DWORD length = GetFullPathNameW(reinterpret_cast<LPCWSTR>(text), size, reinterpret_cast<LPWSTR>(buffer.data()),
                                  nullptr);
  // A result that fits is counted without its terminator: C:\a has size 5 and must return 4. The
  // comparison then includes the NUL.
  return length != 0 && length == size - 1 &&
         std::u16string_view(buffer.data(), unitsWithTerminator) == std::u16string_view(text, unitsWithTerminator);
}

Result<WorkingDirectoryArgument> workingDirectoryArgument(std::string_view directory) {
  return workingDirectoryArgument(directory, isOwnFullPath);
}

}  // namespace tollvane
