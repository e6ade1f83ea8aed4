// Every failure the box can report, in the order of the launch steps that fail with it, and its
// words: the built-in ones, or a studio's from the launcher's string tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/box_texts.h"
#include "platform/errors.h"

namespace tollvane {

// A failed launch before it is put into words: which message, and what fills its placeholders.
// The path and the error text are taken when the failure happens, so that the error can be
// released at once; the words are chosen only when the box is shown.
struct LaunchFailure {
  std::uint8_t message = 0;  // 1 to 6, as the documentation's table numbers them
  std::string path;          // messages 5 and 6: the game's path as displayed
  std::string error;         // messages 1 and 6: the error's display text
  // The language the manifest names for the box (a `language` line), for failures after it was read.
  std::optional<std::uint16_t> boxLanguage = std::nullopt;

  friend bool operator==(const LaunchFailure&, const LaunchFailure&) = default;
};

LaunchFailure ownPathFailure(const SystemError& error);
LaunchFailure noFolderFailure();
LaunchFailure manifestUnreadableFailure();
LaunchFailure noExecutableFailure();
LaunchFailure executableMissingFailure(std::string_view exePath);
LaunchFailure startFailure(std::string_view exePath, const SystemError& error);

// The box's text for a failure in the given words. Message 1 is the error text alone, whatever
// the words.
std::string failureText(const LaunchFailure& failure, const BoxTexts& texts);

// The texts with the built-in words.
std::string ownPathFailureMessage(const SystemError& error);
std::string_view noFolderMessage();
std::string_view manifestUnreadableMessage();
std::string_view noExecutableMessage();
std::string executableMissingMessage(std::string_view exePath);
std::string startFailureMessage(std::string_view exePath, const SystemError& error);

}  // namespace tollvane
