#include "process/program_path.h"

#include "platform/paths.h"
#include "platform/win32_constants.h"
#include "process/command_line.h"

namespace tollvane {

const ErrorMessage kProgramHasNoFileName{SystemErrorKind::InvalidInput, "program path has no file name"};
const ErrorMessage kProgramNotFound{SystemErrorKind::NotFound, "program not found"};

namespace rules {
namespace {

template <class Char>
Char asciiLower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
bool endsWithIgnoringAsciiCase(std::basic_string_view<Char> text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (asciiLower(text[i]) != static_cast<Char>(suffix[i])) return false;
  }
  return true;
}

}  // namespace

bool endsWithSeparator(std::string_view program) {
  if (program.empty()) return false;
  if (program.starts_with("\\\\?\\")) return program.back() == '\\';
  return program.back() == '\\' || program.back() == '/';
}

bool containsSeparator(std::string_view program) { return program.find_first_of("\\/") != std::string_view::npos; }

// Comparing the last four bytes is enough: bytes below 0x80 are only ever ASCII characters in
// WTF-8, so four ASCII bytes at the end are the last four characters.
bool hasExeSuffix(std::string_view program) { return endsWithIgnoringAsciiCase(program, ".exe"); }

bool hasBatchExtension(std::u16string_view path) {
  return endsWithIgnoringAsciiCase(path, ".bat") || endsWithIgnoringAsciiCase(path, ".cmd");
}

std::vector<std::string> splitSearchPath(std::string_view value) {
  std::vector<std::string> entries;
  std::string entry;
  bool inQuotes = false;
  for (char c : value) {
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ';' && !inQuotes) {
      if (!entry.empty()) entries.push_back(std::move(entry));
      entry.clear();
    } else {
      entry += c;
    }
  }
  if (!entry.empty()) entries.push_back(std::move(entry));
  return entries;
}

namespace {

std::optional<std::string> asText(Result<std::u16string> units) {
  if (!units) return std::nullopt;
  return fromWide(*units);
}

// The bare name in one directory, with ".exe" added when the name has no extension at all.
std::optional<WideString> findInDirectory(std::string_view directory, std::string_view name,
                                          const ProgramPathSystem& system) {
  WinPath candidate = joinPath(WinPath(directory), name);
  if (name.find('.') == std::string_view::npos) setExtension(candidate, "exe");
  return programExists(candidate.view(), system);
}

std::optional<WideString> findInSearchPath(std::string_view value, std::string_view name,
                                           const ProgramPathSystem& system) {
  for (const std::string& directory : splitSearchPath(value)) {
    if (std::optional<WideString> found = findInDirectory(directory, name, system)) return found;
  }
  return std::nullopt;
}

std::optional<WideString> searchBareName(std::string_view name, const std::optional<std::string>& childPath,
                                         const ProgramPathSystem& system) {
  if (childPath) {
    if (std::optional<WideString> found = findInSearchPath(*childPath, name, system)) return found;
  }
  // Each folder is asked for only when the ones before it did not have the program.
  using FolderQuery = std::optional<std::string> (*)(const ProgramPathSystem&);
  const FolderQuery folders[] = {
      [](const ProgramPathSystem& s) { return s.launcherFolder(s.context); },
      [](const ProgramPathSystem& s) { return asText(s.systemDirectory(s.context)); },
      [](const ProgramPathSystem& s) { return asText(s.windowsDirectory(s.context)); },
  };
  for (FolderQuery query : folders) {
    std::optional<std::string> folder = query(system);
    if (!folder) continue;
    if (std::optional<WideString> found = findInDirectory(*folder, name, system)) return found;
  }
  if (std::optional<std::string> value = system.searchPath(system.context)) {
    return findInSearchPath(*value, name, system);
  }
  return std::nullopt;
}

// The user-path form drops an extended prefix where the path reads the same without it, because
// the child sees its application name and many programs cannot handle \\?\ paths; a prefix is
// added only where the path is too long to work without one.

// `candidate` is NUL-terminated; its own full path gives it back unchanged, or the original stays.
Result<WideString> withoutPrefixIfSame(WideString original, std::u16string candidate, const ProgramPathSystem& system) {
  Result<std::u16string> full = system.fullPathName(system.context, candidate.c_str());
  if (!full) return std::unexpected(std::move(full.error()));
  if (*full == candidate) return WideString(std::move(candidate));
  return original;
}

}  // namespace

Result<WideString> toUserPath(std::string_view path, const ProgramPathSystem& system) {
  Result<WideString> wide = toWide(path);
  if (!wide) return wide;
  if (wide->sizeWithTerminator() > win32::kMaxPath) return wide;

  std::u16string_view units = wide->units();
  if (units.size() >= 7 && units.starts_with(u"\\\\?\\") && units[5] == u':' && units[6] == u'\\') {
    std::u16string rest(units.substr(4));
    return withoutPrefixIfSame(std::move(*wide), std::move(rest), system);
  }
  if (units.starts_with(u"\\\\?\\UNC\\")) {
    std::u16string unc = u"\\\\";
    unc += units.substr(8);
    return withoutPrefixIfSame(std::move(*wide), std::move(unc), system);
  }
  return longPathForm(std::move(*wide), false, system.fullPathName, system.context);
}

std::optional<WideString> programExists(std::string_view path, const ProgramPathSystem& system) {
  Result<WideString> userPath = toUserPath(path, system);
  if (!userPath) return std::nullopt;
  if (!system.exists(system.context, userPath->data())) return std::nullopt;
  return std::move(*userPath);
}

Result<WideString> resolveProgramPath(std::string_view program, const std::optional<std::string>& childPath,
                                      const ProgramPathSystem& system) {
  if (program.empty() || endsWithSeparator(program)) {
    return std::unexpected(SystemError::fromMessage(kProgramHasNoFileName));
  }
  if (containsSeparator(program)) {
    if (hasExeSuffix(program)) return toUserPath(program, system);
    // "run" may name "run.exe"; the existence of the file as written is left to CreateProcessW.
    std::string candidate(program);
    candidate += ".exe";
    if (std::optional<WideString> found = programExists(candidate, system)) return std::move(*found);
    return toUserPath(program, system);
  }
  if (program.find('\0') != std::string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kNulInProvidedData));
  }
  if (std::optional<WideString> found = searchBareName(program, childPath, system)) return std::move(*found);
  return std::unexpected(SystemError::fromMessage(kProgramNotFound));
}

Result<bool> isBatchScript(const WideString& applicationName, const ProgramPathSystem& system) {
  std::u16string_view units = applicationName.units();
  if (units.starts_with(u"\\\\?\\") || units.starts_with(u"\\??\\")) return hasBatchExtension(units);
  Result<std::u16string> full = system.fullPathName(system.context, applicationName.data());
  if (!full) return std::unexpected(std::move(full.error()));
  return hasBatchExtension(*full);
}

Result<WideString> commandInterpreterPath(const ProgramPathSystem& system) {
  Result<std::u16string> directory = system.systemDirectory(system.context);
  if (!directory) return std::unexpected(std::move(directory.error()));
  *directory += u"\\cmd.exe";
  return WideString(std::move(*directory));
}

Result<PreparedCommand> prepareCommand(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<std::string>& childPath, const ProgramPathSystem& system,
                                       std::u16string_view forwarded) {
  Result<WideString> applicationName = resolveProgramPath(program, childPath, system);
  if (!applicationName) return std::unexpected(std::move(applicationName.error()));
  Result<bool> batch = isBatchScript(*applicationName, system);
  if (!batch) return std::unexpected(std::move(batch.error()));

  if (*batch) {
    // CreateProcessW would run a script through cmd.exe with the command line as written, where
    // cmd.exe's own syntax applies; so cmd.exe is started here, with every argument quoted for it.
    Result<WideString> interpreter = commandInterpreterPath(system);
    if (!interpreter) return std::unexpected(std::move(interpreter.error()));
    Result<std::u16string> commandLine = buildBatchCommandLine(applicationName->units(), arguments, forwarded);
    if (!commandLine) return std::unexpected(std::move(commandLine.error()));
    return PreparedCommand{std::move(*interpreter), std::move(*commandLine), true};
  }
  Result<std::u16string> commandLine = buildCommandLine(program, arguments, forwarded);
  if (!commandLine) return std::unexpected(std::move(commandLine.error()));
  return PreparedCommand{std::move(*applicationName), std::move(*commandLine)};
}

}  // namespace rules

}  // namespace tollvane
