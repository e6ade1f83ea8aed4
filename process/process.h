// Starting the game: application name and command line, environment block, standard handles.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/wide.h"

namespace tollvane {

extern const ErrorMessage kProgramHasNoFileName;    // "program path has no file name"
extern const ErrorMessage kNulInProvidedData;       // "nul byte found in provided data"
extern const ErrorMessage kProgramNotFound;         // "program not found"
extern const ErrorMessage kInvalidBatchScriptPath;  // "Windows file names may not contain `"` or end with `\`"
extern const ErrorMessage kInvalidBatchArguments;   // "batch file arguments are invalid"

// Command line and program path.

struct PreparedCommand {
  WideString applicationName;
  std::u16string commandLine;  // without terminator
};

// The application name and command line for a program path and its arguments. `childPath` is
// the PATH the child will get, when the start request overrides PATH.
Result<PreparedCommand> prepareCommand(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<std::string>& childPath);
Result<WideString> resolveProgramPath(std::string_view program, const std::optional<std::string>& childPath);
Result<WideString> toUserPath(std::string_view path);
std::optional<WideString> programExists(std::string_view path);
Result<bool> isBatchScript(const WideString& applicationName);
Result<WideString> commandInterpreterPath();

// Portable: the quoting rules.
Result<std::u16string> buildCommandLine(std::string_view program, std::span<const std::string> arguments);
Result<std::u16string> buildBatchCommandLine(std::u16string_view scriptPath,
                                             std::span<const std::string> arguments);
Result<void> appendArgument(std::u16string& commandLine, std::string_view argument);
Result<void> appendBatchArgument(std::u16string& commandLine, std::string_view argument);

// Environment.

struct EnvironmentEntry {
  std::string name;
  std::string value;
  std::u16string nameUnits;  // the name's UTF-16 units, made once when the entry is created
};

// Variables the game's environment overrides, kept in the environment-name order (ordinal,
// ignoring case): names that differ only in case are one name, spelled as first inserted.
struct EnvironmentOverrides {
  std::vector<EnvironmentEntry> entries;
  bool pathOverridden = false;
};

void setEnvironmentOverride(EnvironmentOverrides& overrides, std::string_view name, std::string_view value);

// Process creation.

// Where one standard stream of the game goes: a file the caller keeps open, or the null device.
struct StreamTarget {
  const FileHandle* file = nullptr;  // nullptr: the null device
};

struct StartRequest {
  std::string program;
  std::vector<std::string> arguments;
  EnvironmentOverrides environmentOverrides;
  std::string workingDirectory;
  StreamTarget standardInput;
  StreamTarget standardOutput;
  StreamTarget standardError;
  std::uint32_t creationFlags = 0;
};

struct StartedProcess {
  OwnedHandle process;
  OwnedHandle thread;
};

// Starts the game with one CreateProcessW call; never waits for it.
Result<StartedProcess> startProcess(const StartRequest& request);

}  // namespace tollvane
