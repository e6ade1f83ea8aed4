// Reads the version resource of the executable named by its argument the way Windows itself
// shows it (GetFileVersionInfoW, VerQueryValueW) and writes one line per entry on its standard
// output, as UTF-8: the fixed file and product versions, then every string entry that exists.
//   report_version_info.exe Z:\tmp\tollvane.exe
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/wide.h"

namespace {

void write(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string numbers(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
         "." + std::to_string(LOWORD(low));
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return 2;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  if (size == 0) return 3;
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(argv[1], 0, size, block.data())) return 4;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) return 5;
  write("FILEVERSION=" + numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS) + "\n");
  write("PRODUCTVERSION=" + numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS) + "\n");

  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
                              L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) continue;
    std::u16string units(tollvane::utf16Units(name));
    write(tollvane::fromWide(units) + "=" + tollvane::fromWide(tollvane::utf16Units(value)) + "\n");
  }
  return 0;
}
