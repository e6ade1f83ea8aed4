// The running system for choosing the file to run. The system's own search is never used: it
// would look in the current directory and guess extensions, so a file planted next to the game
// could run instead of it.
#include <windows.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wide.h"
#include "process/program_path.h"

namespace tollvane {
namespace {

std::optional<std::string> launcherFolder(void*) {
  Result<WinPath> exe = currentExePath();
  if (!exe) return std::nullopt;
  std::optional<std::string_view> folder = parentPath(exe->view());
  if (!folder) return std::nullopt;
  return std::string(*folder);
}

std::optional<std::string> launcherSearchPath(void*) {
  Result<std::u16string> value = environmentVariable(u"PATH");
  if (!value) return std::nullopt;
  return fromWide(*value);
}

constexpr ProgramPathSystem kWindows{
    .context = nullptr,
    .fullPathName = [](void*, const char16_t* path) { return fullPathName(path); },
    .exists = [](void*, const char16_t* path) { return GetFileAttributesW(wideChars(path)) != INVALID_FILE_ATTRIBUTES; },
    .launcherFolder = launcherFolder,
    .systemDirectory = [](void*) { return systemDirectory(); },
    .windowsDirectory = [](void*) { return windowsDirectory(); },
    .searchPath = launcherSearchPath,
};

}  // namespace

const ProgramPathSystem& windowsProgramPathSystem() { return kWindows; }

Result<PreparedCommand> prepareCommand(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<std::string>& childPath, std::u16string_view forwarded) {
  return rules::prepareCommand(program, arguments, childPath, kWindows, forwarded);
}

Result<WideString> resolveProgramPath(std::string_view program, const std::optional<std::string>& childPath) {
  return rules::resolveProgramPath(program, childPath, kWindows);
}

Result<WideString> toUserPath(std::string_view path) { return rules::toUserPath(path, kWindows); }

std::optional<WideString> programExists(std::string_view path) { return rules::programExists(path, kWindows); }

Result<bool> isBatchScript(const WideString& applicationName) { return rules::isBatchScript(applicationName, kWindows); }

Result<WideString> commandInterpreterPath() { return rules::commandInterpreterPath(kWindows); }

}  // namespace tollvane
