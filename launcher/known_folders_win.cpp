// The player's folders from the system, and the folders the launcher creates below them.
#include <windows.h>

#include "launcher/known_folders.h"
#include "platform/system_function.h"
#include "platform/wide.h"

namespace tollvane {
namespace {

// The shell's ids of the four folders (FOLDERID_LocalAppData and so on), written out here so that
// the launcher links no GUID library for them.
GUID folderId(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::LocalAppData:
      return {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
    case KnownFolder::RoamingAppData:
      return {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
    case KnownFolder::SavedGames:
      return {0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}};
    case KnownFolder::Documents:
      return {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
  }
  return {};
}

using GetKnownFolderPath = HRESULT(WINAPI*)(const GUID& id, DWORD flags, HANDLE token, PWSTR* path);
using TaskMemoryFree = void(WINAPI*)(void* memory);

// The string SHGetKnownFolderPath hands over, freed with CoTaskMemFree as it asks.
class TaskMemoryString {
 public:
  explicit TaskMemoryString(TaskMemoryFree free) : free_(free) {}
  TaskMemoryString(const TaskMemoryString&) = delete;
  TaskMemoryString& operator=(const TaskMemoryString&) = delete;
  ~TaskMemoryString() {
    if (text_ != nullptr && free_ != nullptr) free_(text_);
  }
  PWSTR* receive() { return &text_; }
  const wchar_t* get() const { return text_; }

 private:
  TaskMemoryFree free_;
  PWSTR text_ = nullptr;
};

}  // namespace

Result<WinPath> systemKnownFolder(KnownFolder folder) {
  // Loaded here, on the first value that names a folder: the shell and COM cost every launch
  // that imported them a large part of its start-up, and most manifests name no such folder.
  auto getKnownFolderPath = systemFunction<GetKnownFolderPath>(L"shell32.dll", "SHGetKnownFolderPath");
  if (getKnownFolderPath == nullptr) return std::unexpected(lastOsError());
  auto taskMemoryFree = systemFunction<TaskMemoryFree>(L"ole32.dll", "CoTaskMemFree");
  if (taskMemoryFree == nullptr) return std::unexpected(lastOsError());
  TaskMemoryString path(taskMemoryFree);
  // The folder as it is (no flag): one that is missing, offline or unmapped is an error, never
  // made here. The token is that of the player who started the launcher.
  HRESULT result = getKnownFolderPath(folderId(folder), 0, nullptr, path.receive());
  if (FAILED(result)) return std::unexpected(rules::knownFolderError(result));
  if (path.get() == nullptr || path.get()[0] == L'\0')
    return std::unexpected(SystemError::fromOsCode(static_cast<std::int32_t>(ERROR_PATH_NOT_FOUND)));
  return WinPath(fromWide(utf16Units(path.get())));
}

Result<void> createFoldersBelow(std::string_view path, const std::vector<std::size_t>& folderEnds) {
  for (std::size_t end : folderEnds) {
    Result<WideString> folder = fileApiPath(path.substr(0, end));
    if (!folder) return std::unexpected(folder.error());
    if (!CreateDirectoryW(folder->c_str(), nullptr)) {
      SystemError error = lastOsError();
      if (error.osCode() == nullptr || *error.osCode() != ERROR_ALREADY_EXISTS) return std::unexpected(error);
    }
  }
  return {};
}

}  // namespace tollvane
