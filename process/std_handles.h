// The game's standard handles: inheritable, and owned by startProcess until the game has its
// own copies.
#pragma once

#include "platform/errors.h"
#include "platform/handle.h"
#include "process/process.h"

namespace tollvane {

// A new inheritable handle for one stream: the null device opened afresh, or a duplicate of the
// request's file handle with the same access. The request's own handle is left as it is.
Result<OwnedHandle> childStdHandle(const StreamTarget& target, bool forInput);

}  // namespace tollvane
