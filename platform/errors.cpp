/*
 * Turns system errors into text and sorts Windows error codes into a few portable kinds. errorText
 * picks the wording by the form the error is held in. The functions in rules work only on their
 * arguments: one cleans up a message from the system, the other two word the replacement for a
 * message that could not be had.
 */
#include "platform/errors.h"

#include <string>

#include "platform/wide.h"
#include "platform/win32_constants.h"

namespace tollvane {

namespace {

// The visitor behind errorText, with one overload for each form. std::visit compiles only if every
// form is covered, so a new form needs an overload here.
struct TextOf {
  std::string operator()(const SystemError::OsError& os) const {
    std::string text = osErrorText(os.code);
    text += " (os error ";
    text += std::to_string(os.code);
    text += ')';
    return text;
  }
  // The pointer is followed without a test, so it must not be null.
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
      // Steps over the low half of a good pair, which the next round would otherwise report as
      // standing alone.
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

std::string_view kindDescription(SystemErrorKind kind) {
  switch (kind) {
    case SystemErrorKind::NotFound: return "entity not found";
    case SystemErrorKind::PermissionDenied: return "permission denied";
    case SystemErrorKind::AlreadyExists: return "entity already exists";
    case SystemErrorKind::InvalidInput: return "invalid input parameter";
    case SystemErrorKind::InvalidData: return "invalid data";
    case SystemErrorKind::OutOfMemory: return "out of memory";
    case SystemErrorKind::BrokenPipe: return "broken pipe";
    case SystemErrorKind::Other: return "other error";
  }
  // Reached only by a value outside the enumerators listed above.
  return "other error";
}

std::string errorText(const SystemError& error) { return std::visit(TextOf{}, error.form()); }

// Several codes can share one kind, so the kind does not lead back to the code. A code not listed
// here becomes Other.
SystemErrorKind osErrorKind(std::int32_t code) {
  using namespace win32;
  switch (code) {
    case kErrorFileNotFound:
    case kErrorPathNotFound:
      return SystemErrorKind::NotFound;
    case kErrorAccessDenied:
      return SystemErrorKind::PermissionDenied;
    case kErrorFileExists:
    case kErrorAlreadyExists:
      return SystemErrorKind::AlreadyExists;
    case kErrorNotEnoughMemory:
    case kErrorOutOfMemory:
      return SystemErrorKind::OutOfMemory;
    case kErrorBrokenPipe:
    case kErrorNoData:
    case kWsaEShutdown:
      return SystemErrorKind::BrokenPipe;
    default:
      return SystemErrorKind::Other;
  }
}

namespace rules {

// Returns nothing for malformed UTF-16. A message of blanks alone gives an empty string, which is
// still a result and not a failure.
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

}  // namespace rules

}  // namespace tollvane
