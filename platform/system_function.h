// A function of a system DLL that the launcher does not import, had only when it is needed:
// importing USER32, SHELL32 or OLE32 would make every start pay for loading them.
#pragma once

#ifdef _WIN32

#include <windows.h>

namespace tollvane {

// The function `name` of `dll`, or null when either cannot be had. Only the system folder is
// searched, so a DLL of that name in the game folder is never taken. The DLL is never freed: the
// run ends soon after, and a DLL that has made windows, hooks or a GUI thread would run code when
// unloaded.
template <class Function>
Function systemFunction(const wchar_t* dll, const char* name) {
  HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  FARPROC found = module ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

}  // namespace tollvane

#endif
