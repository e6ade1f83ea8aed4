// Holds a file open without sharing, as an antivirus holds a file it scans, while it runs a program
// as that program's debugger, counting the program's calls of Sleep; the file is let go when the
// program starts its Nth wait, so that "held for a moment" happens at a known step of the program
// and not at some time:
//   hold_until_wait.exe FILE N REPORT PROGRAM
// N = 0 holds FILE until the program has ended. REPORT gets "waits=<count>\n". Exit status: the
// program's own; 120 when the file could not be held or the program not watched.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace {

constexpr int kCannotWatch = 120;
constexpr std::uint8_t kBreakpoint = 0xCC;
constexpr DWORD kTrapFlag = 0x100;

// A one-byte breakpoint in the watched program, at an address its code shares with this program's.
class Breakpoint {
 public:
  Breakpoint(HANDLE process, std::uint8_t* address) : process_(process), address_(address) {}

  // Set where the program holds the very code this program holds there (a system DLL at its one
  // base); false until then.
  bool arm() {
    std::uint8_t theirs[16];
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_, address_, theirs, sizeof theirs, &read) || read != sizeof theirs) return false;
    for (std::size_t i = 0; i < sizeof theirs; ++i) {
      if (theirs[i] != address_[i]) return false;
    }
    return write(kBreakpoint);
  }
  bool disarm() { return write(address_[0]); }
  std::uint8_t* address() const { return address_; }

 private:
  bool write(std::uint8_t byte) {
    DWORD protection = 0;
    if (!VirtualProtectEx(process_, address_, 1, PAGE_EXECUTE_READWRITE, &protection)) return false;
    SIZE_T written = 0;
    const bool done = WriteProcessMemory(process_, address_, &byte, 1, &written) && written == 1;
    VirtualProtectEx(process_, address_, 1, protection, &protection);
    FlushInstructionCache(process_, address_, 1);
    return done;
  }

  HANDLE process_;
  std::uint8_t* address_;
};

// Back to the start of the function with its own first byte, one instruction, then the breakpoint
// again (on the single step that follows).
bool stepOver(DWORD threadId, std::uint8_t* address) {
  HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, threadId);
  if (thread == nullptr) return false;
  tollvane::UniqueHandle owned(thread);
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  if (!GetThreadContext(thread, &context)) return false;
  context.Rip = reinterpret_cast<DWORD64>(address);
  context.EFlags |= kTrapFlag;
  return SetThreadContext(thread, &context) != FALSE;
}

void writeReport(const wchar_t* path, int waits) {
  const std::string text = "waits=" + std::to_string(waits) + "\n";
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  tollvane::FileHandle owned(file);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 5) return kCannotWatch;
  const int releaseAt = _wtoi(argv[2]);

  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kCannotWatch;
  tollvane::FileHandle held(file);

  std::wstring commandLine = L"\"" + std::wstring(argv[4]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(argv[4], commandLine.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &started)) {
    return kCannotWatch;
  }
  tollvane::UniqueHandle process(started.hProcess);
  tollvane::UniqueHandle mainThread(started.hThread);

  auto* sleep = reinterpret_cast<std::uint8_t*>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Sleep")));
  Breakpoint atSleep(started.hProcess, sleep);
  bool armed = false;
  int waits = 0;
  DWORD exitCode = kCannotWatch;
  for (bool running = true; running;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, INFINITE)) return kCannotWatch;
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        armed = armed || atSleep.arm();
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        armed = armed || atSleep.arm();
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        if (record.ExceptionCode == EXCEPTION_BREAKPOINT && record.ExceptionAddress == sleep && armed) {
          ++waits;
          if (waits == releaseAt) held.reset();
          if (!atSleep.disarm() || !stepOver(event.dwThreadId, sleep)) return kCannotWatch;
        } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && armed) {
          if (!atSleep.arm()) return kCannotWatch;
        } else if (record.ExceptionCode == EXCEPTION_BREAKPOINT) {
          armed = armed || atSleep.arm();  // the loader's own breakpoint: every static DLL is in
        } else {
          answer = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        exitCode = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
  if (!armed) return kCannotWatch;
  writeReport(argv[3], waits);
  return static_cast<int>(exitCode);
}
