// Host stand-in, so that portable code calling these links in the host build.
#include "platform/fatal.h"

#include <cstdlib>
#include <new>

namespace tollvane {

void endWithInternalError(std::string_view) { std::_Exit(static_cast<int>(kInternalErrorExitStatus)); }

void installOutOfMemoryEnding() {
  std::set_new_handler([] { std::_Exit(static_cast<int>(kOutOfMemoryExitStatus & 0xFF)); });
}

}  // namespace tollvane
