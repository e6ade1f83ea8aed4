// Staying with a started game: the job that holds it and all it starts, the waits, and message 7.
#include <windows.h>

#include "launcher/game_life.h"
#include "launcher/launcher.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/system_function.h"

namespace tollvane {
namespace {

// The game's status once it has ended; nothing while it still runs after `milliseconds`.
std::optional<std::uint32_t> endedStatus(const UniqueHandle& process, DWORD milliseconds) {
  if (WaitForSingleObject(process.get(), milliseconds) != WAIT_OBJECT_0) return std::nullopt;
  DWORD status = 0;
  // A handle with every access cannot fail here; should it, the game is taken to have ended well.
  if (!GetExitCodeProcess(process.get(), &status)) return 0;
  return status;
}

// Whether no process of the job runs any more; false when that cannot be told.
bool jobIsEmpty(const UniqueHandle& job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                 nullptr)) {
    return false;
  }
  return accounting.ActiveProcesses == 0;
}

// Under Wine the desktop has a process of its own, explorer.exe /desktop, which the first program
// to use the desktop starts. Were that the game, it would start in the game's job and, for as long
// as any other program is on the desktop, keep the job from ever being empty: the launcher would
// wait on after the game. Asked for the desktop's window first, Wine starts it from the launcher,
// outside the job. On Windows the desktop is there all along and the call only reads its handle.
void haveDesktopOutsideJob() {
  auto getDesktopWindow = systemFunction<decltype(&GetDesktopWindow)>(L"user32.dll", "GetDesktopWindow");
  if (getDesktopWindow != nullptr) getDesktopWindow();
}

}  // namespace

bool waitForEmptyJob(const GameJob& job) {
  for (;;) {
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED overlapped = nullptr;
    if (GetQueuedCompletionStatus(job.port.get(), &message, &key, &overlapped, kJobCheckMilliseconds)) {
      if (key == reinterpret_cast<ULONG_PTR>(job.job.get()) && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
        return true;
      }
      continue;
    }
    // The system does not promise to deliver every message of a job: a wait that hears nothing for
    // a while asks the job itself, so that a lost message cannot keep the launcher for ever.
    if (overlapped != nullptr || GetLastError() != WAIT_TIMEOUT) return false;
    if (jobIsEmpty(job.job)) return true;
  }
}

namespace {

void showStopped(const StartedGame& game, std::uint32_t status) {
  BoxTexts texts = playerBoxTexts(game.boxLanguage);
  std::string program(fileName(game.program).value_or(std::string_view()));
  showErrorBox(stoppedText(texts, status, game.batchScript, program, exitStatusText), textOf(texts, BoxText::Caption));
}

}  // namespace

std::optional<GameJob> makeGameJob() {
  haveDesktopOutsideJob();
  GameJob made{UniqueHandle(CreateJobObjectW(nullptr, nullptr)), UniqueHandle()};
  if (!made.job) return std::nullopt;
  made.port = UniqueHandle(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!made.port) return std::nullopt;
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
  association.CompletionKey = made.job.get();
  association.CompletionPort = made.port.get();
  if (!SetInformationJobObject(made.job.get(), JobObjectAssociateCompletionPortInformation, &association,
                               sizeof association)) {
    return std::nullopt;
  }
  return made;
}

std::uint32_t stayWithGame(StartedGame& game) {
  if (!game.process) return 0;
  if (game.watchSeconds) {
    std::optional<std::uint32_t> status = endedStatus(game.process, *game.watchSeconds * 1000);
    if (status && *status != 0) showStopped(game, *status);
    if (!game.waitForGame) return status.value_or(0);
  }
  // When the port fails, the wait for the game's own process below is all there is; once the job
  // has emptied, the game has ended and that wait returns at once.
  if (game.job) waitForEmptyJob(*game.job);
  return endedStatus(game.process, INFINITE).value_or(0);
}

}  // namespace tollvane
