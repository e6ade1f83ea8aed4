#include "launcher/messages.h"

#include "platform/paths.h"

namespace tollvane {

std::string ownPathFailureMessage(const SystemError& error) { return errorText(error); }

std::string_view noFolderMessage() { return "no folder"; }

std::string_view manifestUnreadableMessage() {
  return "The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.";
}

std::string_view noExecutableMessage() { return "launch.txt names no game executable"; }

std::string executableMissingMessage(std::string_view exePath) {
  std::string message;
  displayPath(exePath, message);
  message += " is missing.\n\nRun Tollvane Setup again to rebuild the game.";
  return message;
}

std::string startFailureMessage(std::string_view exePath, const SystemError& error) {
  std::string message = "Could not start ";
  displayPath(exePath, message);
  message += ": ";
  message += errorText(error);
  return message;
}

}  // namespace tollvane
