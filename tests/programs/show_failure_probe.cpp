// Shows the failure box with a message given as UTF-16 code units in hex, one argument each,
// so that tests can pass U+0000, lone surrogates and pairs exactly:
//   show_failure_probe.exe 48 00 49 d83d de00
#include <cstdlib>
#include <string>

#include "launcher/launcher.h"
#include "platform/wide.h"

int main(int argc, char** argv) {
  std::u16string units;
  for (int i = 1; i < argc; ++i) {
    units += static_cast<char16_t>(std::strtoul(argv[i], nullptr, 16));
  }
  tollvane::showFailure(tollvane::fromWide(units));
}
