// Starting the game: one CreateProcessW call with the environment block, the working directory
// and the standard handles of a start request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/handle.h"
#include "process/environment.h"

namespace tollvane {

// The working directory as handed to CreateProcessW: never made long, but an extended prefix is
// dropped when the path reads the same without it, because many programs cannot work in a
// \\?\ directory.
struct WorkingDirectoryArgument {
  std::u16string units;   // the converted directory, NUL-terminated by the string
  std::size_t start = 0;  // where lpCurrentDirectory points into it

  const char16_t* data() const noexcept { return units.c_str() + start; }
};

// The working-directory rule with GetFullPathNameW passed in, so that the host tests reach it.
namespace rules {

// Whether GetFullPathNameW gives the NUL-terminated text (m units with the terminator) back
// exactly. Never an error: a failed call is a failed test.
using FullPathTest = bool (*)(const char16_t* text, std::size_t unitsWithTerminator);

Result<WorkingDirectoryArgument> workingDirectoryArgument(std::string_view directory, FullPathTest isOwnFullPath);

}  // namespace rules

// What the manifest decides about a start, apart from the open files: portable, so that a tool
// can build it with the launcher's own code and show it.
struct StartCommand {
  std::string program;
  std::vector<std::string> arguments;
  EnvironmentOverrides environmentOverrides;
  std::string workingDirectory;
  std::uint32_t creationFlags = 0;
  // The launcher's own arguments, passed on after `arguments` as written; empty for none.
  std::u16string forwardedArguments;
};

#ifdef _WIN32

// With GetFullPathNameW as the test (isOwnFullPath).
Result<WorkingDirectoryArgument> workingDirectoryArgument(std::string_view directory);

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
  std::u16string forwardedArguments;  // as in StartCommand
};

// A request with the command's fields, every stream on the null device.
StartRequest startRequestFor(StartCommand command);

struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;
  bool batchScript = false;  // the process is cmd.exe running the game's script
};

// A new inheritable handle for one stream: the null device opened afresh, or a duplicate of the
// request's file handle with the same access. The request's own handle is left as it is.
Result<FileHandle> childStdHandle(const StreamTarget& target, bool forInput);

// Starts the game with one CreateProcessW call; never waits for it. A request with
// CREATE_SUSPENDED among its flags gives a game whose main thread the caller resumes.
Result<StartedProcess> startProcess(const StartRequest& request);

#endif

}  // namespace tollvane
