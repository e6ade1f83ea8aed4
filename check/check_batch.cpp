// A batch script as the exe: it runs through cmd.exe, which reads the script's path as written,
// and the launcher refuses a batch start that cmd.exe would misread or could not run.
#include "check/checking.h"
#include "check/text.h"
#include "platform/win32_constants.h"
#include "process/command_line.h"

namespace tollvane::check {
namespace {

std::optional<std::size_t> lineOfArgument(const Checking& checking, const std::string& argument) {
  for (std::size_t i = 0; i < checking.plan.args.size(); ++i) {
    if (checking.plan.args[i].text == argument) return checking.argLines[i];
  }
  return std::nullopt;
}

}  // namespace

void checkBatchScript(Checking& checking, const LaunchView& view) {
  const Place place{checking.lastLine(ManifestKey::Exe), std::nullopt};
  checking.add("TV060", place,
               "the exe is a batch script: it runs through " + view.program +
                   ", which reads the script's path as written, so a `%` in it would be expanded",
               "prefer a program");
  if (view.batchScript->find('%') != std::string::npos) {
    checking.add("TV062", place,
                 "the batch script's path " + quoted(*view.batchScript) +
                     " holds `%`, which cmd.exe expands, so another file may run",
                 "rename the folder or script");
  }
}

bool reportBatchRefusal(Checking& checking, const SystemError& error, const StartCommand& command,
                        bool byLauncherArguments) {
  if (error == SystemError::fromMessage(kInvalidBatchArguments)) {
    // The manifest's arguments come first; a break found in none of them is in the launcher's own.
    for (const std::string& argument : command.arguments) {
      if (argument.find_first_of("\r\n") != std::string::npos) {
        checking.add("TV061", {lineOfArgument(checking, argument)},
                     "a batch script argument holds a line break, which the launcher refuses", "remove the carriage return");
        return true;
      }
    }
    checking.add("TV061", {},
                 "an argument the launcher passes on from its own command line (--launcher-arguments) holds a line "
                 "break, which the launcher refuses for a batch script",
                 "start a program instead of a batch script if the launcher's arguments may hold line breaks");
    return true;
  }
  if (error.osCode() && *error.osCode() == win32::kErrorFilenameExcedRange) {
    checking.add("TV063", {checking.lastLine(ManifestKey::Exe)},
                 std::string(byLauncherArguments ? "with the launcher's own arguments passed on, " : "") +
                     "the command interpreter's line would pass 8191 characters, which cmd.exe refuses",
                 "use fewer or shorter arguments, or a program instead of a batch script");
    return true;
  }
  return false;
}

}  // namespace tollvane::check
