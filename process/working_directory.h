// The working directory as handed to CreateProcessW: never made long, but an extended prefix is
// dropped when the path reads the same without it, because many programs cannot work in a
// \\?\ directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace tollvane {

// Whether GetFullPathNameW gives the NUL-terminated text (m units with the terminator) back
// exactly. Never an error: a failed call is a failed test.
using FullPathTest = bool (*)(const char16_t* text, std::size_t unitsWithTerminator);

struct WorkingDirectoryArgument {
  std::u16string units;   // the converted directory, NUL-terminated by the string
  std::size_t start = 0;  // where lpCurrentDirectory points into it

  const char16_t* data() const noexcept { return units.c_str() + start; }
};

Result<WorkingDirectoryArgument> workingDirectoryArgument(std::string_view directory, FullPathTest isOwnFullPath);

// Windows only: with GetFullPathNameW as the test.
bool isOwnFullPath(const char16_t* text, std::size_t unitsWithTerminator);
Result<WorkingDirectoryArgument> workingDirectoryArgument(std::string_view directory);

}  // namespace tollvane
