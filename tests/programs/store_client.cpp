// Starts a program as a store client or a game streaming host does, waits for it, and writes down
// what such a host sees of it:
//   store_client [--job] [--end-after MS] <report file> <program> <line file>
// The line file holds the whole command line as UTF-16LE, program token included, passed unit for
// unit. With --job the program runs inside a job of the client's own (as Steam, Sunshine or a
// hosted runner keep what they start); with --end-after the client ends the program that long
// after it started (as a player's "Stop" does), then waits for it as before.
// The report, once the program has ended:
//   status=0x<exit status, 8 hex digits>
//   seconds=<wall time from the start to the end, 3 decimals>
//   cpu_seconds=<the program's own user and kernel time, 3 decimals>
//   peak_working_set=<bytes>
//   peak_private=<bytes>
//   in_job=<1 when the program was in the client's job, else 0>
// Exit codes of its own: 200 for bad arguments, 201 for an unreadable line file, 202 when the start
// fails, 203 when the report cannot be written; 0 otherwise.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/handle.h"

namespace {

double seconds(ULONGLONG hundredNanoseconds) { return static_cast<double>(hundredNanoseconds) / 1e7; }

ULONGLONG ticks(const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool inJob = false;
  DWORD endAfter = INFINITE;
  int next = 1;
  for (; next < argc && argv[next][0] == L'-'; ++next) {
    std::wstring option = argv[next];
    if (option == L"--job") {
      inJob = true;
    } else if (option == L"--end-after" && next + 1 < argc) {
      endAfter = static_cast<DWORD>(std::wcstoul(argv[++next], nullptr, 10));
    } else {
      return 200;
    }
  }
  if (argc - next != 3) return 200;
  const wchar_t* reportPath = argv[next];
  const wchar_t* program = argv[next + 1];

  tollvane::FileHandle file(CreateFileW(argv[next + 2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return 201;
  }
  std::wstring line(32768 * 2, L'\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &read, nullptr)) return 201;
  line.resize(read / sizeof(wchar_t));

  tollvane::UniqueHandle job;
  if (inJob) job = tollvane::UniqueHandle(CreateJobObjectW(nullptr, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  LARGE_INTEGER frequency, begin, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&begin);
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, inJob ? CREATE_SUSPENDED : 0, nullptr, nullptr,
                      &startup, &information)) {
    return 202;
  }
  tollvane::UniqueHandle process(information.hProcess);
  tollvane::UniqueHandle thread(information.hThread);
  bool assigned = inJob && job && AssignProcessToJobObject(job.get(), process.get());
  if (inJob) ResumeThread(thread.get());
  // The memory figures are sampled while the program runs (Wine gives none for a process that
  // has ended), every 100 ms: the peaks the system keeps, and the largest private bytes seen.
  PROCESS_MEMORY_COUNTERS_EX memory{};
  auto sample = [&] {
    PROCESS_MEMORY_COUNTERS_EX now{};
    now.cb = sizeof now;
    if (!GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&now), sizeof now)) return;
    memory.PeakWorkingSetSize = std::max(memory.PeakWorkingSetSize, std::max(now.PeakWorkingSetSize, now.WorkingSetSize));
    memory.PeakPagefileUsage = std::max(memory.PeakPagefileUsage, std::max(now.PeakPagefileUsage, now.PrivateUsage));
  };
  for (DWORD waited = 0;; waited += 100) {
    sample();
    if (WaitForSingleObject(process.get(), 100) != WAIT_TIMEOUT) break;
    if (endAfter != INFINITE && waited >= endAfter) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), INFINITE);
      break;
    }
  }
  QueryPerformanceCounter(&end);

  DWORD status = 0;
  GetExitCodeProcess(process.get(), &status);
  FILETIME created, exited, kernel, user;
  double cpu = -1;
  if (GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) cpu = seconds(ticks(kernel) + ticks(user));
  char report[512];
  int length = std::snprintf(report, sizeof report,
                             "status=0x%08lX\nseconds=%.3f\ncpu_seconds=%.3f\npeak_working_set=%llu\npeak_private=%llu\n"
                             "in_job=%d\n",
                             static_cast<unsigned long>(status),
                             static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart),
                             cpu, static_cast<unsigned long long>(memory.PeakWorkingSetSize),
                             static_cast<unsigned long long>(memory.PeakPagefileUsage), assigned ? 1 : 0);
  tollvane::FileHandle out(CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (out.get() == INVALID_HANDLE_VALUE) {
    out.release();
    return 203;
  }
  if (!WriteFile(out.get(), report, static_cast<DWORD>(length), &written, nullptr)) return 203;
  return 0;
}
