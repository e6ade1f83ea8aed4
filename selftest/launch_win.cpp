/*
 * Runs one program under supervision: it is started detached with a given command line and
 * environment block, then its process handle is polled while the dialogs it shows are read and
 * closed. After a normal exit its status and its surviving children are collected, and
 * waitForAll() can then wait for those. The environment travels as a list of NAME=VALUE strings
 * that ownEnvironment() fills, setVariable() edits and environmentBlock() turns into the form
 * Windows takes.
 */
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

// Each entry ends in a NUL and one more closes the block: A=1 and B=2 give A=1\0B=2\0\0. Entries
// keep the order of the list.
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
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    // Windows keeps the parent's id in a child's entry after the parent has exited, which is why
    // this works late.
    if (entry.th32ParentProcessID != parentId || entry.th32ProcessID == parentId) continue;
    // SYNCHRONIZE is all that waiting needs. A process that cannot be opened, for instance because
    // it has just ended, is left out.
    if (HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) children.emplace_back(child);
  }
  return children;
}

// The search starts at the second character because Windows keeps entries such as =C:=C:\Games,
// whose name is =C:. Without a further = the whole entry is the name.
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
  // No console, no handles: as Explorer starts a shortcut's program.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS,
                      block.data(), directory.c_str(), &startup, &information)) {
    run.startError = "the launcher could not be started: " + lastErrorText();
    return run;
  }
  UniqueHandle process(information.hProcess);
  UniqueHandle thread(information.hThread);
  std::set<void*> closed;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (WaitForSingleObject(process.get(), 40) == WAIT_TIMEOUT) {
    for (void* dialog : dialogsOf(information.dwProcessId)) {
      // A dialog can still be there at the next poll after OK was pressed; without this it would
      // be recorded twice.
      if (closed.contains(dialog)) continue;
      run.boxes.push_back(readBox(dialog));
      pressOk(dialog);
      closed.insert(dialog);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // Ours to end: it was started here and no one else waits for it.
      TerminateProcess(process.get(), 255);
      // TerminateProcess only requests the end, so this waits for it. exitStatus stays empty,
      // which marks the timeout, and children are not collected.
      WaitForSingleObject(process.get(), 5000);
      return run;
    }
  }
  DWORD status = 0;
  if (GetExitCodeProcess(process.get(), &status)) run.exitStatus = static_cast<int>(status);
  // The process handle is still open, so Windows cannot have given the id to another process.
  run.children = childrenOf(information.dwProcessId);
  return run;
}

bool waitForAll(const std::vector<UniqueHandle>& processes, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const UniqueHandle& process : processes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // All processes share one deadline. A negative remainder cast to DWORD would become a very
    // long wait, so it is raised to 0, which still recognises a process that has already ended.
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(std::max<long long>(left.count(), 0))) != WAIT_OBJECT_0) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> ownEnvironment() {
  std::vector<std::string> environment;
  UniqueEnvironmentStrings block{reinterpret_cast<char16_t*>(GetEnvironmentStringsW())};
  if (!block) return environment;
  for (const char16_t* entry = block.get(); *entry != u'\0';) {
    std::u16string_view text(entry);
    environment.push_back(fromWide(text));
    // Steps over the entry and its NUL; an empty entry marks the end of the block.
    entry += text.size() + 1;
  }
  return environment;
}

// The whole entry is replaced, so the name takes the new spelling.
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
