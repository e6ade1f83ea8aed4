// Holds a file open without sharing, as another program (an editor, an antivirus scanner, a game
// still running) may hold it, so that the launcher meets a real sharing violation:
//   hold_file.exe FILE READY RELEASE
// opens FILE for reading with share mode 0, creates the empty file READY, and keeps FILE open
// until the file RELEASE exists (or two minutes have passed, so that it never outlives a test that
// failed). Exit status 0 after a hold, 2 when FILE could not be opened.
#include <windows.h>
#include <shellapi.h>

#include "platform/handle.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) return 1;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  tollvane::FileHandle held(file);
  {
    HANDLE marker = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 3;
    tollvane::FileHandle ready(marker);  // closed at once: that the file exists is the signal
  }
  for (int waited = 0; waited < 120000; waited += 20) {
    if (GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(20);
  }
  return 0;
}
