/*
 * Finds another process's dialogs and reads them through window messages. Two enumeration
 * callbacks do the collecting, each filling a structure on its caller's stack whose address
 * travels as the LPARAM. Messages that fetch text or an icon have a time limit, so a hung box
 * yields empty fields instead of blocking the caller.
 */
#include <windows.h>

#include "selftest/boxes.h"
#include "selftest/case_folder.h"

namespace tollvane::selftest {
namespace {

struct Search {
  DWORD processId;
  std::vector<void*> found;
};

BOOL CALLBACK collectDialog(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[16] = {};
  // #32770 is the window class of system dialogs, message boxes included.
  if (owner == search.processId && IsWindowVisible(window) && GetClassNameW(window, className, 16) &&
      std::wstring_view(className) == L"#32770") {
    search.found.push_back(window);
  }
  // TRUE keeps the enumeration going, so that several boxes of one process are all collected.
  return TRUE;
}

// A window's text, also a control's of another process: GetWindowTextW gives only captions
// there, WM_GETTEXT is carried across.
std::string windowText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  // One unit more than the length, because WM_GETTEXT also writes a terminator.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           5000, &copied)) {
    return {};
  }
  // The copied count leaves out the terminator: for "OK" the buffer has 3 units, 2 are copied, and
  // the resize drops the NUL.
  text.resize(copied < text.size() ? copied : 0);
  return utf8Text(text);
}

BOOL CALLBACK readControl(HWND control, LPARAM context) {
  SeenBox& box = *reinterpret_cast<SeenBox*>(context);
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  std::wstring_view kind(className);
  if (kind == L"Button") {
    box.buttons.push_back(windowText(control));
  } else if (kind == L"Static" && (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    DWORD_PTR icon = 0;
    // Once one static control has given an icon, later ones are not asked.
    box.icon = box.icon || (SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon) && icon != 0);
  }
  return TRUE;
}

}  // namespace

std::vector<void*> dialogsOf(unsigned long processId) {
  Search search{processId, {}};
  EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

SeenBox readBox(void* dialog) {
  HWND box = static_cast<HWND>(dialog);
  SeenBox seen;
  seen.caption = windowText(box);
  // A message box's text is the static control 0xFFFF, under Windows and Wine alike.
  if (HWND text = GetDlgItem(box, 0xFFFF)) seen.text = windowText(text);
  seen.okButton = GetDlgItem(box, IDOK) != nullptr;
  EnumChildWindows(box, readControl, reinterpret_cast<LPARAM>(&seen));
  return seen;
}

bool pressOk(void* dialog) {
  HWND box = static_cast<HWND>(dialog);
  // Posted, not sent: true means the press was queued, and the box may still be open when this
  // returns.
  return PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

}  // namespace tollvane::selftest
