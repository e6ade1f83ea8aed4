// Starting a program as a store client or a shortcut does, with an exact command line and an
// environment of the self-test's making, then waiting for it with a bound while reading and
// closing every box it shows; and waiting for what it started.
#pragma once

#ifdef _WIN32

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "selftest/verdict.h"

namespace tollvane::selftest {

struct ProgramRun {
  std::optional<std::string> startError;  // CreateProcessW refused: the system's text
  std::optional<int> exitStatus;          // nothing: still running when the wait ended (it was then ended)
  std::vector<SeenBox> boxes;             // every box it showed, read, then closed with OK
  // The job it ran in, the self-test's own, which holds whatever it started too; empty where the
  // system could not put it in one (a system without nested jobs, inside a job of its own).
  UniqueHandle job;
  // Without a job: the processes it started that still ran when it exited (the game, or cmd.exe
  // for a batch script), to be waited for.
  std::vector<UniqueHandle> children;
};

// `environment`: NAME=VALUE strings, the program's whole environment.
ProgramRun runClosingBoxes(const std::wstring& program, const std::wstring& commandLine,
                           const std::vector<std::string>& environment, const std::wstring& directory,
                           std::chrono::milliseconds timeout);

// Starts a program as runClosingBoxes does and waits for its exit alone, for at most `timeout`
// (then it is ended): how long it took from the start to its exit. No box is looked for.
struct TimedRun {
  ProgramRun run;
  double seconds = 0;
};
TimedRun runTimed(const std::wstring& program, const std::wstring& commandLine,
                  const std::vector<std::string>& environment, const std::wstring& directory,
                  std::chrono::milliseconds timeout);

// Waits until every process the program started has ended; false when one still runs after
// `timeout`.
bool waitForStarted(const ProgramRun& run, std::chrono::milliseconds timeout);

// Ends every process the program started that still runs, and waits for them to be gone, so that
// their files can be removed.
void endStarted(const ProgramRun& run);

// The self-test's own environment as NAME=VALUE strings, in block order.
std::vector<std::string> ownEnvironment();

// Sets NAME=VALUE in the list: replaces the value of a name equal in any letter case, or appends.
void setVariable(std::vector<std::string>& environment, std::string_view entry);

}  // namespace tollvane::selftest

#endif
