#include "platform/handle.h"

#include <windows.h>

namespace tollvane {

void OwnedHandle::reset() noexcept {
  if (void* handle = std::exchange(handle_, nullptr)) {
    CloseHandle(handle);
  }
}

}  // namespace tollvane
