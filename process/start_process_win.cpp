#include <windows.h>

#include <array>

#include "process/environment_map.h"
#include "process/process.h"
#include "process/std_handles.h"
#include "process/working_directory.h"

namespace tollvane {
namespace {

static_assert(sizeof(STARTUPINFOW) == 104);

// The child's environment with the overrides merged in; nothing when there are no overrides,
// so that the game gets the launcher's environment exactly as the system passes it on.
std::optional<std::vector<EnvironmentEntry>> childEnvironment(const EnvironmentOverrides& overrides) {
  if (overrides.entries.empty()) return std::nullopt;
  std::vector<EnvironmentEntry> environment = inheritedEnvironment();
  for (const EnvironmentEntry& entry : overrides.entries) {
    insertEnvironmentEntry(environment, entry, compareEnvironmentNames);
  }
  return environment;
}

std::optional<std::string> childSearchPath(const EnvironmentOverrides& overrides,
                                           const std::optional<std::vector<EnvironmentEntry>>& environment) {
  if (!overrides.pathOverridden || !environment) return std::nullopt;
  const EnvironmentEntry* path = findEnvironmentEntry(*environment, u"PATH", compareEnvironmentNames);
  if (path == nullptr) return std::nullopt;
  return path->value;
}

}  // namespace

Result<StartedProcess> startProcess(const StartRequest& request) {
  std::optional<std::vector<EnvironmentEntry>> environment = childEnvironment(request.environmentOverrides);

  Result<PreparedCommand> command =
      prepareCommand(request.program, request.arguments, childSearchPath(request.environmentOverrides, environment));
  if (!command) return std::unexpected(std::move(command.error()));
  command->commandLine += u'\0';

  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | request.creationFlags;

  std::optional<std::u16string> block;
  if (environment) {
    Result<std::u16string> built = buildEnvironmentBlock(*environment);
    if (!built) return std::unexpected(std::move(built.error()));
    block = std::move(*built);
  }

  Result<WorkingDirectoryArgument> directory = workingDirectoryArgument(request.workingDirectory);
  if (!directory) return std::unexpected(std::move(directory.error()));

  // Closed on every path out of here; the game holds its own inherited copies.
  std::array<OwnedHandle, 3> handles;
  const std::array<const StreamTarget*, 3> targets{&request.standardInput, &request.standardOutput,
                                                   &request.standardError};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    Result<OwnedHandle> handle = childStdHandle(*targets[i], i == 0);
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
  if (!CreateProcessW(command->applicationName.c_str(), reinterpret_cast<LPWSTR>(command->commandLine.data()),
                      nullptr, nullptr, TRUE, flags, block ? block->data() : nullptr,
                      reinterpret_cast<LPCWSTR>(directory->data()), &startup, &information)) {
    return std::unexpected(lastOsError());
  }
  return StartedProcess{OwnedHandle(information.hProcess), OwnedHandle(information.hThread)};
}

}  // namespace tollvane
