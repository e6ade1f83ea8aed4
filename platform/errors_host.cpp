// The host build has no system message table. It knows the English texts that Windows gives for
// the few codes tollvane-check can predict (exactly as FormatMessageW gives them with inserts
// ignored, so "%1" stays), so that the tool's box texts read as on an English Windows; any other
// code gets the text of a failed lookup.
#include "platform/errors.h"

namespace tollvane {

std::string osErrorText(std::int32_t code) {
  switch (code) {
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 5: return "Access is denied.";
    case 193: return "%1 is not a valid Win32 application.";
    case 206: return "The filename or extension is too long.";
    case 216:
      return "This version of %1 is not compatible with the version of Windows you're running. Check your "
             "computer's system information and then contact the software publisher.";
    case 267: return "The directory name is invalid.";
    default: return rules::formatMessageFailedText(code, 0);
  }
}

std::optional<std::string> exitStatusText(std::uint32_t) { return std::nullopt; }

}  // namespace tollvane
