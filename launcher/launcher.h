// The launcher: one launch from start to exit, and the failure box that ends a launch that
// cannot go on.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tollvane {

#ifdef _WIN32

// One launch from start to exit: success, or the one failure message of the step that failed.
std::expected<void, std::string> runLauncher();

// Shows the message in an error box captioned "Tollvane", then ends the process with status 1.
[[noreturn]] void showFailure(std::string_view message);

#endif

}  // namespace tollvane
