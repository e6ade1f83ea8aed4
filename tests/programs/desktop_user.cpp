// A program on the desktop, in one of two parts, for the desktop's own process under Wine
// (explorer.exe /desktop), which the first program to use the desktop starts and which lives as
// long as any program is on it:
//   desktop_user.exe game SHOWN READY           makes a window (the first use of the desktop, as a
//                                               game's), creates the empty file SHOWN, waits for
//                                               READY and exits with status 5
//   desktop_user.exe other SHOWN READY RELEASE  waits for SHOWN, then goes on the desktop too and
//                                               creates READY, and stays there until RELEASE exists
// Every wait ends after a minute, so that nothing outlives a test that failed.
#include <windows.h>
#include <shellapi.h>

#include <string_view>

#include "platform/handle.h"

namespace {

constexpr int kWaitMilliseconds = 60000;

bool waitForFile(const wchar_t* path) {
  for (int waited = 0; waited < kWaitMilliseconds; waited += 20) {
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(20);
  }
  return false;
}

bool createMarker(const wchar_t* path) {
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return false;
  tollvane::FileHandle closed(marker);  // that the file exists is the signal
  return true;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 4) return 1;
  const std::wstring_view part = argv[1];
  if (part == L"game" && argc == 4) {
    HWND window = CreateWindowExW(0, L"STATIC", L"desktop_user", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr) return 2;
    if (!createMarker(argv[2])) return 3;
    waitForFile(argv[3]);
    DestroyWindow(window);
    return 5;
  }
  if (part == L"other" && argc == 5) {
    if (!waitForFile(argv[2])) return 2;
    if (GetDesktopWindow() == nullptr) return 3;
    if (!createMarker(argv[3])) return 4;
    waitForFile(argv[4]);
    return 0;
  }
  return 1;
}
