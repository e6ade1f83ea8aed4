// Turning a manifest value into a path against a base folder.
#pragma once

#include <string_view>

#include "platform/paths.h"

namespace tollvane {

// An absolute value unchanged; otherwise the base with each "/"-separated piece appended.
WinPath resolveManifestPath(const WinPath& base, std::string_view value);

}  // namespace tollvane
