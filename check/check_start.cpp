// The exe and the start: the launcher's regular-file test, the plan built by the launcher's own
// functions on the player's machine (program, command line, environment, working directory,
// output files), the errors that stop the start, and whether the system can run the program.
#include <cstdio>

#include "check/checking.h"
#include "check/libraries.h"
#include "check/text.h"
#include "launcher/known_folders.h"
#include "launcher/launcher.h"
#include "launcher/messages.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"
#include "process/command_line.h"
#include "process/start_process.h"

namespace tollvane::check {
namespace {

constexpr std::int32_t kErrorBadExeFormat = 193;
constexpr std::int32_t kErrorExeMachineTypeMismatch = 216;
constexpr std::int32_t kErrorDirectory = 267;

// What the start of a file says about it as a Windows program.
enum class ImageKind { Program, NotPe, OtherMachine, Library, Unreadable };

struct Image {
  ImageKind kind;
  std::string detail;
};

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

Image readImage(std::string_view localPath) {
  Result<std::string> dos = readLocalBytes(localPath, 0, 64);
  if (!dos) return {ImageKind::Unreadable, errorText(dos.error())};
  if (dos->size() < 64 || dos->substr(0, 2) != "MZ") return {ImageKind::NotPe, "it has no DOS header (`MZ`)"};
  const std::uint32_t offset = littleEndian(*dos, 60, 4);
  Result<std::string> header = readLocalBytes(localPath, offset, 24);
  if (!header) return {ImageKind::Unreadable, errorText(header.error())};
  if (header->size() < 24 || header->substr(0, 4) != std::string_view("PE\0\0", 4)) {
    return {ImageKind::NotPe, "it has no `PE` header where its DOS header points"};
  }
  const std::uint32_t machine = littleEndian(*header, 4, 2);
  const std::uint32_t characteristics = littleEndian(*header, 22, 2);
  if (machine != 0x8664 && machine != 0x014C) {
    return {ImageKind::OtherMachine, "it is built for " + machineName(static_cast<std::uint16_t>(machine)) + ", not x64 or x86"};
  }
  if (characteristics & 0x2000) return {ImageKind::Library, "it is a DLL, not a program"};
  if (!(characteristics & 0x0002)) return {ImageKind::NotPe, "its header does not mark it as executable"};
  return {ImageKind::Program, {}};
}

Place exePlace(const Checking& checking) {
  std::optional<std::size_t> line = checking.lastLine(ManifestKey::Exe);
  return {line, line ? std::optional<std::size_t>(5) : std::nullopt};
}

// How the start was tried: through the command interpreter or not, and whether it would work
// without the launcher's own arguments.
struct StartAttempt {
  bool batch = false;
  bool byLauncherArguments = false;
};

bool isOverLimit(const SystemError& error) {
  return error.osCode() && *error.osCode() == win32::kErrorFilenameExcedRange;
}

void reportStartError(Checking& checking, const SystemError& error, const StartCommand& command, StartAttempt attempt) {
  if (attempt.batch && reportBatchRefusal(checking, error, command, attempt.byLauncherArguments)) {
    // The launcher's own refusal: the box below follows.
  } else if (!attempt.batch && isOverLimit(error) &&
             !buildCommandLine(command.program, command.arguments, command.forwardedArguments)) {
    checking.add("TV065", exePlace(checking),
                 std::string(attempt.byLauncherArguments ? "with the launcher's own arguments passed on, " : "") +
                     "the command line would be longer than 32,766 characters, the most CreateProcessW takes, so the "
                     "launcher refuses to start the game",
                 attempt.byLauncherArguments ? "pass fewer or shorter arguments to the launcher"
                                             : "use fewer or shorter arguments");
  } else if (error == SystemError::fromMessage(kProgramNotFound) && !checking.machine.uncheckedProbes.empty()) {
    checking.add("TV017", exePlace(checking),
                 "the bare name " + quoted(command.program) +
                     " is not in the install root; the launcher would search the system folders and the player's PATH, "
                     "which cannot be checked here",
                 "name the exe by its path in the game folder", Severity::Warning);
    return;
  } else {
    // The error's text as the box words it, the program's name in place of a "%1".
    checking.add("TV064", exePlace(checking),
                 "the launcher cannot start the game: " + startFailure(checking.plan.exe->view(), error).error,
                 "correct the exe, env or cwd lines");
  }
  checking.fail(startFailure(checking.plan.exe->view(), error));
}

// The batch script the start runs through the command interpreter; nothing for a program.
std::optional<WideString> batchScriptOf(const StartCommand& command, const std::optional<std::string>& childPath,
                                        const ProgramPathSystem& system) {
  Result<WideString> script = rules::resolveProgramPath(command.program, childPath, system);
  if (!script) return std::nullopt;
  Result<bool> batch = rules::isBatchScript(*script, system);
  if (!batch || !*batch) return std::nullopt;
  return std::move(*script);
}

// The launcher's command line after its program name, for one started as
// `"<install root>\tollvane.exe" TAIL`: the launcher reads it with argumentsAfterProgramName, which
// drops the tail's leading blanks. Any file name does, as the quoted token ends at its quote.
std::u16string launcherArgumentsFor(const Checking& checking, std::string_view tail) {
  std::u16string line = u"\"";
  appendWideUnits(line, checking.machine.installRoot.text());
  if (!line.ends_with(u'\\')) line += u'\\';
  line += u"tollvane.exe\" ";
  appendWideUnits(line, tail);
  return std::u16string(argumentsAfterProgramName(line));
}

// The launcher's arguments on the whole command line the tool was given, read as the launcher
// reads them: its own path is the install root's launcher.
std::u16string launcherArgumentsOnLine(const Checking& checking, std::string_view line) {
  std::u16string units;
  appendWideUnits(units, line);
  std::u16string ownPath;
  appendWideUnits(ownPath, joinPath(checking.machine.installRoot, checking.launcherName).text());
  return std::u16string(launcherArgumentsOf(units, ownPath, machineCompareNames));
}

// TV019: a line that starts, unquoted, with a path that ends in the launcher's name but is not
// its own: the launcher then takes its arguments from the first blank on.
void checkUnquotedLauncherPath(Checking& checking, std::string_view line, std::u16string_view arguments) {
  if (!checking.plan.forwardArguments || line.starts_with('"')) return;
  const std::size_t firstBlank = line.find_first_of(" \t");
  if (firstBlank == std::string_view::npos) return;
  std::u16string units;
  appendWideUnits(units, line);
  if (arguments != argumentsAfterProgramName(units)) return;  // the launcher found its own path
  const std::string name = checking.launcherName;
  for (std::size_t at = line.find_first_of(" \t"); at != std::string_view::npos; at = line.find_first_of(" \t", at + 1)) {
    const std::string_view before = line.substr(0, at);
    if (before.size() <= name.size() || !isSeparator(before[before.size() - name.size() - 1]) ||
        !equalFoldingAscii(before.substr(before.size() - name.size()), name)) {
      continue;
    }
    const std::string ownPath = joinPath(checking.machine.installRoot, name).text();
    checking.add("TV019", {},
                 "the launcher's command line starts with " + quoted(before) + " without quotes, which is not the "
                     "launcher's own path " + quoted(ownPath) + ": the launcher takes its arguments from the first "
                     "blank on, so the game receives " + quoted(fromWide(arguments)),
                 "quote the launcher's path on the command line, or give --install-root the folder the launcher is in");
    return;
  }
}

// Without forward=arguments the launcher never reads its own command line: what the store adds is lost.
void checkArgumentsDropped(Checking& checking, const LaunchView& view) {
  if (checking.plan.forwardArguments || !view.launcherArguments || view.launcherArguments->empty()) return;
  checking.add("TV018", {},
               "the launcher is given arguments (" +
                   std::string(checking.launcherCommandLine ? "--launcher-command-line" : "--launcher-arguments") +
                   "), but no `forward=arguments` line passes them on, so the game does not receive them",
               "add `forward=arguments` if the game needs them");
}

// The player's folder in the value of the env line that set `name` last, as the launcher's
// overrides keep the last value of a name.
std::optional<KnownFolder> envFolderOf(const Checking& checking, const EnvironmentEntry& entry) {
  for (auto line = checking.envFolders.rbegin(); line != checking.envFolders.rend(); ++line) {
    if (machineCompareNames(rules::makeEnvironmentEntry(line->first, "").nameUnits, entry.nameUnits) == rules::NameOrder::Equal) {
      return line->second;
    }
  }
  return std::nullopt;
}

// The child's environment as startProcess builds it; fills the view's overrides.
std::vector<EnvironmentEntry> childEnvironment(const Checking& checking, const StartCommand& command, LaunchView& view) {
  std::vector<EnvironmentEntry> inherited;
  if (!command.environmentOverrides.entries.empty()) inherited = machineEnvironment();
  std::vector<EnvironmentEntry> environment =
      rules::mergeEnvironment(inherited, command.environmentOverrides, machineCompareNames);
  for (const EnvironmentEntry& entry : command.environmentOverrides.entries) {
    EnvironmentOverride shown{entry.name, entry.value, std::nullopt, envFolderOf(checking, entry)};
    if (const EnvironmentEntry* old = rules::findEnvironmentEntry(inherited, entry.nameUnits, machineCompareNames)) {
      shown.replaces = old->name;
    }
    view.environment.push_back(std::move(shown));
  }
  return environment;
}

// CreateProcessW tests the working directory before it opens the program. One below the player's
// own folders the launcher makes first, when it is missing.
void checkWorkingDirectory(Checking& checking, const ResolvedPath& resolved) {
  const Place place{checking.lastLine(ManifestKey::Cwd), checking.lastLine(ManifestKey::Cwd) ? std::optional<std::size_t>(5) : std::nullopt};
  const WinPath& workingDirectory = resolved.path;
  std::optional<Result<FileMetadata>> folder = metadataOf(checking.machine, workingDirectory.view());
  if (resolved.folderLength) {
    std::optional<std::string_view> name = firstNameNotPlain(workingDirectory.view(), *resolved.folderLength);
    if (!name) return;
    const std::optional<bool> exists =
        folder ? std::optional<bool>(*folder && ((*folder)->attributes & win32::kFileAttributeDirectory)) : std::nullopt;
    if (exists == true) return;
    reportNothingCreated(checking, place,
                         {ManifestKey::Cwd, true, workingDirectory.view(), *name, exists});
    checking.fail(startFailure(checking.plan.exe->view(), SystemError::fromOsCode(kErrorDirectory)));
    return;
  }
  if (folder && (!*folder || !((*folder)->attributes & win32::kFileAttributeDirectory))) {
    const bool inGameFolder = placeOf(checking.machine, workingDirectory.view()).underInstallRoot;
    checking.add("TV015", place,
                 "the working directory " + quoted(workingDirectory.text()) + " does not exist" +
                     (inGameFolder ? " in the folder" : " on this machine") + " (or is a file), so the start fails",
                 "create it or correct cwd");
    checking.fail(startFailure(checking.plan.exe->view(), SystemError::fromOsCode(kErrorDirectory)));
  } else if (folder) {
    checkCase(checking, workingDirectory.view(), place, "the working directory");
  } else {
    checking.add("TV080", place,
                 "the working directory " + quoted(workingDirectory.text()) + " lies outside the install root: not checked", "");
  }
}

// Whether the system would start the program: a PE image for this machine, and not a DLL.
void checkImage(Checking& checking, const LaunchView& view) {
  std::optional<std::string> program = localPathOf(checking.machine, view.program);
  if (!program) return;
  Image image = readImage(*program);
  if (image.kind == ImageKind::NotPe || image.kind == ImageKind::Library || image.kind == ImageKind::OtherMachine) {
    checking.add("TV012", exePlace(checking),
                 "the program " + quoted(view.program) + " is not a Windows program the system can start: " + image.detail,
                 "ship the game's 64-bit or 32-bit Windows executable");
    const std::int32_t code = image.kind == ImageKind::OtherMachine ? kErrorExeMachineTypeMismatch : kErrorBadExeFormat;
    checking.fail(startFailure(checking.plan.exe->view(), SystemError::fromOsCode(code)));
  }
}

// A value that starts at one of the player's folders, which this machine cannot give (a user
// without a profile): the launcher stops with the start message.
void reportFolderError(Checking& checking, Place place, const SystemError& error) {
  checking.add("TV064", place, "a value starts at one of the player's folders, which cannot be had here: " + errorText(error),
               "run the tool as a player with a profile");
  checking.fail(startFailure(checking.plan.exe->view(), error));
}

}  // namespace

bool checkExecutable(Checking& checking) {
  if (!checking.plan.exe) {
    checking.add("TV010", {}, "no line sets `exe`, so the launcher has no game to start", "add exe=path/to/game.exe");
    checking.fail(noExecutableFailure());
    return false;
  }
  if (checking.plan.exeFolderError) {
    reportFolderError(checking, exePlace(checking), *checking.plan.exeFolderError);
    return false;
  }
  const Place place = exePlace(checking);
  const WinPath& exe = *checking.plan.exe;
  std::optional<Result<FileMetadata>> metadata = metadataOf(checking.machine, exe.view());
  if (metadata && (!*metadata || !isRegularFile(**metadata))) {
    std::string why = !*metadata ? "does not exist in the folder" : "is a folder or a link to one";
    checking.add("TV011", place, "the exe " + quoted(exe.text()) + " " + why, "ship the game there or correct the path");
    checking.fail(executableMissingFailure(exe.view()));
    return false;
  }
  checkCase(checking, exe.view(), place, "the exe");
  if (!metadata) checking.add("TV080", place, "the exe " + quoted(exe.text()) + " lies outside the install root: not checked", "");
  return true;
}

void planStart(Checking& checking) {
  const LaunchPlan& plan = checking.plan;
  if (const SystemError* error = folderErrorOf(plan)) return reportFolderError(checking, {}, *error);
  const ResolvedPath workingDirectory = workingDirectoryPath(plan, checking.machine.installRoot);
  std::u16string launcherArguments;
  if (checking.launcherArguments) launcherArguments = launcherArgumentsFor(checking, *checking.launcherArguments);
  if (checking.launcherCommandLine) {
    launcherArguments = launcherArgumentsOnLine(checking, *checking.launcherCommandLine);
    checkUnquotedLauncherPath(checking, *checking.launcherCommandLine, launcherArguments);
  }
  StartCommand command = rules::startCommandFor(plan, workingDirectory.path, machineCompareNames, launcherArguments);

  LaunchView view;
  view.exe = plan.exe->text();
  std::optional<Result<FileMetadata>> exeMetadata = metadataOf(checking.machine, plan.exe->view());
  if (exeMetadata) view.exeIsRegularFile = *exeMetadata && isRegularFile(**exeMetadata);
  view.arguments = plan.args;
  view.verbatimFolders = checking.verbatimFolders;
  view.forwardsArguments = plan.forwardArguments;
  if (checking.launcherArguments || checking.launcherCommandLine) view.launcherArguments = fromWide(launcherArguments);
  checkArgumentsDropped(checking, view);
  std::vector<EnvironmentEntry> environment = childEnvironment(checking, command, view);
  std::optional<std::string> childPath =
      rules::childSearchPath(command.environmentOverrides, environment, machineCompareNames);

  // The output files and the paths' lengths, whether or not the start would work.
  view.standardOutput = checkOutputFile(checking, ManifestKey::Stdout, workingDirectory);
  view.standardError = checkOutputFile(checking, ManifestKey::Stderr, workingDirectory);
  checkSharedOutputFile(checking, view);
  checkLongPath(checking, plan.exe->view(), exePlace(checking));
  if (plan.cwd) checkLongPath(checking, plan.cwd->view(), {checking.lastLine(ManifestKey::Cwd)});
  checkArguments(checking);

  // startProcess: the command, then the block, then the working directory, then CreateProcessW.
  ProgramPathSystem system = programPathSystemOf(checking.machine);
  Result<PreparedCommand> prepared =
      rules::prepareCommand(command.program, command.arguments, childPath, system, command.forwardedArguments);
  if (!prepared) {
    const StartAttempt attempt{
        .batch = batchScriptOf(command, childPath, system).has_value(),
        .byLauncherArguments = !command.forwardedArguments.empty() &&
                               rules::prepareCommand(command.program, command.arguments, childPath, system).has_value()};
    return reportStartError(checking, prepared.error(), command, attempt);
  }
  if (!command.environmentOverrides.entries.empty()) {
    if (Result<std::u16string> block = buildEnvironmentBlock(environment); !block) {
      return reportStartError(checking, block.error(), command, {});
    }
  }
  Result<WorkingDirectoryArgument> directory = rules::workingDirectoryArgument(command.workingDirectory, machineIsOwnFullPath);
  if (!directory) return reportStartError(checking, directory.error(), command, {});
  view.program = fromWide(prepared->applicationName.units());
  view.commandLine = fromWide(prepared->commandLine);
  view.workingDirectory = fromWide(std::u16string_view(directory->data()));
  view.workingDirectoryInPlayersFolder = workingDirectory.folderLength.has_value();
  view.workingDirectoryCreatedAtStart =
      workingDirectory.folderLength && !firstNameNotPlain(workingDirectory.path.view(), *workingDirectory.folderLength);

  if (!rules::containsSeparator(command.program)) {
    checking.add("TV017", exePlace(checking),
                 "the bare name " + quoted(command.program) + " is searched for at start and found as " +
                     quoted(view.program) + " here; the player's machine may find another",
                 "name the exe by its path in the game folder");
  }
  // For a batch start the application name is the interpreter; the script is the resolved program.
  std::optional<WideString> script = batchScriptOf(command, childPath, system);
  const bool isBatch = script.has_value();
  if (isBatch) {
    view.batchScript = fromWide(script->units());
    checkBatchScript(checking, view);
  }
  view.waits = plan.waitForGame;
  view.watchSeconds = plan.watchSeconds;
  view.keeps = plan.keepLogs;
  view.hasLifeLines = !checking.lifeLines.empty();
  checkLifeOfStart(checking, view);
  checkRunningLogs(checking, view);
  checkWorkingDirectory(checking, workingDirectory);
  if (!checking.report.failure && !isBatch) checkImage(checking, view);
  if (!checking.report.failure && !isBatch) checkLibraries(checking, view, childPath);
  checking.report.launch = std::move(view);
}

}  // namespace tollvane::check
