// Every text the failure box can show, in the order of the launch steps that fail with it.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.h"

namespace tollvane {

std::string ownPathFailureMessage(const SystemError& error);
std::string_view noFolderMessage();
std::string_view manifestUnreadableMessage();
std::string_view noExecutableMessage();
std::string executableMissingMessage(std::string_view exePath);
std::string startFailureMessage(std::string_view exePath, const SystemError& error);

}  // namespace tollvane
