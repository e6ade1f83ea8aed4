#include "process/process.h"

namespace tollvane {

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
