#include "launcher/messages.h"

#include "platform/paths.h"

namespace tollvane {
namespace {

std::string displayed(std::string_view path) {
  std::string shown;
  displayPath(path, shown);
  return shown;
}

}  // namespace

LaunchFailure ownPathFailure(const SystemError& error) { return {1, {}, errorText(error)}; }
LaunchFailure noFolderFailure() { return {2, {}, {}}; }
LaunchFailure manifestUnreadableFailure() { return {3, {}, {}}; }
LaunchFailure noExecutableFailure() { return {4, {}, {}}; }
LaunchFailure executableMissingFailure(std::string_view exePath) { return {5, displayed(exePath), {}}; }
LaunchFailure startFailure(std::string_view exePath, const SystemError& error) {
  std::string shown = displayed(exePath);
  // A system text about the program ("%1 is not a valid Win32 application.") names it by its
  // file name; the whole path is already at the start of the message.
  std::string_view name = fileName(shown).value_or(std::string_view(shown));
  std::string text = errorText(error, name);
  return {6, std::move(shown), std::move(text)};
}

std::string failureText(const LaunchFailure& failure, const BoxTexts& texts) {
  // Messages 2 to 6 are the texts after the caption, in string-id order.
  if (failure.message < 2 || failure.message > 6) return failure.error;
  // Message 2 takes texts[1] and message 6 takes texts[5]; texts[0] is the caption.
  const std::string& words = texts[failure.message - 1];
  return fillPlaceholders(words, failure.path, failure.error);
}

std::string ownPathFailureMessage(const SystemError& error) { return errorText(error); }

// Messages 2 to 4 carry neither path nor error, so their words are returned without filling
// placeholders.
std::string_view noFolderMessage() { return boxTextInfo(BoxText::NoFolder).builtIn; }

std::string_view manifestUnreadableMessage() { return boxTextInfo(BoxText::NotBuilt).builtIn; }

std::string_view noExecutableMessage() { return boxTextInfo(BoxText::NoExecutable).builtIn; }

std::string executableMissingMessage(std::string_view exePath) {
  return failureText(executableMissingFailure(exePath), builtInBoxTexts());
}

std::string startFailureMessage(std::string_view exePath, const SystemError& error) {
  return failureText(startFailure(exePath, error), builtInBoxTexts());
}

}  // namespace tollvane
