#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "selftest/case_folder.h"

#include "platform/handle.h"
#include "platform/wide.h"

namespace tollvane::selftest {
namespace {

void listInto(const std::wstring& folder, const std::string& relative, std::map<std::string, std::string>& listing) {
  WIN32_FIND_DATAW data;
  UniqueFindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, 0));
  // A folder that cannot be opened, or does not exist, adds no entries.
  if (!find) return;
  do {
    std::wstring name = data.cFileName;
    // Following these two would list the same folders again without end.
    if (name == L"." || name == L"..") continue;
    std::string path = relative + (relative.empty() ? "" : "\\") + utf8Text(name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      listing[path] = "folder";
      listInto(folder + L"\\" + name, path, listing);
    } else {
      // Windows gives the size in two 32-bit halves: high 1 and low 5 make 4294967301.
      ULONGLONG size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      ULONGLONG written = (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
      listing[path] = std::to_string(size) + " bytes, written at " + std::to_string(written);
    }
  } while (FindNextFileW(find.get(), &data));
}

void removeTreeWide(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  {
    // The inner block closes the search handle before RemoveDirectoryW below; while it is open,
    // the folder could not fully go away.
    UniqueFindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                           nullptr, 0));
    if (find) {
      do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name;
        // A folder that is a link or junction is not entered, so the files it points to, perhaps
        // outside the tree, are kept.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          removeTreeWide(path);
        } else {
          // DeleteFileW refuses read-only files, so the attributes are cleared first.
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(find.get(), &data));
    }
  }
  // Removes only an empty folder: anything that could not be deleted also keeps the folders above
  // it.
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::wstring wideText(std::string_view text) {
  std::u16string units;
  appendWideUnits(units, text);
  // Copies unit by unit, which loses nothing because wchar_t has 16 bits on Windows.
  return std::wstring(units.begin(), units.end());
}

std::string utf8Text(std::wstring_view text) {
  return fromWide(std::u16string_view(utf16Units(text.data()), text.size()));
}

std::wstring extendedPath(std::string_view fullPath) {
  std::wstring path = wideText(fullPath);
  if (path.starts_with(L"\\\\?\\")) return path;
  // The two leading backslashes give way to the prefix: \\server\share becomes
  // \\?\UNC\server\share.
  if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

bool makeFolders(std::string_view fullPath) {
  std::wstring path = extendedPath(fullPath);
  // Each folder from the first below the root: the prefix, the drive or share, then the names.
  std::size_t start = path.starts_with(L"\\\\?\\UNC\\") ? path.find(L'\\', path.find(L'\\', 8) + 1) : path.find(L'\\', 4);
  // For \\?\C:\a\b the start is 6, the backslash after the drive, so the first folder made is
  // \\?\C:\a. For a share, the start is the backslash after the share name.
  for (std::size_t at = path.find(L'\\', start + 1);; at = path.find(L'\\', at + 1)) {
    std::wstring folder = path.substr(0, at);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // With no backslash left, substr took the whole path, so the last folder has just been made.
    if (at == std::wstring::npos) return true;
  }
}

bool writeWholeFile(std::string_view fullPath, std::string_view bytes) {
  HANDLE raw = CreateFileW(extendedPath(fullPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return false;
  FileHandle file(raw);
  DWORD written = 0;
  // A short write counts as failure, and so does a size that the cast to 32 bits has cut.
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool copyWholeFile(std::string_view from, std::string_view to) {
  // FALSE lets the copy replace an existing file.
  return CopyFileW(extendedPath(from).c_str(), extendedPath(to).c_str(), FALSE) != 0;
}

std::optional<std::string> readWholeFile(std::string_view fullPath) {
  // Sharing everything allows reading a file that another process still has open for writing, if
  // that process shares reading.
  HANDLE raw = CreateFileW(extendedPath(fullPath).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
  FileHandle file(raw);
  std::string content;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read != 0) content.append(buffer, read);
  return content;
}

bool pathExists(std::string_view fullPath) {
  return GetFileAttributesW(extendedPath(fullPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeTree(std::string_view fullPath) { removeTreeWide(extendedPath(fullPath)); }

std::string playersLocalFolder() {
  PWSTR path = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
  std::string folder = SUCCEEDED(result) && path != nullptr ? utf8Text(path) : std::string();
  CoTaskMemFree(path);
  return folder;
}

std::map<std::string, std::string> folderListing(std::string_view folder) {
  std::map<std::string, std::string> listing;
  listInto(extendedPath(folder), "", listing);
  return listing;
}

std::string lastErrorText() { return errorText(SystemError::fromOsCode(static_cast<std::uint32_t>(GetLastError()))); }

}  // namespace tollvane::selftest
