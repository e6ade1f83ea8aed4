// The release calls of the owned resource kinds: the only place that calls them.
#include "platform/handle.h"

#include <windows.h>

#include "platform/wide.h"

namespace tollvane {

void KernelHandleTraits::close(Value handle) noexcept { CloseHandle(handle); }

void FindHandleTraits::close(Value handle) noexcept { FindClose(handle); }

void EnvironmentStringsTraits::close(Value block) noexcept {
  FreeEnvironmentStringsW(wideChars(block));
}

void LibraryTraits::close(Value module) noexcept { FreeLibrary(static_cast<HMODULE>(module)); }

void ActivationContextTraits::close(Value context) noexcept { ReleaseActCtx(context); }

static_assert(sizeof(ActivationTraits::Value) == sizeof(ULONG_PTR));
void ActivationTraits::close(Value cookie) noexcept { DeactivateActCtx(0, cookie); }

}  // namespace tollvane
