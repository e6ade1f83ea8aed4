// Starts a program with a command line given unit for unit, as a store client or a shortcut does,
// waits for it and exits with its exit code: `start_exactly <program> <line file>`, where the line
// file holds the whole command line as UTF-16LE, program token included. Wine's own start builds a
// command line from separate arguments, quoting them its way; this one passes the file's exactly.
// Exit codes of its own: 200 for bad arguments, 201 for an unreadable file, 202 when the start fails.
#include <windows.h>

#include <string>

#include "platform/handle.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 200;
  HANDLE raw = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return 201;
  tollvane::FileHandle file(raw);
  std::wstring line(32768 * 2, L'\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &read, nullptr)) return 201;
  line.resize(read / sizeof(wchar_t));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &information)) {
    return 202;
  }
  tollvane::UniqueHandle process(information.hProcess);
  tollvane::UniqueHandle thread(information.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}
