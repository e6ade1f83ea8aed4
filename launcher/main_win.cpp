// Entry point of tollvane.exe, a program of the graphical subsystem without a window of its own.
#include <windows.h>

#include "launcher/launcher.h"
#include "platform/fatal.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything can load a DLL: what the box loads later (Common Controls, the theme, input
  // methods) comes from the system folder, never from the game folder, where anyone who can write
  // there could plant one beside this signed program. The game does not inherit the setting.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  tollvane::installOutOfMemoryEnding();
  // The launcher's own command line is read only when the manifest passes it on to the game.
  std::expected<tollvane::StartedGame, tollvane::LaunchFailure> launched = tollvane::runLauncher();
  if (!launched) tollvane::showFailure(launched.error());
  // 0 at once, unless the manifest asks the launcher to stay with the game. Straight out, as
  // showFailure does: the C runtime's exit has no stream to flush and no destructor to run here,
  // and under Wine it takes as long as the launcher's own work.
  ExitProcess(tollvane::stayWithGame(*launched));
}
