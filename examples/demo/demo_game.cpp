// A tiny stand-in for a real game, started by tollvane.exe in `make demo`: it writes down what it
// received (arguments, working directory, the variables the launch manifest set) on its standard
// output, one warning on its standard error, and ends with a line the demo script waits for.
#include <windows.h>

#include <string>
#include <string_view>

namespace {

void write(DWORD stream, std::wstring_view text) {
  HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  // Unbuffered on purpose: both streams may share one file, and lines must land in order.
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void say(std::wstring_view text) { write(STD_OUTPUT_HANDLE, text); }

std::wstring variable(const wchar_t* name) {
  wchar_t buffer[512];
  DWORD length = GetEnvironmentVariableW(name, buffer, 512);
  if (length == 0 || length >= 512) return L"(not set)";
  return std::wstring(buffer, length);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  say(L"Demo game running.\n");
  say(L"Arguments: " + std::to_wstring(argc - 1) + L"\n");
  for (int i = 1; i < argc; ++i) say(L"  [" + std::to_wstring(i) + L"] " + argv[i] + L"\n");

  wchar_t directory[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
  say(L"Working directory: " + std::wstring(directory, length < MAX_PATH ? length : 0) + L"\n");
  say(L"DEMO_PLAYER=" + variable(L"DEMO_PLAYER") + L"\n");
  say(L"DEMO_DIFFICULTY=" + variable(L"DEMO_DIFFICULTY") + L"\n");
  // Set only by the installer that writes launch.txt at install time.
  if (std::wstring data = variable(L"DEMO_DATA"); data != L"(not set)") say(L"DEMO_DATA=" + data + L"\n");

  if (argc > 1 && GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) {
    write(STD_ERROR_HANDLE, L"warning: level file not found, starting on an empty map\n");
  } else {
    write(STD_ERROR_HANDLE, L"warning: no sound device, playing silently\n");
  }
  say(L"Demo game finished.\n");
  return 0;
}
