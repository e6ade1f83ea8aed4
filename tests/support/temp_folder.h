// A folder of this test process's own in the system's temporary folder: its name carries the
// process id, so that two checkouts testing on one machine at the same time never share it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tollvane::testing {

inline std::filesystem::path processTempFolder(std::string_view name) {
  return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
}

}  // namespace tollvane::testing
