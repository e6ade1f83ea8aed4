#include "platform/errors.h"

#include <string>

#include "platform/wide.h"
#include "platform/win32_constants.h"

namespace tollvane {

namespace {

struct TextOf {
  std::string_view firstInsert;

  std::string operator()(const SystemError::OsError& os) const {
    std::string text = systemTextWithInserts(osErrorText(os.code), firstInsert);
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

void trimTrailingBlanks(std::string& text) {
  while (!text.empty() && isTrailingBlank(text.back())) text.pop_back();
}

constexpr std::string_view kUnknownInsert = "\xE2\x80\xA6";  // U+2026, an ellipsis

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a printf-style insert that starts right after a "%" (flags, width, precision,
// size, conversion), as the status texts write them; 0 when `rest` does not start one.
std::size_t printfInsertLength(std::string_view rest) {
  std::size_t at = 0;
  auto skipWhile = [&](auto accepts) {
    while (at < rest.size() && accepts(rest[at])) ++at;
  };
  auto skipPrefix = [&](std::string_view prefix) {
    if (rest.substr(at).starts_with(prefix)) {
      at += prefix.size();
      return true;
    }
    return false;
  };
  // No blank flag: "%0 and" is the end of a message, not a conversion.
  skipWhile([](char c) { return c == '-' || c == '+' || c == '#' || c == '0'; });
  skipWhile([](char c) { return isDigit(c) || c == '*'; });
  if (skipPrefix(".")) skipWhile([](char c) { return isDigit(c) || c == '*'; });
  for (std::string_view size : {"I64", "I32", "hh", "ll", "h", "l", "I", "w", "z", "j", "t", "L"}) {
    if (skipPrefix(size)) break;
  }
  if (at < rest.size() && std::string_view("diouxXcCsSpZ").find(rest[at]) != std::string_view::npos) {
    return at + 1;
  }
  return 0;
}

// The length of a positional insert's "!format!" right after its number; 0 without one.
std::size_t insertFormatLength(std::string_view rest) {
  if (!rest.starts_with('!')) return 0;
  std::size_t close = rest.find('!', 1);
  return close == std::string_view::npos ? 0 : close + 1;
}

// What one "%" form of a system text stands for: the text it becomes and how many characters
// after the "%" it takes, or the end of the text.
struct PercentForm {
  std::string_view text;
  std::size_t length = 0;
  bool endsText = false;
};

// `rest` is what follows the "%"; `first` is what "%1" becomes.
PercentForm readPercentForm(std::string_view rest, std::string_view first) {
  if (rest.empty()) return {"%", 0};  // a "%" at the very end stays
  switch (rest[0]) {
    case '%': case '!': case ' ': return {rest.substr(0, 1), 1};
    case 'n': return {"\r\n", 1};
    case 'r': return {"\r", 1};
    case 't': return {"\t", 1};
    case '.':
      // "%.*s" and "%.2x" are conversions; a "%." before anything else is the full stop.
      if (rest.size() < 2 || !(isDigit(rest[1]) || rest[1] == '*')) return {".", 1};
      break;
    default: break;
  }
  if (rest[0] >= '1' && rest[0] <= '9') {
    // FormatMessage reads at most two digits: "%100" is insert 10, then a "0".
    const std::size_t digits = rest.size() > 1 && isDigit(rest[1]) ? 2 : 1;
    return {digits == 1 && rest[0] == '1' ? first : kUnknownInsert, digits + insertFormatLength(rest.substr(digits))};
  }
  if (std::size_t length = printfInsertLength(rest)) return {kUnknownInsert, length};
  if (rest[0] == '0') return {{}, 0, true};
  return {"%", 0};  // starts no form: the "%" stays and what follows is read as text
}

// Whether the text holds a positional insert other than "%1" ("%2" to "%99", or "%10" and up).
bool hasInsertAfterFirst(std::string_view text) {
  for (std::size_t at = text.find('%'); at != std::string_view::npos && at + 1 < text.size();
       at = text.find('%', at + 1)) {
    const char c = text[at + 1];
    if (c == '%') {
      ++at;  // an escaped percent sign starts nothing
    } else if (c >= '2' && c <= '9') {
      return true;
    } else if (c == '1' && at + 2 < text.size() && isDigit(text[at + 2])) {
      return true;
    }
  }
  return false;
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

std::string errorText(const SystemError& error, std::string_view firstInsert) {
  return std::visit(TextOf{firstInsert}, error.form());
}

std::string systemTextWithInserts(std::string_view text, std::string_view firstInsert) {
  // A text whose only positional insert is "%1" speaks of one thing, the program ("%1 is not a
  // valid Win32 application."); in one with more, "%1" is something else (a drive, a number).
  const std::string_view first =
      firstInsert.empty() || hasInsertAfterFirst(text) ? kUnknownInsert : firstInsert;
  std::string out;
  out.reserve(text.size() + first.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t percent = text.find('%', at);
    out.append(text.substr(at, percent - at));
    if (percent == std::string_view::npos) break;
    const PercentForm form = readPercentForm(text.substr(percent + 1), first);
    if (form.endsText) break;
    out.append(form.text);
    at = percent + 1 + form.length;
  }
  trimTrailingBlanks(out);
  return out;
}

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

std::optional<std::string> decodeSystemMessage(std::u16string_view units) {
  if (hasUnpairedSurrogate(units)) return std::nullopt;
  // With every surrogate paired, the lossless conversion is plain UTF-8.
  std::string text = fromWide(units);
  trimTrailingBlanks(text);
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

bool isNtStatus(std::uint32_t status) { return (status >> 30) >= 2; }

}  // namespace tollvane
