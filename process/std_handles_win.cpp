#include <windows.h>

#include "process/std_handles.h"

namespace tollvane {

Result<OwnedHandle> childStdHandle(const StreamTarget& target, bool forInput) {
  if (target.file == nullptr) return openFile("\\\\.\\NUL", nullDeviceOpen(forInput));
  // A duplicate keeps the caller's handle non-inheritable, so no other child can get it.
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), target.file->get(), GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return std::unexpected(lastOsError());
  }
  return OwnedHandle(copy);
}

}  // namespace tollvane
