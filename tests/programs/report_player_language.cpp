// Writes on its standard output, as UTF-8, what the launcher would learn of the player's language:
// the user-interface language id in hex, then the display text of each error code given.
//   report_player_language.exe 2 267
//   0x0407
//   Datei nicht gefunden. (os error 2)
//   ...
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/errors.h"

int main(int argc, char** argv) {
  std::string text;
  char language[16];
  std::snprintf(language, sizeof language, "0x%04X\n", static_cast<unsigned>(GetUserDefaultUILanguage()));
  text += language;
  for (int i = 1; i < argc; ++i) {
    auto code = static_cast<std::int32_t>(std::strtol(argv[i], nullptr, 10));
    text += tollvane::errorText(tollvane::SystemError::fromOsCode(code)) + "\n";
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return 0;
}
