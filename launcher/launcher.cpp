// The decisions of the launch sequence that need no system call, shared with tollvane-check so
// that the tool shows what the launcher will do by running the same code.
#include "launcher/launcher.h"

#include "launcher/languages.h"
#include "launcher/resolve.h"
#include "platform/win32_constants.h"

namespace tollvane {

WinPath workingDirectoryFor(const LaunchPlan& plan, const WinPath& gameFolder) {
  return plan.cwd ? *plan.cwd : gameFolder;
}

// No folder lookup is handed over here, so unlike outputFileTarget this has no error to report.
WinPath outputFilePath(std::string_view value, const WinPath& workingDirectory) {
  return resolveManifestPath(workingDirectory, value);
}

std::optional<std::uint16_t> boxLanguageOf(const LaunchPlan& plan) {
  if (!plan.language) return std::nullopt;
  return boxLanguageForTag(*plan.language);
}

ResolvedPath workingDirectoryPath(const LaunchPlan& plan, const WinPath& gameFolder) {
  // The folder length counts bytes of this very path, so the two travel together. The game folder
  // gets none, and launchFromGameFolder then creates no folders for it.
  if (plan.cwd) return ResolvedPath{*plan.cwd, plan.cwdFolderLength};
  return ResolvedPath{gameFolder, std::nullopt};
}

Result<ResolvedPath> outputFileTarget(std::string_view value, const ResolvedPath& workingDirectory,
                                      KnownFolders* folders) {
  return resolvePathValue(workingDirectory.path, workingDirectory.folderLength, value, folders);
}

std::uint32_t launcherCreationFlags() { return win32::kCreateNoWindow; }

namespace rules {

StartCommand startCommandFor(const LaunchPlan& plan, const WinPath& workingDirectory, NameCompare compare,
                             std::u16string_view launcherArguments) {
  StartCommand command;
  command.program = plan.exe->text();
  command.arguments.reserve(plan.args.size());
  for (const LaunchArgument& argument : plan.args) command.arguments.push_back(argument.text);
  if (plan.forwardArguments) command.forwardedArguments = launcherArguments;
  command.workingDirectory = workingDirectory.text();
  for (const EnvironmentPair& pair : plan.env) {
    setEnvironmentOverride(command.environmentOverrides, pair.name, pair.value, compare);
  }
  command.creationFlags = launcherCreationFlags();
  // A game the launcher waits for goes into the launcher's job before it can start anything: it
  // is created suspended, put in the job, and only then resumed.
  if (plan.waitForGame) command.creationFlags |= win32::kCreateSuspended;
  return command;
}

}  // namespace rules

}  // namespace tollvane
