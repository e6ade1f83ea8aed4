// The probe game: a stand-in for a real game that writes down exactly what it received from the
// process that started it (command line, its arguments as CommandLineToArgvW and as the C runtime
// read them, environment, working directory, startup flags, console and standard handles) so that
// tests, and the self-test kit on a player's Windows, can compare it with what the launcher meant
// to pass.
//
// Report path: %PROBE_REPORT%, or report.txt next to probe.exe. The report is written to
// "<report>.tmp" and renamed over "<report>", so a reader sees either no report or a whole one.
// With PROBE_HOLD_MS set, the probe then sleeps that long and creates the empty "<report>.done".
//
// For the tests of a game's life:
// - PROBE_CHILD_MS: before reporting, the probe starts a copy of itself that runs on for that many
//   milliseconds after the probe has ended (it reports to "<report>.child", holds, then creates
//   "<report>.child.done"); the report's child_pid line gives its process id.
// - PROBE_LATE_OUTPUT: after the hold, one more line, "probe stdout late", on standard output.
// - PROBE_STDOUT: the line written on standard output in place of "probe stdout", so that the
//   sessions of one log can be told apart.
// - PROBE_EXIT_STATUS: the status the probe ends with, decimal or 0x-hexadecimal (0xC0000135 and
//   the like); 0 without it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/handle.h"

// msvcrt.dll's own reading of the command line into a program's arguments, as its start-up code
// does for wmain: exported, but declared by no public header.
extern "C" {
struct _startupinfo {
  int newmode;
};
int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                           _startupinfo* startup);
}

namespace {

// Printable ASCII stays as is (backslash doubled); every other UTF-16 unit becomes \uXXXX, so
// control characters and unpaired surrogates come through exactly.
void appendEscaped(std::string& out, std::wstring_view units) {
  for (wchar_t unit : units) {
    if (unit == L'\\') {
      out += "\\\\";
    } else if (unit >= 0x20 && unit <= 0x7E) {
      out += static_cast<char>(unit);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(unit));
      out += hex;
    }
  }
}

void appendLine(std::string& out, std::string_view key, std::wstring_view value) {
  out += key;
  out += '=';
  appendEscaped(out, value);
  out += '\n';
}

void appendLine(std::string& out, std::string_view key, std::string_view plainValue) {
  out += key;
  out += '=';
  out += plainValue;
  out += '\n';
}

std::wstring environmentVariable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD written = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(written < size ? written : 0);
  return value;
}

bool environmentVariableSet(const wchar_t* name) {
  SetLastError(0);
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  return size != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

std::wstring defaultReportPath() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + L"report.txt";
}

std::wstring currentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, directory.data());
  directory.resize(length < size ? length : 0);
  return directory;
}

// "<kind> <escaped final path>" of one standard handle.
std::string describeHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none ";
  DWORD type = GetFileType(handle);
  std::string text;
  switch (type) {
    case FILE_TYPE_DISK: text = "disk"; break;
    case FILE_TYPE_CHAR: text = "char"; break;
    case FILE_TYPE_PIPE: text = "pipe"; break;
    default: text = "unknown"; break;
  }
  text += ' ';
  if (type == FILE_TYPE_DISK) {
    std::wstring path(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length != 0 && length < path.size()) {
      path.resize(length);
      appendEscaped(text, path);
    }
  }
  return text;
}

unsigned long long drainInput(HANDLE input) {
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
  unsigned long long total = 0;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read != 0) total += read;
  return total;
}

std::string writeMarker(HANDLE output, std::string_view text) {
  DWORD written = 0;
  if (WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size()) {
    return "ok";
  }
  DWORD error = GetLastError();
  return "error " + std::to_string(error);
}

bool writeWholeFile(const std::wstring& path, std::string_view bytes) {
  HANDLE raw = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return false;
  tollvane::FileHandle file(raw);
  DWORD written = 0;
  bool ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  return FlushFileBuffers(file.get()) && ok;
}

// A status as written in PROBE_EXIT_STATUS: decimal, or hexadecimal after 0x.
unsigned long statusFrom(const std::wstring& text) {
  if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    return std::wcstoul(text.c_str() + 2, nullptr, 16);
  }
  return std::wcstoul(text.c_str(), nullptr, 10);
}

// Starts this program again with its report beside ours and a hold of `holdMs`, without any of
// the settings that make a probe start children or end with a status. The child shares no handle
// with the probe, so nothing of it keeps the probe's files open, and has no console: without
// standard handles its read of the input ends at once (a hidden console's would wait for keys).
DWORD startChild(const std::wstring& reportPath, const std::wstring& holdMs) {
  std::wstring program(32768, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  SetEnvironmentVariableW(L"PROBE_REPORT", (reportPath + L".child").c_str());
  SetEnvironmentVariableW(L"PROBE_HOLD_MS", holdMs.c_str());
  SetEnvironmentVariableW(L"PROBE_CHILD_MS", nullptr);
  SetEnvironmentVariableW(L"PROBE_EXIT_STATUS", nullptr);
  SetEnvironmentVariableW(L"PROBE_LATE_OUTPUT", nullptr);
  SetEnvironmentVariableW(L"PROBE_STDOUT", nullptr);
  std::wstring commandLine = L"\"" + program + L"\" child";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &started)) {
    return 0;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return started.dwProcessId;
}

}  // namespace

int main() {
  // What the parent passed, taken before the probe does anything that could change it.
  const wchar_t* commandLine = GetCommandLineW();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine, &argc);
  std::wstring directory = currentDirectory();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);

  std::string report;
  appendLine(report, "command_line", std::wstring_view(commandLine));
  appendLine(report, "argc", std::to_string(argv ? argc : 0));
  for (int i = 0; argv && i < argc; ++i) appendLine(report, "argv", std::wstring_view(argv[i]));
  if (argv) LocalFree(argv);
  // The C runtime's reading may differ from CommandLineToArgvW's (a doubled quote inside quotes):
  // games built on it read their arguments this way. No wildcard expansion, as in the game.
  int crtArgc = 0;
  wchar_t** crtArgv = nullptr;
  wchar_t** crtEnvironment = nullptr;
  _startupinfo crtStartup{0};
  if (__wgetmainargs(&crtArgc, &crtArgv, &crtEnvironment, 0, &crtStartup) >= 0 && crtArgv != nullptr) {
    appendLine(report, "crt_argc", std::to_string(crtArgc));
    for (int i = 0; i < crtArgc; ++i) appendLine(report, "crt_argv", std::wstring_view(crtArgv[i]));
  }
  appendLine(report, "current_directory", directory);
  if (tollvane::UniqueEnvironmentStrings block{reinterpret_cast<char16_t*>(GetEnvironmentStringsW())}) {
    for (auto entry = reinterpret_cast<const wchar_t*>(block.get()); *entry != L'\0';) {
      std::wstring_view text(entry);
      appendLine(report, "environment", text);
      entry += text.size() + 1;
    }
  }
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%08x", static_cast<unsigned>(startup.dwFlags));
  appendLine(report, "startup_flags", flags);
  // A console program started with CREATE_NO_WINDOW has a console but no window for it.
  appendLine(report, "console_window", GetConsoleWindow() == nullptr ? "none" : "shown");
  appendLine(report, "stdin", describeHandle(input));
  appendLine(report, "stdout", describeHandle(output));
  appendLine(report, "stderr", describeHandle(error));

  std::wstring reportPath =
      environmentVariableSet(L"PROBE_REPORT") ? environmentVariable(L"PROBE_REPORT") : defaultReportPath();
  const std::wstring holdMs = environmentVariable(L"PROBE_HOLD_MS");
  const bool holds = environmentVariableSet(L"PROBE_HOLD_MS");
  const bool lateOutput = environmentVariableSet(L"PROBE_LATE_OUTPUT");
  const unsigned long exitStatus =
      environmentVariableSet(L"PROBE_EXIT_STATUS") ? statusFrom(environmentVariable(L"PROBE_EXIT_STATUS")) : 0;
  if (environmentVariableSet(L"PROBE_CHILD_MS")) {
    appendLine(report, "child_pid", std::to_string(startChild(reportPath, environmentVariable(L"PROBE_CHILD_MS"))));
  }

  unsigned long long inputBytes = drainInput(input);
  std::string stdoutLine = "probe stdout";
  if (environmentVariableSet(L"PROBE_STDOUT")) {
    stdoutLine.clear();
    for (wchar_t unit : environmentVariable(L"PROBE_STDOUT")) stdoutLine += static_cast<char>(unit);  // ASCII
  }
  std::string stdoutWrite = writeMarker(output, stdoutLine + "\n");
  std::string stderrWrite = writeMarker(error, "probe stderr\n");
  appendLine(report, "stdin_bytes", std::to_string(inputBytes));
  appendLine(report, "stdout_write", stdoutWrite);
  appendLine(report, "stderr_write", stderrWrite);
  report += "end\n";

  std::wstring temporaryPath = reportPath + L".tmp";
  if (!writeWholeFile(temporaryPath, report)) return 2;
  if (!MoveFileExW(temporaryPath.c_str(), reportPath.c_str(), MOVEFILE_REPLACE_EXISTING)) return 3;

  if (holds) {
    Sleep(static_cast<DWORD>(std::wcstoul(holdMs.c_str(), nullptr, 10)));
    if (lateOutput) writeMarker(output, "probe stdout late\n");
    if (!writeWholeFile(reportPath + L".done", {})) return 4;
  }
  // ExitProcess rather than a return: main's int would not carry every status through the C
  // runtime's exit unchanged on every runtime.
  if (exitStatus != 0) ExitProcess(static_cast<UINT>(exitStatus));
  return 0;
}
