// The planted-DLL check's marker: a DLL that, when any program loads it, leaves the empty file
// "<its own path>.loaded" beside itself and refuses to stay loaded, so that nothing ever calls
// into it. The check plants it in a game folder under the names of DLLs a box loads.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[32768];
  DWORD length = GetModuleFileNameW(self, path, 32768 - 8);
  if (length == 0 || length >= 32768 - 8) return FALSE;
  lstrcpyW(path + length, L".loaded");
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  return FALSE;
}
