// Choosing the file to run. The system's own search is never used: it would look in the current
// directory and guess extensions, so a file planted next to the game could run instead of it.
#include <windows.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wide.h"
#include "process/full_path.h"
#include "process/process.h"
#include "process/program_path_rules.h"

namespace tollvane {
namespace {

Result<std::u16string> systemDirectoryUnits() {
  return fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetSystemDirectoryW(reinterpret_cast<LPWSTR>(buffer), size);
  });
}

std::optional<std::string> systemDirectory() {
  Result<std::u16string> directory = systemDirectoryUnits();
  if (!directory) return std::nullopt;
  return fromWide(*directory);
}

std::optional<std::string> windowsDirectory() {
  Result<std::u16string> directory = fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetWindowsDirectoryW(reinterpret_cast<LPWSTR>(buffer), size);
  });
  if (!directory) return std::nullopt;
  return fromWide(*directory);
}

std::optional<std::string> launcherSearchPath() {
  Result<std::u16string> value = fillWideBuffer([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetEnvironmentVariableW(L"PATH", reinterpret_cast<LPWSTR>(buffer), size);
  });
  if (!value) return std::nullopt;
  return fromWide(*value);
}

std::optional<std::string> launcherFolder() {
  Result<WinPath> exe = currentExePath();
  if (!exe) return std::nullopt;
  std::optional<std::string_view> folder = parentPath(exe->view());
  if (!folder) return std::nullopt;
  return std::string(*folder);
}

// The bare name in one directory, with ".exe" added when the name has no extension at all.
std::optional<WideString> findInDirectory(std::string_view directory, std::string_view name) {
  WinPath candidate = joinPath(WinPath(directory), name);
  if (name.find('.') == std::string_view::npos) setExtension(candidate, "exe");
  return programExists(candidate.view());
}

std::optional<WideString> findInSearchPath(std::string_view value, std::string_view name) {
  for (const std::string& directory : splitSearchPath(value)) {
    if (std::optional<WideString> found = findInDirectory(directory, name)) return found;
  }
  return std::nullopt;
}

std::optional<WideString> searchBareName(std::string_view name, const std::optional<std::string>& childPath) {
  if (childPath) {
    if (std::optional<WideString> found = findInSearchPath(*childPath, name)) return found;
  }
  for (auto directory : {launcherFolder, systemDirectory, windowsDirectory}) {
    std::optional<std::string> folder = directory();
    if (!folder) continue;
    if (std::optional<WideString> found = findInDirectory(*folder, name)) return found;
  }
  if (std::optional<std::string> value = launcherSearchPath()) return findInSearchPath(*value, name);
  return std::nullopt;
}

}  // namespace

std::optional<WideString> programExists(std::string_view path) {
  Result<WideString> userPath = toUserPath(path);
  if (!userPath) return std::nullopt;
  if (GetFileAttributesW(userPath->c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return std::move(*userPath);
}

Result<WideString> resolveProgramPath(std::string_view program, const std::optional<std::string>& childPath) {
  if (program.empty() || endsWithSeparator(program)) {
    return std::unexpected(SystemError::fromMessage(kProgramHasNoFileName));
  }
  if (containsSeparator(program)) {
    if (hasExeSuffix(program)) return toUserPath(program);
    // "run" may name "run.exe"; the existence of the file as written is left to CreateProcessW.
    std::string candidate(program);
    candidate += ".exe";
    if (std::optional<WideString> found = programExists(candidate)) return std::move(*found);
    return toUserPath(program);
  }
  if (program.find('\0') != std::string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kNulInProvidedData));
  }
  if (std::optional<WideString> found = searchBareName(program, childPath)) return std::move(*found);
  return std::unexpected(SystemError::fromMessage(kProgramNotFound));
}

Result<bool> isBatchScript(const WideString& applicationName) {
  std::u16string_view units = applicationName.units();
  if (units.starts_with(u"\\\\?\\") || units.starts_with(u"\\??\\")) return hasBatchExtension(units);
  Result<std::u16string> full = fullPathOf(applicationName.data());
  if (!full) return std::unexpected(std::move(full.error()));
  return hasBatchExtension(*full);
}

Result<WideString> commandInterpreterPath() {
  Result<std::u16string> directory = systemDirectoryUnits();
  if (!directory) return std::unexpected(std::move(directory.error()));
  *directory += u"\\cmd.exe";
  return WideString(std::move(*directory));
}

}  // namespace tollvane
