// The game's life after the start, for a manifest that asks the launcher to stay: "wait=game"
// (until the game and everything it started have ended, then the game's exit status) and
// "watch=SECONDS" (a box when the game stops with a failure status within that time). Without
// either the launcher exits at once, as it always has.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "launcher/box_texts.h"
#include "launcher/manifest.h"
#include "platform/handle.h"

namespace tollvane {

// Whether the launcher stays after the start at all.
inline bool staysWithGame(const LaunchPlan& plan) { return plan.waitForGame || plan.watchSeconds.has_value(); }

// A status worth naming, with the sentence the player gets for it.
struct NamedStatus {
  std::uint32_t status;
  BoxText reason;
  bool batchOnly;  // only from a batch script (cmd.exe's own status): from a game it means anything
};

// One row per status, in the order the documentation lists them.
std::span<const NamedStatus> namedStatusTable();

// The sentence of the table for a status, or nothing: the system's own text then serves.
std::optional<BoxText> namedStatusReason(std::uint32_t status, bool batchScript);

// The status as message 7 shows it: "0xC0000135"; a small one, which batch scripts and most
// programs give, also in decimal, as they are usually written: "0x00002331 (9009)".
std::string statusDisplay(std::uint32_t status);

// A status text without its first line when that is a title in braces ("{Entry Point Not
// Found}", "{EXCEPTION}"): Windows shows it as the caption of its own box, and in the text of ours
// it would read as a placeholder.
std::string_view withoutTitleLine(std::string_view text);

// Message 7's text in the given words: the frame with the status's sentence from the table; or
// the system's own text for the status (`systemText`, exitStatusText on Windows) with its inserts
// put into words, "%1" the game's file name `program`; or the words for a status without text.
using StatusTextLookup = std::optional<std::string> (*)(std::uint32_t status);
std::string stoppedText(const BoxTexts& texts, std::uint32_t status, bool batchScript, std::string_view program,
                        StatusTextLookup systemText);

// How long a wait on the job's port hears nothing before it asks the job whether any process is
// left: the system may drop a job's messages, the job's end among them.
inline constexpr unsigned long kJobCheckMilliseconds = 5000;

#ifdef _WIN32

// The job that holds the game and everything it starts, and the port that tells when the last of
// them has ended. The job has no limits at all: no kill-on-close (closing it, or the launcher
// ending, ends nothing) and no breakaway (everything the game starts stays in it).
struct GameJob {
  UniqueHandle job;
  UniqueHandle port;
};

// A job of the launcher's own; nothing when the system gives none (the launcher then waits for the
// game's own process). The desktop's process, where the system has one that a program's first
// window starts (Wine's), is started first, so that it is never the game's and never in the job.
std::optional<GameJob> makeGameJob();

// Blocks until the last process in the job has ended: the port's message that the job is empty,
// or, when the port has been silent for kJobCheckMilliseconds, the job's own count of its
// processes. False when the port fails, so that the caller waits for the game's own process
// instead.
bool waitForEmptyJob(const GameJob& job);

// What the launcher holds of a started game; empty for a manifest that does not ask it to stay.
struct StartedGame {
  UniqueHandle process;          // kept only when the launcher stays
  std::optional<GameJob> job;    // when the game is in the launcher's job
  bool waitForGame = false;
  std::optional<unsigned> watchSeconds;
  bool batchScript = false;      // the process is cmd.exe running the game's script
  std::string program;           // the exe path, for the "%1" of a system text
  std::optional<std::uint16_t> boxLanguage;
};

// Stays with the game as the manifest asks and gives the launcher's exit status: 0 at once for a
// game it does not stay with; after a watch that saw the game end with a failure, message 7 and
// the game's status; with "wait=game", once the game and everything it started have ended, the
// game's status. One blocking wait at a time (on the job's port, waking every few seconds to ask the job
// itself), nothing shown but message 7.
std::uint32_t stayWithGame(StartedGame& game);

#endif

}  // namespace tollvane
