// Reads the open message box captioned CAPTION, as a player sees it, into a file:
// `read_box <caption> <out file>` writes the box's text as UTF-8 and exits 0; 1 when no such box
// is open within 5 s, 2 for bad arguments, 3 when the file cannot be written. The end-to-end suite takes a
// box's whole text from here where Wine's trace would show only its start.
#include <windows.h>

#include <string>

#include "platform/handle.h"
#include "platform/wide.h"

namespace {

struct Search {
  std::wstring caption;
  HWND box = nullptr;
};

BOOL CALLBACK considerWindow(HWND window, LPARAM context) {
  Search& search = *reinterpret_cast<Search*>(context);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (!IsWindowVisible(window) || std::wstring_view(className) != L"#32770") return TRUE;
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  if (title != search.caption) return TRUE;
  search.box = window;
  return FALSE;
}

}  // namespace

// The arguments are plain ASCII, so the narrow ones serve.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Search search;
  for (const char* c = argv[1]; *c != '\0'; ++c) search.caption += static_cast<wchar_t>(*c);
  // The box's window may be on the screen a moment before it counts as visible.
  for (int attempt = 0; attempt < 50 && search.box == nullptr; ++attempt) {
    if (attempt > 0) Sleep(100);
    EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
  }
  if (search.box == nullptr) return 1;
  // A message box shows its text in the static control with the id 0xFFFF.
  HWND text = GetDlgItem(search.box, 0xFFFF);
  std::wstring units(static_cast<std::size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
  units.resize(static_cast<std::size_t>(GetWindowTextW(text, units.data(), static_cast<int>(units.size()))));
  std::string utf8 = tollvane::fromWide(std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));

  HANDLE raw = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return 3;
  tollvane::FileHandle file(raw);
  DWORD written = 0;
  return WriteFile(file.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ? 0 : 3;
}
