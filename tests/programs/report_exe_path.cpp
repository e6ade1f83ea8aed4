// Writes what currentExePath gives into the file named by its argument, as UTF-8, and exits 0;
// on an error writes the error text and exits 1.
#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/wide.h"

// The report file's path is plain ASCII, so the narrow arguments serve.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  auto path = tollvane::currentExePath();
  std::string text = path ? path->text() : tollvane::errorText(path.error());
  HANDLE raw = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return 3;
  tollvane::FileHandle file(raw);
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return path ? 0 : 1;
}
