// env lines: names no program can read, variables the system relies on, and `%NAME%` references,
// which nothing expands (in env values, args or paths alike).
#include <algorithm>

#include "check/checking.h"
#include "check/text.h"

namespace tollvane::check {
namespace {

// Whole names are compared with ASCII case ignored: `Path` matches `PATH`, but `PATH_EXTRA` does
// not.
bool isSystemVariable(std::string_view name) {
  for (std::string_view known : {"PATH", "PATHEXT", "SystemRoot", "SystemDrive", "windir", "TEMP", "TMP", "ComSpec",
                                 "USERPROFILE", "APPDATA", "LOCALAPPDATA", "ProgramData", "ProgramFiles",
                                 "ProgramFiles(x86)", "CommonProgramFiles", "HOMEDRIVE", "HOMEPATH", "USERNAME",
                                 "PROCESSOR_ARCHITECTURE", "NUMBER_OF_PROCESSORS", "OS", "PUBLIC", "ALLUSERSPROFILE"}) {
    if (equalFoldingAscii(name, known)) return true;
  }
  return false;
}

// ASCII ranges only, so a byte of a multi-byte character ends the name.
bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '(' ||
         c == ')';
}

// The first `%NAME%` in the text, a name of letters, digits, `_` and parentheses
// (`%ProgramFiles(x86)%`) that starts with a letter or `_`; its offset, or npos.
std::pair<std::size_t, std::string_view> firstReference(std::string_view text) {
  // After a failed match the search goes on at the very next `%`, because the one that ended the
  // attempt may open a real reference: in `100%%PATH%` the `%` at offset 3 has an empty name, and
  // the one at offset 4 gives `%PATH%`.
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && isNameCharacter(text[end])) ++end;
    // Refuses an empty name and one that starts with a digit, so `%%` and `%1%` are not taken for
    // references.
    const bool startsWell = end > at + 1 && !(text[at + 1] >= '0' && text[at + 1] <= '9');
    if (startsWell && end < text.size() && text[end] == '%') return {at, text.substr(at, end - at + 1)};
  }
  return {std::string_view::npos, {}};
}

}  // namespace

void checkEnvironmentLine(Checking& checking, const ManifestLine& line) {
  const std::string_view name = line.envName;
  // Recorded before any check, so that every env line leaves an entry, even one whose name is
  // faulty.
  checking.envFolders.emplace_back(std::string(name), folderNamedInValue(line.envValue));
  const Place place{line.number, valueColumn(line)};
  // The tests below don't exclude each other, so one line can get several findings. In the control
  // character test the cast to unsigned char matters: where char is signed, the bytes of a letter
  // such as ä are negative and would pass for values below 0x20.
  if (name.empty()) {
    checking.add("TV041", place,
                 "the environment name is empty, so the game gets a string `=" + std::string(line.envValue) +
                     "` that no program reads as a variable",
                 "write env=NAME=value");
  } else if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    checking.add("TV041", place,
                 "the environment name holds a control character that a Windows environment name cannot hold in practice",
                 "use letters, digits and `_`");
  }
  if (isSystemVariable(name)) {
    checking.add("TV042", place, "the game's " + quoted(name) + " is replaced, which Windows or the game's runtime relies on",
                 "keep it only if the game needs exactly this value");
  }
  // Where the value after the second `=` starts: in `env=LANG=x` the name starts at column 5 and
  // has 4 characters, so the value is at 5 + 4 + 1 = 10.
  const std::size_t column = valueColumn(line) + characterCount(name) + 1;
  // When the folder check returns true it has dealt with the value, and the `%NAME%` check is
  // skipped.
  if (!checkPlayersFolderInValue(checking, line, "env=" + std::string(name), line.envValue, column)) {
    checkUnexpandedReference(checking, line, line.envValue, column);
  }
}

// `column` is where `value` starts on the line, counted in characters from 1. Only the first
// reference is reported, so a value with two gets one finding.
void checkUnexpandedReference(Checking& checking, const ManifestLine& line, std::string_view value,
                              std::size_t column) {
  auto [at, reference] = firstReference(value);
  if (at == std::string_view::npos) return;
  // The offset is in bytes and must be turned into characters: with the value `C:\%TEMP%` at
  // column 10, three characters precede the reference and the finding points at column 13.
  checking.add("TV043", {line.number, column + characterCount(value.substr(0, at))},
               quoted(reference) + " is not expanded: the launcher passes the value as written, so the game receives " +
                   quoted(reference) + " itself",
               "write the value out in full (have the installer write it for the player's machine)");
}

}  // namespace tollvane::check
