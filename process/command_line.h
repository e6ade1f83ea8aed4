// The command line a program receives: the ordinary quoting that CommandLineToArgvW undoes, and
// the quoting for a batch script's arguments as cmd.exe reads them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "process/environment.h"

namespace tollvane {

extern const ErrorMessage kNulInProvidedData;       // "nul byte found in provided data"
extern const ErrorMessage kInvalidBatchScriptPath;  // "Windows file names may not contain `"` or end with `\`"
extern const ErrorMessage kInvalidBatchArguments;   // "batch file arguments are invalid"

// The longest command line CreateProcessW takes, in UTF-16 units with the terminating NUL. A
// longer one Windows refuses and Wine 8 cuts short, so the game would get a cut argument list.
inline constexpr std::size_t kCommandLineLimit = 32767;

// The quoted program path, then each argument after one space, then the forwarded text (the
// launcher's own arguments) after one more space, unchanged; nothing for an empty text. No
// terminator. A line longer than kCommandLineLimit allows fails with ERROR_FILENAME_EXCED_RANGE.
Result<std::u16string> buildCommandLine(std::string_view program, std::span<const std::string> arguments,
                                        std::u16string_view forwarded = {});

// What follows the program name of a command line, and the blanks after it: the program name is
// read as the system reads it, up to the closing quote when it starts with one, otherwise up to
// the first space or tab.
std::u16string_view argumentsAfterProgramName(std::u16string_view commandLine);

// The launcher's own arguments on its command line: argumentsAfterProgramName, except for a line
// that begins, unquoted, with the launcher's own full path `ownPath` followed by a blank or the end
// (a caller that left the quotes out of `C:\Program Files\...\game.exe -x`): the arguments then
// start after that path and the blanks after it. The path is compared as Windows compares paths:
// `/` and `\` alike, letters by `compare` (the system's case-insensitive order).
std::u16string_view launcherArgumentsOf(std::u16string_view commandLine, std::u16string_view ownPath,
                                        rules::NameCompare compare);

// The arguments of a text that holds no program name, split as the C runtime splits them: at
// spaces and tabs outside quotes; 2n backslashes and a quote give n backslashes and open or close
// the quotes, 2n+1 give n and a quote; "" within quotes gives one quote.
std::vector<std::u16string> splitArguments(std::u16string_view text);

// The longest command line cmd.exe runs, in UTF-16 units. A longer one it refuses without running
// the script, after the launcher would already have reported a successful start.
inline constexpr std::size_t kBatchCommandLineLimit = 8191;

// cmd.exe /e:ON /v:OFF /d /c ""script" args...": no terminator. A line longer than
// kBatchCommandLineLimit fails with the OS error ERROR_FILENAME_EXCED_RANGE (206), so that the
// player learns that the game did not start. The forwarded text is split into arguments
// (splitArguments), each quoted for cmd.exe after the manifest's.
Result<std::u16string> buildBatchCommandLine(std::u16string_view scriptPath, std::span<const std::string> arguments,
                                             std::u16string_view forwarded = {});

// One argument by the ordinary rules, or by the batch rules; on an error the line is to be
// discarded.
Result<void> appendArgument(std::u16string& commandLine, std::string_view argument);
Result<void> appendBatchArgument(std::u16string& commandLine, std::string_view argument);

}  // namespace tollvane
