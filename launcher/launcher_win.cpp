// The launch sequence: find the game folder, read the manifest, check the game, start it. And the
// box that ends a launch that cannot go on.
#include <windows.h>

#include "launcher/game_life.h"
#include "launcher/launcher.h"
#include "launcher/manifest.h"
#include "launcher/messages.h"
#include "launcher/output_files.h"
#include "launcher/resources/resource_ids.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/system_function.h"
#include "platform/wide.h"
#include "process/command_line.h"
#include "process/environment.h"
#include "process/start_process.h"

namespace tollvane {
namespace {

std::unexpected<LaunchFailure> failure(LaunchFailure reason) { return std::unexpected(std::move(reason)); }

// The box shows the text up to its first U+0000, so unlike toWide this refuses nothing.
std::u16string boxText(std::string_view text) {
  std::u16string units;
  units.reserve(text.size() + 1);
  appendWideUnits(units, text);
  return units;  // c_str() supplies the terminator
}

// The launcher's own arguments on its command line. Its own path is asked for only when the line
// could begin with it unquoted: most callers quote it, and then the line alone decides.
std::u16string_view launcherArguments(std::u16string_view commandLine) {
  std::u16string ownPath;
  if (!commandLine.starts_with(u'"') && commandLine.find_first_of(u" \t") != std::u16string_view::npos) {
    if (Result<std::u16string> own = moduleFileName()) ownPath = std::move(*own);
  }
  return launcherArgumentsOf(commandLine, ownPath, comparePathLetters);
}

// Every stream starts on the null device; the output files are opened only once the rest of the
// request stands. The launcher's own command line is read only for a manifest that passes it on:
// otherwise a shortcut or a store client may pass anything, and the launch does not depend on it.
StartRequest buildStartRequest(const LaunchPlan& plan, const WinPath& workingDirectory) {
  std::u16string_view forwarded;
  if (plan.forwardArguments) forwarded = launcherArguments(utf16Units(GetCommandLineW()));
  return startRequestFor(rules::startCommandFor(plan, workingDirectory, compareEnvironmentNames, forwarded));
}

// The context of the box's own manifest (a resource of tollvane.exe), which asks for the current
// visual style. Nothing in a program without that resource: its box is drawn in the classic style.
UniqueActivationContext boxStyleContext() {
  ACTCTXW description{};
  description.cbSize = sizeof description;
  description.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  description.hModule = GetModuleHandleW(nullptr);
  description.lpResourceName = MAKEINTRESOURCEW(TOLLVANE_BOX_MANIFEST_ID);
  return UniqueActivationContext(CreateActCtxW(&description));
}

UniqueActivation activate(const UniqueActivationContext& context) {
  ULONG_PTR cookie = 0;
  if (!context || !ActivateActCtx(context.get(), &cookie)) return UniqueActivation();
  return UniqueActivation(cookie);
}

}  // namespace

rules::NameOrder comparePathLetters(std::u16string_view left, std::u16string_view right) {
  const int result = CompareStringOrdinal(wideChars(left.data()), static_cast<int>(left.size()),
                                          wideChars(right.data()), static_cast<int>(right.size()), TRUE);
  return result == CSTR_EQUAL ? rules::NameOrder::Equal : rules::NameOrder::Greater;
}

std::expected<StartedGame, LaunchFailure> runLauncher() {
  Result<WinPath> ownPath = currentExePath();
  if (!ownPath) return failure(ownPathFailure(ownPath.error()));

  std::optional<std::string_view> parent = parentPath(ownPath->view());
  if (!parent) return failure(noFolderFailure());
  return launchFromGameFolder(WinPath(*parent), systemKnownFolder);
}

std::expected<StartedGame, LaunchFailure> launchFromGameFolder(const WinPath& gameFolder, KnownFolderLookup lookup) {
  const WinPath manifestPath = joinPath(joinPath(gameFolder, "installer"), "launch.txt");
  // Whatever kept the manifest from being read, the player's remedy is the same: run Setup. A
  // scanner that holds the file just written is waited for a moment first.
  Result<FileText> manifest = readTextFileWhenFree(manifestPath.view());
  if (!manifest) return failure(manifestUnreadableFailure());

  // The player's folders are looked up only for a value that names one.
  KnownFolders folders(std::move(lookup));
  const LaunchPlan plan = parseLaunchManifest(manifest->view(), gameFolder, &folders);
  // From here on the box speaks the installer's language, where the launcher has a table for it.
  auto planFailure = [&](LaunchFailure reason) {
    reason.boxLanguage = boxLanguageOf(plan);
    return failure(std::move(reason));
  };
  if (!plan.exe) return planFailure(noExecutableFailure());
  // A game that lies in a player's folder that cannot be had cannot be checked either.
  if (plan.exeFolderError) return planFailure(startFailure(plan.exe->view(), *plan.exeFolderError));

  Result<FileMetadata> metadata = fileMetadata(plan.exe->view());
  if (!metadata || !isRegularFile(*metadata)) return planFailure(executableMissingFailure(plan.exe->view()));
  if (const SystemError* error = folderErrorOf(plan)) return planFailure(startFailure(plan.exe->view(), *error));

  const ResolvedPath workingDirectory = workingDirectoryPath(plan, gameFolder);
  // A working directory below a player's folder is the game's own there: made when missing, as
  // nothing in the game folder or under an absolute path ever is.
  if (workingDirectory.folderLength) {
    Result<void> made = createFoldersBelow(workingDirectory.path.view(),
                                           foldersToCreate(workingDirectory.path.view(), *workingDirectory.folderLength, true));
    if (!made) return planFailure(startFailure(plan.exe->view(), made.error()));
  }

  // Declared first so that it outlives the request that points into it.
  OutputFiles outputFiles;
  StartRequest request = buildStartRequest(plan, workingDirectory.path);
  // Opened last, just before the start: a launch that ends before it (a failed check, or memory
  // running out while the request is built) leaves the previous output files as they were.
  outputFiles = openOutputFiles(plan, workingDirectory, folders);
  request.standardOutput = outputFiles.outputTarget();
  request.standardError = outputFiles.errorTarget();

  // Made before the start, so that a game created suspended is in the job before it runs.
  std::optional<GameJob> job;
  if (plan.waitForGame) job = makeGameJob();

  Result<StartedProcess> started = startProcess(request);
  if (!started) return planFailure(startFailure(plan.exe->view(), started.error()));

  StartedGame game;
  if (plan.waitForGame) {
    // Where the system allows no job inside the one the launcher is in, the launcher waits for
    // the game's own process.
    if (job && !AssignProcessToJobObject(job->job.get(), started->process.get())) job.reset();
    game.job = std::move(job);
    if (ResumeThread(started->thread.get()) == static_cast<DWORD>(-1)) {
      // A game that never ran: ended, so that nothing is left suspended, and reported as not started.
      SystemError error = lastOsError();
      TerminateProcess(started->process.get(), 1);
      return planFailure(startFailure(plan.exe->view(), error));
    }
  }
  started->thread.reset();
  // Without "wait" or "watch" the launcher keeps nothing of the game: it is never waited for.
  if (!staysWithGame(plan)) {
    started->process.reset();
    return game;
  }
  game.process = std::move(started->process);
  game.waitForGame = plan.waitForGame;
  game.watchSeconds = plan.watchSeconds;
  game.batchScript = started->batchScript;
  game.program = plan.exe->text();
  game.boxLanguage = boxLanguageOf(plan);
  return game;
}

void showFailure(const LaunchFailure& reason) {
  // The words are looked up only now, so that a launch that goes well never reads them.
  BoxTexts texts = playerBoxTexts(reason.boxLanguage);
  showBox(failureText(reason, texts), textOf(texts, BoxText::Caption));
}

void showFailure(std::string_view message) {
  showBox(message, textOf(playerBoxTexts(), BoxText::Caption));
}

void showBox(std::string_view message, std::string_view captionText) {
  showErrorBox(message, captionText);
  ExitProcess(1);
}

void showErrorBox(std::string_view message, std::string_view captionText) {
  {
    std::u16string text = boxText(message);
    std::u16string caption = boxText(captionText);
    // USER32 and the visual style are had here, only when a box is due: importing USER32 or
    // naming the style in the application manifest would make every launch pay for them, which
    // under Wine is most of the launcher's start-up time.
    UniqueActivationContext style = boxStyleContext();
    UniqueActivation styleActive = activate(style);
    auto messageBox = systemFunction<decltype(&MessageBoxW)>(L"user32.dll", "MessageBoxW");
    // Whether the box could be shown or not, the run ends the same way.
    if (messageBox != nullptr) {
      messageBox(nullptr, wideChars(text.c_str()), wideChars(caption.c_str()), MB_ICONERROR);
    }
  }
}

}  // namespace tollvane
