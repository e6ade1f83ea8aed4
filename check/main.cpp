// Entry point of tollvane-check, a console program on both Windows and Linux.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "check/tool.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/wide.h"

namespace {

// UTF-8 bytes to a pipe or file; UTF-16 to a console, which shows non-ASCII text only that way.
void writeOut(DWORD which, const std::string& text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::u16string units;
    tollvane::appendWideUnits(units, text);
    for (std::size_t at = 0; at < units.size();) {
      DWORD written = 0;
      auto chunk = static_cast<DWORD>(std::min<std::size_t>(units.size() - at, 8192));
      if (!WriteConsoleW(handle, tollvane::wideChars(units.data() + at), chunk, &written, nullptr) || written == 0) return;
      at += written;
    }
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    DWORD written = 0;
    auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1u << 20));
    if (!WriteFile(handle, text.data() + at, chunk, &written, nullptr) || written == 0) return;
    at += written;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The tool runs inside game folders that anyone may have filled: no DLL is ever taken from there.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(tollvane::fromWide(tollvane::utf16Units(argv[i])));
  tollvane::check::ToolRun run = tollvane::check::runCheckTool(arguments);
  writeOut(STD_OUTPUT_HANDLE, run.standardOutput);
  writeOut(STD_ERROR_HANDLE, run.standardError);
  return run.exitStatus;
}

#else

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  tollvane::check::ToolRun run = tollvane::check::runCheckTool(arguments);
  std::fwrite(run.standardOutput.data(), 1, run.standardOutput.size(), stdout);
  std::fwrite(run.standardError.data(), 1, run.standardError.size(), stderr);
  return run.exitStatus;
}

#endif
