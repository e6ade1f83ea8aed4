// What tollvane-start is asked to do, read from its own command line: start the rest of that line
// exactly as it stands, or the command line held in a file.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace tollvane::start {

// The longest command line CreateProcessW takes: 32,767 UTF-16 units with its terminator.
inline constexpr std::size_t kLongestCommandLine = 32766;

// Start this command line, program token included, unit for unit.
struct StartLine {
  std::u16string commandLine;
};
// Start the command line that this file holds.
struct StartLineFromFile {
  std::u16string file;
};
// Show how to use the starter; `asked` when --help asked for it, rather than nothing to start.
struct ShowUsage {
  bool asked = false;
};
using StarterRequest = std::variant<StartLine, StartLineFromFile, ShowUsage>;

// The program token of a command line, as CreateProcessW and the C runtime read it: up to the
// closing quote when the line starts with one, else up to the first blank or tab; without quotes.
std::u16string_view programToken(std::u16string_view line);

// The rest of a command line after its program token and the blanks and tabs that follow it.
std::u16string_view afterProgramToken(std::u16string_view line);

// The starter's own command line, read: everything after its own program token is the line to
// start, unless it is `--line-file FILE` or `--help`.
StarterRequest readStarterLine(std::u16string_view ownLine);

// The command line a line file holds: UTF-8, a byte-order mark allowed, one line end (LF or
// CR LF) at its end dropped; any other line end, a U+0000, an empty line and one longer than
// Windows takes are refused. The error is a sentence for the starter's message.
std::expected<std::u16string, std::string> lineFromFile(std::string_view bytes);

}  // namespace tollvane::start
