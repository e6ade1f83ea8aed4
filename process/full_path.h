// GetFullPathNameW through the buffer-filling call, for the program path rules.
#pragma once

#include <string>

#include "platform/errors.h"

namespace tollvane {

// The full path of a NUL-terminated UTF-16 path, without terminator. Windows only.
Result<std::u16string> fullPathOf(const char16_t* path);

}  // namespace tollvane
