// Entry point of tollvane-check, a console program on both Windows and Linux. Whatever ends the
// run early ends it with exit status 2 and, where one can still be written, a one-line reason on
// standard error: a report that cannot be written (a full disk, a closed pipe) and memory running
// out alike.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/tool.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>

#include "platform/errors.h"
#include "platform/wide.h"
#else
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

using tollvane::check::kExitCannotRun;

#ifdef _WIN32

// UTF-8 bytes to a pipe or file; UTF-16 to a console, which shows non-ASCII text only that way.
// The error is the system's text of the failed write.
std::optional<std::string> writeOut(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (text.empty()) return std::nullopt;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::string("no such stream");
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::u16string units;
    tollvane::appendWideUnits(units, text);
    for (std::size_t at = 0; at < units.size();) {
      DWORD written = 0;
      auto chunk = static_cast<DWORD>(std::min<std::size_t>(units.size() - at, 8192));
      if (!WriteConsoleW(handle, tollvane::wideChars(units.data() + at), chunk, &written, nullptr) || written == 0) {
        return tollvane::errorText(tollvane::lastOsError());
      }
      at += written;
    }
    return std::nullopt;
  }
  for (std::size_t at = 0; at < text.size();) {
    DWORD written = 0;
    auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1u << 20));
    if (!WriteFile(handle, text.data() + at, chunk, &written, nullptr) || written == 0) {
      return tollvane::errorText(tollvane::lastOsError());
    }
    at += written;
  }
  return std::nullopt;
}

// Ends the run from a place where nothing may be allocated: the reason, then status 2.
[[noreturn]] void endEarly(std::string_view reason) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), reason.data(), static_cast<DWORD>(reason.size()), &written, nullptr);
  ExitProcess(kExitCannotRun);
}

#else

std::optional<std::string> writeOut(int file, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(file, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return std::string(written < 0 ? std::strerror(errno) : "nothing written");
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

[[noreturn]] void endEarly(std::string_view reason) {
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, reason.data(), reason.size());
  ::_exit(kExitCannotRun);
}

#endif

constexpr std::string_view kOutOfMemory = "tollvane-check: out of memory\n";

// Memory running out ends in operator new, or, where the library gives up on a size (which it
// would throw, and cannot here), in terminate or abort.
void installEarlyEndings() {
  std::set_new_handler([] { endEarly(kOutOfMemory); });
  std::set_terminate([] { endEarly(kOutOfMemory); });
  std::signal(SIGABRT, [](int) { endEarly(kOutOfMemory); });
#ifndef _WIN32
  // A reader that went away is a failed write, reported as such, not a silent death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Writes the run's texts; a report that cannot be written is exit status 2 with its reason.
int finish(const tollvane::check::ToolRun& run) {
#ifdef _WIN32
  const DWORD out = STD_OUTPUT_HANDLE;
  const DWORD err = STD_ERROR_HANDLE;
#else
  const int out = STDOUT_FILENO;
  const int err = STDERR_FILENO;
#endif
  if (std::optional<std::string> failed = writeOut(out, run.standardOutput)) {
    writeOut(err, run.standardError + "tollvane-check: cannot write the report: " + *failed + "\n");
    return kExitCannotRun;
  }
  writeOut(err, run.standardError);
  return run.exitStatus;
}

}  // namespace

#ifdef _WIN32

int wmain(int argc, wchar_t** argv) {
  // The tool runs inside game folders that anyone may have filled: no DLL is ever taken from there.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  installEarlyEndings();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(tollvane::fromWide(tollvane::utf16Units(argv[i])));
  return finish(tollvane::check::runCheckTool(arguments));
}

#else

int main(int argc, char** argv) {
  installEarlyEndings();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return finish(tollvane::check::runCheckTool(arguments));
}

#endif
