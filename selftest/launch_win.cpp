/*
 * Starts a program held back until it sits in a job, lets it run, and then either reads and closes
 * its dialogs or times it until it exits or the time is up. What it leaves running goes into
 * ProgramRun in one of two forms: the job, or, where there is none, handles to its direct
 * children. The waiting and ending functions choose their way by whether run.job is set, so the
 * ProgramRun has to be kept until they are done. The list of environment strings these starts take
 * is built and edited by the two functions at the end.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <expected>
#include <set>
#include <thread>

#include "platform/wide.h"
#include "process/environment.h"
#include "selftest/boxes.h"
#include "selftest/case_folder.h"
#include "selftest/launch.h"

namespace tollvane::selftest {
namespace {

using namespace std::chrono_literals;

// Each entry is closed by a null and the list by one more: A=1 and B=2 become A=1, null, B=2,
// null, null. Entries keep the caller's order; nothing is sorted here.
std::wstring environmentBlock(const std::vector<std::string>& environment) {
  std::wstring block;
  for (const std::string& entry : environment) {
    block += wideText(entry);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// The processes whose parent is `parentId`, opened so that they can be waited for.
std::vector<UniqueHandle> childrenOf(DWORD parentId) {
  std::vector<UniqueHandle> children;
  HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // A failed snapshot is INVALID_HANDLE_VALUE and not null, so it is tested before the handle gets
  // an owner.
  if (raw == INVALID_HANDLE_VALUE) return children;
  UniqueHandle snapshot(raw);
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is filled in first.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID != parentId || entry.th32ProcessID == parentId) continue;
    // SYNCHRONIZE is for waitForStarted, PROCESS_TERMINATE for endStarted. A process that cannot
    // be opened is left out of the list.
    if (HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
      children.emplace_back(child);
    }
  }
  return children;
}

// A job for one program and all it starts, its processes ended when the self-test lets go of it
// (should the self-test itself be ended); nothing where the system makes none.
UniqueHandle caseJob() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

DWORD activeProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr)) {
    return 0;
  }
  return accounting.ActiveProcesses;
}

// Polled, because a job handle is not signalled when its last process ends. The count is read
// before the deadline is checked, so even a zero timeout gets one look.
bool waitForEmptyJob(HANDLE job, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (activeProcesses(job) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(40ms);
  }
  return true;
}

std::string nameOf(std::string_view entry) {
  // The search begins at the second character because Windows keeps entries whose name itself
  // starts with an equals sign: =C:=C:\Games gives the name =C:. An entry without a later equals
  // sign is a name as a whole.
  std::size_t equals = entry.find('=', 1);
  return std::string(entry.substr(0, equals));
}

}  // namespace

namespace {

// The open process handle also keeps processId from being given to another process, which
// childrenOf relies on when it looks for children after the exit.
struct Started {
  UniqueHandle process;
  UniqueHandle thread;
  UniqueHandle job;
  DWORD processId = 0;
};

// No console, no handles: as Explorer starts a shortcut's program. Suspended until it is in the
// job, so that all it starts is in there too.
std::expected<Started, std::string> startSuspended(const std::wstring& program, const std::wstring& commandLine,
                                                   const std::vector<std::string>& environment,
                                                   const std::wstring& directory) {
  std::wstring line = commandLine;  // CreateProcessW may write into it
  std::wstring block = environmentBlock(environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS | CREATE_SUSPENDED, block.data(), directory.c_str(),
                      &startup, &information)) {
    return std::unexpected(lastErrorText());
  }
  Started started{UniqueHandle(information.hProcess), UniqueHandle(information.hThread), caseJob(),
                  information.dwProcessId};
  // If the job does not take the process, it is dropped here; the empty handle is what later sends
  // finish and endProgram to childrenOf.
  if (started.job && !AssignProcessToJobObject(started.job.get(), started.process.get())) started.job.reset();
  ResumeThread(started.thread.get());
  return started;
}

// After the program's exit: its status, and what it left running.
void finish(ProgramRun& run, Started& started) {
  DWORD status = 0;
  // The status is unsigned in Windows and signed here: a crash with 0xC0000005 is stored as
  // -1073741819.
  if (GetExitCodeProcess(started.process.get(), &status)) run.exitStatus = static_cast<int>(status);
  run.job = std::move(started.job);
  if (!run.job) run.children = childrenOf(started.processId);
}

// Ours to end, with all it started: it was started here and no one else waits for it.
void endProgram(ProgramRun& run, Started& started) {
  TerminateProcess(started.process.get(), 255);
  // TerminateProcess returns before the process is gone. Its children are listed only after this
  // wait, when it can start no more. exitStatus stays empty, which tells the caller that time ran
  // out.
  WaitForSingleObject(started.process.get(), 5000);
  run.job = std::move(started.job);
  if (!run.job) run.children = childrenOf(started.processId);
  endStarted(run);
}

}  // namespace

ProgramRun runClosingBoxes(const std::wstring& program, const std::wstring& commandLine,
                           const std::vector<std::string>& environment, const std::wstring& directory,
                           std::chrono::milliseconds timeout) {
  ProgramRun run;
  std::expected<Started, std::string> started = startSuspended(program, commandLine, environment, directory);
  if (!started) {
    run.startError = "the launcher could not be started: " + started.error();
    return run;
  }
  // Dialogs already answered. One may still be listed on the next round while it closes, and would
  // otherwise be recorded twice.
  std::set<void*> closed;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The 40 ms wait for the exit is also the pause between two looks for dialogs.
  while (WaitForSingleObject(started->process.get(), 40) == WAIT_TIMEOUT) {
    for (void* dialog : dialogsOf(started->processId)) {
      if (closed.contains(dialog)) continue;
      // Read first, since the OK press may destroy the dialog and its text.
      run.boxes.push_back(readBox(dialog));
      pressOk(dialog);
      closed.insert(dialog);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      endProgram(run, *started);
      return run;
    }
  }
  finish(run, *started);
  return run;
}

TimedRun runTimed(const std::wstring& program, const std::wstring& commandLine,
                  const std::vector<std::string>& environment, const std::wstring& directory,
                  std::chrono::milliseconds timeout) {
  TimedRun timed;
  LARGE_INTEGER frequency{}, begin{}, end{};
  QueryPerformanceFrequency(&frequency);
  // The clock starts before the process is created, so making the environment block and the job
  // counts towards the time. After a failed start or a timeout, seconds stays 0.
  QueryPerformanceCounter(&begin);
  std::expected<Started, std::string> started = startSuspended(program, commandLine, environment, directory);
  if (!started) {
    timed.run.startError = started.error();
    return timed;
  }
  if (WaitForSingleObject(started->process.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    endProgram(timed.run, *started);
    return timed;
  }
  // Taken before finish, whose process snapshot must not be counted. With a frequency of
  // 10,000,000, a difference of 250,000 ticks is 0.025 seconds.
  QueryPerformanceCounter(&end);
  timed.seconds = static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
  finish(timed.run, *started);
  return timed;
}

bool waitForStarted(const ProgramRun& run, std::chrono::milliseconds timeout) {
  if (run.job) return waitForEmptyJob(run.job.get(), timeout);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const UniqueHandle& process : run.children) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // All children share one deadline: with 1000 ms, if the first takes 700, the second gets 300.
    // Past the deadline the rest is negative and is raised to 0, as a DWORD made from -1 would
    // mean an endless wait.
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(std::max<long long>(left.count(), 0))) != WAIT_OBJECT_0) {
      return false;
    }
  }
  return true;
}

void endStarted(const ProgramRun& run) {
  if (run.job) {
    TerminateJobObject(run.job.get(), 255);
    // Ending a job does not wait for its processes, so the count is watched until it is zero, for
    // about 5 seconds at most.
    waitForEmptyJob(run.job.get(), 5s);
    return;
  }
  for (const UniqueHandle& process : run.children) {
    TerminateProcess(process.get(), 255);
    WaitForSingleObject(process.get(), 5000);
  }
}

std::vector<std::string> ownEnvironment() {
  std::vector<std::string> environment;
  UniqueEnvironmentStrings block{reinterpret_cast<char16_t*>(GetEnvironmentStringsW())};
  if (!block) return environment;
  // An empty string marks the end of the block. Each step skips the text and its null: from A=1 it
  // moves on 4 units.
  for (const char16_t* entry = block.get(); *entry != u'\0';) {
    std::u16string_view text(entry);
    environment.push_back(fromWide(text));
    entry += text.size() + 1;
  }
  return environment;
}

void setVariable(std::vector<std::string>& environment, std::string_view entry) {
  std::u16string name;
  appendWideUnits(name, nameOf(entry));
  for (std::string& existing : environment) {
    std::u16string existingName;
    appendWideUnits(existingName, nameOf(existing));
    // The whole entry is replaced, name included, and keeps its place: PATH=x over Path=y leaves
    // PATH=x. A new name goes to the end, whatever the order of the list.
    if (compareEnvironmentNames(existingName, name) == rules::NameOrder::Equal) {
      existing = std::string(entry);
      return;
    }
  }
  environment.emplace_back(entry);
}

}  // namespace tollvane::selftest
