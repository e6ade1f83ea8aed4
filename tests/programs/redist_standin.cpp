// A studio's redistributable installer as the installers' tests run it (copied as
// vc_redist.x64.exe): it installs nothing. It appends to the file the environment variable
// STANDIN_RECORD names one UTF-8 line with its whole command line, then a line "game present" or
// "game absent" for the file STANDIN_GAME names (so a test sees whether the game was in place
// before it ran), and exits with the status STANDIN_EXIT gives (0 without it).
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[4096];
  DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

void appendLine(HANDLE file, const std::wstring& line) {
  std::wstring text = line + L"\n";
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int main() {
  std::wstring record = variable(L"STANDIN_RECORD");
  if (!record.empty()) {
    HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 100;
    appendLine(file, GetCommandLineW());
    std::wstring game = variable(L"STANDIN_GAME");
    if (!game.empty()) {
      appendLine(file, GetFileAttributesW(game.c_str()) != INVALID_FILE_ATTRIBUTES ? L"game present" : L"game absent");
    }
    CloseHandle(file);
  }
  std::wstring status = variable(L"STANDIN_EXIT");
  return status.empty() ? 0 : static_cast<int>(std::wcstol(status.c_str(), nullptr, 10));
}
