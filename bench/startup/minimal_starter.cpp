// The least any launcher can do, for the start-up benchmark to measure tollvane.exe against: one
// CreateProcessW of the command line it is given, then exit. It has no C runtime and imports
// nothing but KERNEL32, so its start-up is the floor that the system (or Wine) sets.
//   minimal_starter.exe "C:\Games\X\bin\game.exe" arguments...
#include <windows.h>

#include "platform/handle.h"

namespace {

// The rest of the command line after the program's own name, the way the C runtime splits it.
wchar_t* afterProgramName(wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

bool startGame() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, afterProgramName(GetCommandLineW()), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return false;
  }
  tollvane::UniqueHandle thread(process.hThread);
  tollvane::UniqueHandle game(process.hProcess);
  return true;
}

}  // namespace

// The entry point itself: there is no runtime to call a main.
extern "C" [[noreturn]] void minimalStarterEntry() { ExitProcess(startGame() ? 0 : 1); }
