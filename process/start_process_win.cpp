#include <windows.h>

#include <array>

#include "platform/files.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"
#include "process/program_path.h"
#include "process/start_process.h"

namespace tollvane {
namespace {

// 104 bytes is the 64-bit layout; a 32-bit build stops here.
static_assert(sizeof(STARTUPINFOW) == 104);

// The child's environment with the overrides merged in; nothing when there are no overrides,
// so that the game gets the launcher's environment exactly as the system passes it on.
std::optional<std::vector<EnvironmentEntry>> childEnvironment(const EnvironmentOverrides& overrides) {
  if (overrides.entries.empty()) return std::nullopt;
  return rules::mergeEnvironment(inheritedEnvironment(), overrides, compareEnvironmentNames);
}

std::optional<std::string> childSearchPath(const EnvironmentOverrides& overrides,
                                           const std::optional<std::vector<EnvironmentEntry>>& environment) {
  // Without overrides there is no merged environment, and the program search is told of no PATH of
  // the child's own.
  if (!environment) return std::nullopt;
  return rules::childSearchPath(overrides, *environment, compareEnvironmentNames);
}

}  // namespace

StartRequest startRequestFor(StartCommand command) {
  StartRequest request;
  request.program = std::move(command.program);
  request.arguments = std::move(command.arguments);
  request.forwardedArguments = std::move(command.forwardedArguments);
  request.environmentOverrides = std::move(command.environmentOverrides);
  request.workingDirectory = std::move(command.workingDirectory);
  request.creationFlags = command.creationFlags;
  return request;
}

Result<WorkingDirectoryArgument> workingDirectoryArgument(std::string_view directory) {
  return rules::workingDirectoryArgument(directory, isOwnFullPath);
}

Result<FileHandle> childStdHandle(const StreamTarget& target, bool forInput) {
  if (target.file == nullptr) return openFile("\\\\.\\NUL", nullDeviceOpen(forInput));
  // A duplicate keeps the caller's handle non-inheritable, so no other child can get it.
  HANDLE copy = nullptr;
  // DUPLICATE_SAME_ACCESS makes Windows ignore the access argument 0, and TRUE makes the copy
  // inheritable. Both handles refer to one open file, so they share its file position.
  if (!DuplicateHandle(GetCurrentProcess(), target.file->get(), GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return std::unexpected(lastOsError());
  }
  return FileHandle(copy);
}

Result<StartedProcess> startProcess(const StartRequest& request) {
  std::optional<std::vector<EnvironmentEntry>> environment = childEnvironment(request.environmentOverrides);

  Result<PreparedCommand> command =
      prepareCommand(request.program, request.arguments, childSearchPath(request.environmentOverrides, environment),
                     request.forwardedArguments);
  if (!command) return std::unexpected(std::move(command.error()));
  command->commandLine += u'\0';

  const DWORD flags = win32::kCreateUnicodeEnvironment | request.creationFlags;

  std::optional<std::u16string> block;
  if (environment) {
    Result<std::u16string> built = buildEnvironmentBlock(*environment);
    if (!built) return std::unexpected(std::move(built.error()));
    block = std::move(*built);
  }

  Result<WorkingDirectoryArgument> directory = workingDirectoryArgument(request.workingDirectory);
  if (!directory) return std::unexpected(std::move(directory.error()));

  // Closed on every path out of here; the game holds its own inherited copies.
  std::array<FileHandle, 3> handles;
  const std::array<const StreamTarget*, 3> targets{&request.standardInput, &request.standardOutput,
                                                   &request.standardError};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    Result<FileHandle> handle = childStdHandle(*targets[i], i == 0);
    if (!handle) return std::unexpected(std::move(handle.error()));
    handles[i] = std::move(*handle);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles[0].get();
  startup.hStdOutput = handles[1].get();
  startup.hStdError = handles[2].get();

  PROCESS_INFORMATION information{};
  if (!CreateProcessW(command->applicationName.c_str(), wideChars(command->commandLine.data()), nullptr, nullptr,
                      TRUE, flags, block ? block->data() : nullptr, wideChars(directory->data()), &startup,
                      &information)) {
    return std::unexpected(lastOsError());
  }
  return StartedProcess{UniqueHandle(information.hProcess), UniqueHandle(information.hThread), command->batchScript};
}

}  // namespace tollvane
