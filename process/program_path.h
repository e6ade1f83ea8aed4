// Choosing the file to run for a program path: the search for a bare name, the form a path is
// handed to Windows in, the batch script test, and with the command line the pair that
// CreateProcessW receives.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/wide.h"

namespace tollvane {

extern const ErrorMessage kProgramHasNoFileName;  // "program path has no file name"
extern const ErrorMessage kProgramNotFound;       // "program not found"

struct PreparedCommand {
  WideString applicationName;
  std::u16string commandLine;  // without terminator
  bool batchScript = false;    // cmd.exe runs the program, a batch script
};

// The system calls that choosing the file to run makes. The launcher passes Windows itself;
// tollvane-check passes the player's machine as far as it can know it.
struct ProgramPathSystem {
  void* context = nullptr;
  // GetFullPathNameW of a NUL-terminated path, through fillWideBuffer.
  Result<std::u16string> (*fullPathName)(void* context, const char16_t* path) = nullptr;
  // Whether GetFileAttributesW succeeds on a NUL-terminated user-path form.
  bool (*exists)(void* context, const char16_t* userPath) = nullptr;
  // The folder that holds the launcher's executable; nothing when it cannot be had.
  std::optional<std::string> (*launcherFolder)(void* context) = nullptr;
  // GetSystemDirectoryW and GetWindowsDirectoryW, through fillWideBuffer.
  Result<std::u16string> (*systemDirectory)(void* context) = nullptr;
  Result<std::u16string> (*windowsDirectory)(void* context) = nullptr;
  // The launcher's own PATH; nothing when it is not set.
  std::optional<std::string> (*searchPath)(void* context) = nullptr;
};

// The rules of program path resolution, with the system calls passed in so that the host tests
// and tollvane-check reach them.
namespace rules {

// Ends in \ or / (only \ after a \\?\ prefix, where / is an ordinary character).
bool endsWithSeparator(std::string_view program);

bool containsSeparator(std::string_view program);

// The last four characters are ".exe" in any ASCII letter case.
bool hasExeSuffix(std::string_view program);

// The last four units are ".bat" or ".cmd" in any ASCII letter case.
bool hasBatchExtension(std::u16string_view path);

// The entries of a PATH value: split at ';' outside double quotes, quotes dropped, empty entries
// skipped.
std::vector<std::string> splitSearchPath(std::string_view value);

// The application name and command line for a program path and its arguments, and the launcher's
// own arguments when they are passed on (`forwarded`, empty for none). `childPath` is the PATH the
// child will get, when the start request overrides PATH.
Result<PreparedCommand> prepareCommand(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<std::string>& childPath, const ProgramPathSystem& system,
                                       std::u16string_view forwarded = {});

// The application name: the path as given, with ".exe" found where it was left out, or a bare
// name searched for in a fixed list of folders.
Result<WideString> resolveProgramPath(std::string_view program, const std::optional<std::string>& childPath,
                                      const ProgramPathSystem& system);

// The form in which a program path reaches GetFileAttributesW and CreateProcessW.
Result<WideString> toUserPath(std::string_view path, const ProgramPathSystem& system);

// The user-path form of the path when something exists there; any error counts as absence.
std::optional<WideString> programExists(std::string_view path, const ProgramPathSystem& system);

Result<bool> isBatchScript(const WideString& applicationName, const ProgramPathSystem& system);

// The system directory followed by \cmd.exe.
Result<WideString> commandInterpreterPath(const ProgramPathSystem& system);

}  // namespace rules

#ifdef _WIN32

// The running system: GetFullPathNameW, GetFileAttributesW, the launcher's own folder and PATH,
// GetSystemDirectoryW and GetWindowsDirectoryW.
const ProgramPathSystem& windowsProgramPathSystem();

// Each of these is its rule with the running system.
Result<PreparedCommand> prepareCommand(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<std::string>& childPath,
                                       std::u16string_view forwarded = {});
Result<WideString> resolveProgramPath(std::string_view program, const std::optional<std::string>& childPath);
Result<WideString> toUserPath(std::string_view path);
std::optional<WideString> programExists(std::string_view path);
Result<bool> isBatchScript(const WideString& applicationName);
Result<WideString> commandInterpreterPath();

#endif

}  // namespace tollvane
