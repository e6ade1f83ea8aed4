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

// The text rules of program path resolution, apart from the file system probes so that the host
// tests reach them.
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

}  // namespace rules

#ifdef _WIN32

struct PreparedCommand {
  WideString applicationName;
  std::u16string commandLine;  // without terminator
};

// The application name and command line for a program path and its arguments. `childPath` is
// the PATH the child will get, when the start request overrides PATH.
Result<PreparedCommand> prepareCommand(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<std::string>& childPath);

// The application name: the path as given, with ".exe" found where it was left out, or a bare
// name searched for in a fixed list of folders.
Result<WideString> resolveProgramPath(std::string_view program, const std::optional<std::string>& childPath);

// The form in which a program path reaches GetFileAttributesW and CreateProcessW.
Result<WideString> toUserPath(std::string_view path);

// The user-path form of the path when something exists there; any error counts as absence.
std::optional<WideString> programExists(std::string_view path);

Result<bool> isBatchScript(const WideString& applicationName);

// The system directory followed by \cmd.exe.
Result<WideString> commandInterpreterPath();

#endif

}  // namespace tollvane
