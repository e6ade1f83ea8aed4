// Under Wine: writes this process's Linux personality as one line, `personality XXXXXXXX` (in
// hexadecimal, as /proc/PID/personality shows it), to standard output and exits 0. With the
// argument `child`, it then starts itself without arguments on the same standard output and waits
// for it, so that the output shows what a program started by a Windows program inherits too.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/handle.h"
#include "tests/support/linux_personality.h"

namespace {

bool reportOwn() {
  char line[32];
  int length = std::snprintf(line, sizeof line, "personality %08x\n", tollvane::test::linuxPersonality());
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr) != 0 &&
         written == static_cast<DWORD>(length);
}

bool reportChild() {
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return false;
  std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    return false;
  }
  tollvane::UniqueHandle process(started.hProcess);
  tollvane::UniqueHandle thread(started.hThread);
  DWORD code = 1;
  return WaitForSingleObject(process.get(), INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process.get(), &code) &&
         code == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!reportOwn()) return 1;
  if (argc > 1 && std::string(argv[1]) == "child" && !reportChild()) return 1;
  return 0;
}
