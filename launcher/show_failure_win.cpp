#include <windows.h>

#include "launcher/launcher.h"
#include "platform/wide.h"

namespace tollvane {

namespace {

// The box shows the text up to its first U+0000, so unlike toWide this refuses nothing.
std::u16string boxText(std::string_view text) {
  std::u16string units;
  units.reserve(text.size() + 1);
  appendWideUnits(units, text);
  return units;  // c_str() supplies the terminator
}

}  // namespace

void showFailure(std::string_view message) {
  {
    std::u16string text = boxText(message);
    std::u16string caption = boxText("Tollvane");
    // Whether the box could be shown or not, the run ends the same way.
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()),
                reinterpret_cast<const wchar_t*>(caption.c_str()), MB_ICONERROR);
  }
  ExitProcess(1);
}

}  // namespace tollvane
