// Choosing the file to run. The system's own search is never used: it would look in the current
// directory and guess extensions, so a file planted next to the game could run instead of it.
#include <windows.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"
#include "process/command_line.h"
#include "process/program_path.h"

namespace tollvane {
namespace {

using namespace rules;

std::optional<std::string> asText(Result<std::u16string> units) {
  if (!units) return std::nullopt;
  return fromWide(*units);
}

std::optional<std::string> systemFolder() { return asText(systemDirectory()); }

std::optional<std::string> windowsFolder() { return asText(windowsDirectory()); }

std::optional<std::string> launcherSearchPath() { return asText(environmentVariable(u"PATH")); }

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
  for (auto directory : {launcherFolder, systemFolder, windowsFolder}) {
    std::optional<std::string> folder = directory();
    if (!folder) continue;
    if (std::optional<WideString> found = findInDirectory(*folder, name)) return found;
  }
  if (std::optional<std::string> value = launcherSearchPath()) return findInSearchPath(*value, name);
  return std::nullopt;
}

// The user-path form drops an extended prefix where the path reads the same without it, because
// the child sees its application name and many programs cannot handle \\?\ paths; a prefix is
// added only where the path is too long to work without one.

// `candidate` is NUL-terminated; its own full path gives it back unchanged, or the original stays.
Result<WideString> withoutPrefixIfSame(WideString original, std::u16string candidate) {
  Result<std::u16string> full = fullPathName(candidate.c_str());
  if (!full) return std::unexpected(std::move(full.error()));
  if (*full == candidate) return WideString(std::move(candidate));
  return original;
}

}  // namespace

Result<WideString> toUserPath(std::string_view path) {
  Result<WideString> wide = toWide(path);
  if (!wide) return wide;
  if (wide->sizeWithTerminator() > win32::kMaxPath) return wide;

  std::u16string_view units = wide->units();
  if (units.size() >= 7 && units.starts_with(u"\\\\?\\") && units[5] == u':' && units[6] == u'\\') {
    std::u16string rest(units.substr(4));
    return withoutPrefixIfSame(std::move(*wide), std::move(rest));
  }
  if (units.starts_with(u"\\\\?\\UNC\\")) {
    std::u16string unc = u"\\\\";
    unc += units.substr(8);
    return withoutPrefixIfSame(std::move(*wide), std::move(unc));
  }
  return longPathForm(std::move(*wide), false);
}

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
  Result<std::u16string> full = fullPathName(applicationName.data());
  if (!full) return std::unexpected(std::move(full.error()));
  return hasBatchExtension(*full);
}

Result<WideString> commandInterpreterPath() {
  Result<std::u16string> directory = systemDirectory();
  if (!directory) return std::unexpected(std::move(directory.error()));
  *directory += u"\\cmd.exe";
  return WideString(std::move(*directory));
}

Result<PreparedCommand> prepareCommand(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<std::string>& childPath) {
  Result<WideString> applicationName = resolveProgramPath(program, childPath);
  if (!applicationName) return std::unexpected(std::move(applicationName.error()));
  Result<bool> batch = isBatchScript(*applicationName);
  if (!batch) return std::unexpected(std::move(batch.error()));

  if (*batch) {
    // CreateProcessW would run a script through cmd.exe with the command line as written, where
    // cmd.exe's own syntax applies; so cmd.exe is started here, with every argument quoted for it.
    Result<WideString> interpreter = commandInterpreterPath();
    if (!interpreter) return std::unexpected(std::move(interpreter.error()));
    Result<std::u16string> commandLine = buildBatchCommandLine(applicationName->units(), arguments);
    if (!commandLine) return std::unexpected(std::move(commandLine.error()));
    return PreparedCommand{std::move(*interpreter), std::move(*commandLine)};
  }
  Result<std::u16string> commandLine = buildCommandLine(program, arguments);
  if (!commandLine) return std::unexpected(std::move(commandLine.error()));
  return PreparedCommand{std::move(*applicationName), std::move(*commandLine)};
}

}  // namespace tollvane
