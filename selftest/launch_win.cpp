#include <windows.h>
#include <tlhelp32.h>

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
  if (raw == INVALID_HANDLE_VALUE) return children;
  UniqueHandle snapshot(raw);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID != parentId || entry.th32ProcessID == parentId) continue;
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

bool waitForEmptyJob(HANDLE job, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (activeProcesses(job) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(40ms);
  }
  return true;
}

std::string nameOf(std::string_view entry) {
  std::size_t equals = entry.find('=', 1);
  return std::string(entry.substr(0, equals));
}

}  // namespace

ProgramRun runClosingBoxes(const std::wstring& program, const std::wstring& commandLine,
                           const std::vector<std::string>& environment, const std::wstring& directory,
                           std::chrono::milliseconds timeout) {
  ProgramRun run;
  std::wstring line = commandLine;  // CreateProcessW may write into it
  std::wstring block = environmentBlock(environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  // No console, no handles: as Explorer starts a shortcut's program. Suspended until it is in the
  // job, so that all it starts is in there too.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS | CREATE_SUSPENDED, block.data(), directory.c_str(),
                      &startup, &information)) {
    run.startError = "the launcher could not be started: " + lastErrorText();
    return run;
  }
  UniqueHandle process(information.hProcess);
  UniqueHandle thread(information.hThread);
  run.job = caseJob();
  if (run.job && !AssignProcessToJobObject(run.job.get(), process.get())) run.job.reset();
  ResumeThread(thread.get());
  std::set<void*> closed;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (WaitForSingleObject(process.get(), 40) == WAIT_TIMEOUT) {
    for (void* dialog : dialogsOf(information.dwProcessId)) {
      if (closed.contains(dialog)) continue;
      run.boxes.push_back(readBox(dialog));
      pressOk(dialog);
      closed.insert(dialog);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // Ours to end, with all it started: it was started here and no one else waits for it.
      TerminateProcess(process.get(), 255);
      WaitForSingleObject(process.get(), 5000);
      if (!run.job) run.children = childrenOf(information.dwProcessId);
      endStarted(run);
      return run;
    }
  }
  DWORD status = 0;
  if (GetExitCodeProcess(process.get(), &status)) run.exitStatus = static_cast<int>(status);
  if (!run.job) run.children = childrenOf(information.dwProcessId);
  return run;
}

bool waitForStarted(const ProgramRun& run, std::chrono::milliseconds timeout) {
  if (run.job) return waitForEmptyJob(run.job.get(), timeout);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const UniqueHandle& process : run.children) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(std::max<long long>(left.count(), 0))) != WAIT_OBJECT_0) {
      return false;
    }
  }
  return true;
}

void endStarted(const ProgramRun& run) {
  if (run.job) {
    TerminateJobObject(run.job.get(), 255);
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
    if (compareEnvironmentNames(existingName, name) == rules::NameOrder::Equal) {
      existing = std::string(entry);
      return;
    }
  }
  environment.emplace_back(entry);
}

}  // namespace tollvane::selftest
