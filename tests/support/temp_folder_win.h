// A fresh folder under the system's temporary folder for one test, removed with its content
// afterwards. Windows only; for tests that need real files.
#pragma once

#include <windows.h>

#include <string>

#include "platform/wide.h"

namespace tollvane::testing {

inline std::wstring toWideChars(std::string_view text) {
  std::u16string units;
  appendWideUnits(units, text);
  return std::wstring(units.begin(), units.end());
}

inline std::string toText(std::wstring_view units) {
  return fromWide(std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

inline void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, base);
    static unsigned counter = 0;  // test-only: unique names within one test program
    path_ = std::wstring(base, length) + L"tv-c-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() { removeTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& wide() const { return path_; }
  std::string text() const { return toText(path_); }
  std::string file(std::string_view name) const { return text() + "\\" + std::string(name); }

  // Creates (or replaces) a file with the given bytes.
  bool write(std::string_view name, std::string_view bytes) const {
    HANDLE file = CreateFileW(toWideChars(this->file(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok;
  }

  bool exists(std::string_view name) const {
    return GetFileAttributesW(toWideChars(file(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  std::wstring path_;
};

}  // namespace tollvane::testing
