// The files of a case: folders made, files written and copied, read back, listed and removed,
// at any depth (every path is handed to Windows in its extended form, so more than 260 characters
// work whatever the system's long-path setting).
#pragma once

#ifdef _WIN32

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tollvane::selftest {

// A full path as UTF-8 text, and as the wide text Windows takes.
std::wstring wideText(std::string_view text);
std::string utf8Text(std::wstring_view text);

// The extended form (\\?\C:\..., \\?\UNC\server\share\...) of a full path.
std::wstring extendedPath(std::string_view fullPath);

// Each returns false, or nothing, when Windows refuses; the reason is then in lastErrorText().
bool makeFolders(std::string_view fullPath);
bool writeWholeFile(std::string_view fullPath, std::string_view bytes);
bool copyWholeFile(std::string_view from, std::string_view to);
std::optional<std::string> readWholeFile(std::string_view fullPath);
bool pathExists(std::string_view fullPath);
void removeTree(std::string_view fullPath);

// Every file and folder under `folder` (relative path) with its size and last write time: two
// equal listings mean nothing was made, removed or written.
std::map<std::string, std::string> folderListing(std::string_view folder);

// The player's local folder as the system gives it to a program that asks, as the launcher asks
// for it: the shell's known folder (not made when it is missing), not an environment variable
// that the caller may have set otherwise. Empty when the system has none.
std::string playersLocalFolder();

// The system's text for the calling thread's last error, with its number.
std::string lastErrorText();

}  // namespace tollvane::selftest

#endif
