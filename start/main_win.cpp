// Entry point of tollvane-start, a console program that starts another program with exactly the
// command line it is given, as a store client or a shortcut does, waits for it and exits with its
// exit status. See `usage` below and docs/studio.md.
#include <windows.h>

#include <string>
#include <variant>

#include "platform/errors.h"
#include "platform/handle.h"
#include "platform/wide.h"
#include "start/start_line.h"

namespace {

using namespace tollvane;

// The starter's own exit statuses, above those installers and games commonly use.
constexpr int kExitUsage = 200;
constexpr int kExitLineFile = 201;
constexpr int kExitCannotStart = 202;

constexpr std::string_view kUsage =
    "usage: tollvane-start.exe PROGRAM [ARGUMENTS]\n"
    "       tollvane-start.exe --line-file FILE\n"
    "\n"
    "Starts PROGRAM with exactly the command line that follows \"tollvane-start.exe \", PROGRAM\n"
    "included, as a store client or a shortcut starts a program: nothing is quoted, split or\n"
    "joined. With --line-file the command line is the one line of FILE (UTF-8). PROGRAM is the\n"
    "line's first token (in quotes when it holds a blank), a path with its extension. Waits for\n"
    "the program and exits with its exit status; 200 for a wrong use, 201 for a line file that\n"
    "cannot be used, 202 when the program cannot be started.\n";

// UTF-16 to a console, which shows non-ASCII text only that way; UTF-8 bytes to a file or pipe.
void writeError(std::string_view text) {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::u16string units;
    appendWideUnits(units, text);
    WriteConsoleW(handle, wideChars(units.data()), static_cast<DWORD>(units.size()), &written, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

int fail(int status, const std::string& message) {
  writeError("tollvane-start: " + message + "\n");
  return status;
}

// The whole file, at most a little more than the longest command line in UTF-8 can take.
Result<std::string> readLineFile(const std::u16string& name) {
  // Read from the starter's own command line, which holds no U+0000.
  WideString path(name);
  HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return std::unexpected(lastOsError());
  FileHandle file(raw);
  std::string bytes(4 * start::kLongestCommandLine + 8, '\0');
  std::size_t filled = 0;
  for (DWORD read = 1; read != 0 && filled < bytes.size(); filled += read) {
    if (!ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled), &read, nullptr)) {
      return std::unexpected(lastOsError());
    }
  }
  bytes.resize(filled);
  return bytes;
}

int startAndWait(std::u16string line) {
  std::u16string program(start::programToken(line));
  if (program.empty()) return fail(kExitUsage, "the command line names no program");
  // Neither the starter's own command line nor a line file it accepts holds a U+0000.
  WideString application(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  // No handles of the starter's, no flags: the program starts as from a shortcut.
  if (!CreateProcessW(application.c_str(), wideChars(line.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &information)) {
    return fail(kExitCannotStart, "cannot start " + fromWide(program) + ": " + errorText(lastOsError()));
  }
  UniqueHandle process(information.hProcess);
  UniqueHandle thread(information.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.get(), &status);
  return static_cast<int>(status);
}

}  // namespace

int wmain(int, wchar_t**) {
  // The programs it starts lie in folders that anyone may have filled: no DLL from there.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  start::StarterRequest request = start::readStarterLine(utf16Units(GetCommandLineW()));
  if (auto* usage = std::get_if<start::ShowUsage>(&request)) {
    writeError(kUsage);
    return usage->asked ? 0 : kExitUsage;
  }
  if (auto* fromFile = std::get_if<start::StartLineFromFile>(&request)) {
    std::string name = fromWide(fromFile->file);
    Result<std::string> bytes = readLineFile(fromFile->file);
    if (!bytes) return fail(kExitLineFile, name + " cannot be read: " + errorText(bytes.error()));
    std::expected<std::u16string, std::string> line = start::lineFromFile(*bytes);
    if (!line) return fail(kExitLineFile, name + " cannot be used: " + line.error());
    return startAndWait(std::move(*line));
  }
  return startAndWait(std::get<start::StartLine>(request).commandLine);
}
