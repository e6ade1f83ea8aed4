// The host build has no system message table; the portable logic only needs a text to link.
#include "platform/errors.h"

namespace tollvane {

std::string osErrorText(std::int32_t code) { return rules::formatMessageFailedText(code, 0); }

}  // namespace tollvane
