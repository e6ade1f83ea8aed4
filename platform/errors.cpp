#include "platform/errors.h"

#include <string>

#include "platform/wide.h"

namespace tollvane {

namespace {

struct TextOf {
  std::string operator()(const SystemError::OsError& os) const {
    std::string text = osErrorText(os.code);
    text += " (os error ";
    text += std::to_string(os.code);
    text += ')';
    return text;
  }
  std::string operator()(const ErrorMessage* message) const { return std::string(message->text); }
  std::string operator()(const SystemError::KindOnly& only) const {
    return std::string(kindDescription(only.kind));
  }
  std::string operator()(const SystemError::Wrapped& wrapped) const { return wrapped.message; }
};

// Strict UTF-16: every high surrogate directly followed by a low one, no low one on its own.
bool hasUnpairedSurrogate(std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

bool isTrailingBlank(char c) {
  // Only ASCII blanks: a vertical tab or a non-ASCII space is part of the message.
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

std::string errorText(const SystemError& error) { return std::visit(TextOf{}, error.form()); }

SystemErrorKind osErrorKind(std::int32_t code) {
  switch (code) {
    case 2:    // ERROR_FILE_NOT_FOUND
    case 3:    // ERROR_PATH_NOT_FOUND
      return SystemErrorKind::NotFound;
    case 5:    // ERROR_ACCESS_DENIED
      return SystemErrorKind::PermissionDenied;
    case 80:   // ERROR_FILE_EXISTS
    case 183:  // ERROR_ALREADY_EXISTS
      return SystemErrorKind::AlreadyExists;
    case 8:    // ERROR_NOT_ENOUGH_MEMORY
    case 14:   // ERROR_OUTOFMEMORY
      return SystemErrorKind::OutOfMemory;
    case 109:    // ERROR_BROKEN_PIPE
    case 232:    // ERROR_NO_DATA
    case 10058:  // WSAESHUTDOWN
      return SystemErrorKind::BrokenPipe;
    default:
      return SystemErrorKind::Other;
  }
}

std::optional<std::string> decodeSystemMessage(std::u16string_view units) {
  if (hasUnpairedSurrogate(units)) return std::nullopt;
  // With every surrogate paired, the lossless conversion is plain UTF-8.
  std::string text = fromWide(units);
  while (!text.empty() && isTrailingBlank(text.back())) {
    text.pop_back();
  }
  return text;
}

std::string formatMessageFailedText(std::int32_t lookupCode, std::uint32_t lastError) {
  return "OS Error " + std::to_string(lookupCode) + " (FormatMessageW() returned error " +
         std::to_string(lastError) + ")";
}

std::string formatMessageInvalidText(std::int32_t lookupCode) {
  return "OS Error " + std::to_string(lookupCode) + " (FormatMessageW() returned invalid UTF-16)";
}

}  // namespace tollvane
