#include "platform/fatal.h"

#include <windows.h>

#include <csignal>
#include <exception>
#include <new>
#include <string>

namespace tollvane {

namespace {

[[noreturn]] void endAtOnce(unsigned status) {
  // TerminateProcess rather than ExitProcess: nothing of the runtime may run on the way out, as
  // it could need memory or show a dialog of its own.
  TerminateProcess(GetCurrentProcess(), status);
  ExitProcess(status);
}

void onNewFailure() { endAtOnce(kOutOfMemoryExitStatus); }

void onAbortSignal(int) { endAtOnce(kAbortExitStatus); }

void onTerminate() { endAtOnce(kAbortExitStatus); }

}  // namespace

void endWithInternalError(std::string_view text) {
  // No box and no console: a debugger, if one is attached, is the only reader.
  std::string line(text);
  line += '\n';
  OutputDebugStringA(line.c_str());
  ExitProcess(kInternalErrorExitStatus);
}

void installOutOfMemoryEnding() {
  std::set_new_handler(onNewFailure);
  // With exceptions off, the library's throw sites end in std::terminate and abort(); either
  // would otherwise print or show the runtime's "abnormal program termination".
  std::set_terminate(onTerminate);
  std::signal(SIGABRT, onAbortSignal);
  // The thread's mode, not the process's: a process error mode is inherited by every child
  // started without CREATE_DEFAULT_ERROR_MODE, so the game (and cmd.exe for a batch script) would
  // run with the system's "missing DLL" and crash dialogs switched off and could end unseen.
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX, nullptr);
}

}  // namespace tollvane

// libstdc++'s initial terminate handler, replaced: the library's own prints the exception's
// demangled type and so links a name demangler and a printf engine (about 70 KiB) into
// tollvane.exe for a message the launcher never shows. The linker takes this definition instead
// of the library's, so even a terminate before installOutOfMemoryEnding ends silently.
void __gnu_cxx::__verbose_terminate_handler() { tollvane::endAtOnce(tollvane::kAbortExitStatus); }
