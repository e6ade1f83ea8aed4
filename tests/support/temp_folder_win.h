// A fresh folder under the system's temporary folder for one test, removed with its content
// afterwards; for the Windows tests that need real files.
#pragma once

#include <windows.h>

#include <string>

#include "platform/handle.h"
#include "platform/wide.h"

namespace tollvane::testing {

inline std::wstring toWideChars(std::string_view text) {
  std::u16string units;
  appendWideUnits(units, text);
  return std::wstring(units.begin(), units.end());
}

inline std::string toText(std::wstring_view units) {
  return fromWide(std::u16string_view(utf16Units(units.data()), units.size()));
}

inline void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (find) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find.get(), &data));
    find.reset();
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
    // Wine hands out process ids again: a run that ended without cleaning up leaves a folder of
    // this name, whose files must not meet this one.
    removeTree(path_);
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
    HANDLE raw = CreateFileW(toWideChars(this->file(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    FileHandle file(raw);
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  bool exists(std::string_view name) const {
    return GetFileAttributesW(toWideChars(file(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  std::wstring path_;
};

}  // namespace tollvane::testing
