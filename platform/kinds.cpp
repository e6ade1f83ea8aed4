/*
 * Gives a fixed English phrase for the kind of a system error; the views refer to string literals,
 * so they stay valid for the whole run.
 */
#include "platform/errors.h"

namespace tollvane {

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
  // Reached just for values outside the listed cases.
  return "other error";
}

}  // namespace tollvane
