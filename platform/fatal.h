// The two ways the launcher ends without a message box: a fatal internal error and exhausted
// memory.
#pragma once

#include <string_view>

namespace tollvane {

// Exit status of a fatal internal error.
inline constexpr unsigned kInternalErrorExitStatus = 101;
// Exit status when memory runs out: STATUS_NO_MEMORY.
inline constexpr unsigned kOutOfMemoryExitStatus = 0xC0000017;
// Exit status when the runtime aborts (a library throw site under -fno-exceptions): the status
// the C runtime's own abort() gives on Windows.
inline constexpr unsigned kAbortExitStatus = 3;

// Ends the process with exit status 101 and no message box. The text is for a debugger only.
[[noreturn]] void endWithInternalError(std::string_view text);

// Makes exhausted memory, and any abort of the runtime, end the process at once, silently: no
// message box, no runtime dialog, no output. Called once, first thing, by the entry point.
// The system's critical-error and crash dialogs are switched off for the calling thread only;
// the process error mode, which the game inherits, stays as the launcher found it.
void installOutOfMemoryEnding();

}  // namespace tollvane
