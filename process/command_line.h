// The command line a program receives: the ordinary quoting that CommandLineToArgvW undoes, and
// the quoting for a batch script's arguments as cmd.exe reads them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace tollvane {

extern const ErrorMessage kNulInProvidedData;       // "nul byte found in provided data"
extern const ErrorMessage kInvalidBatchScriptPath;  // "Windows file names may not contain `"` or end with `\`"
extern const ErrorMessage kInvalidBatchArguments;   // "batch file arguments are invalid"

// The quoted program path, then each argument after one space. No terminator.
Result<std::u16string> buildCommandLine(std::string_view program, std::span<const std::string> arguments);

// The longest command line cmd.exe runs, in UTF-16 units. A longer one it refuses without running
// the script, after the launcher would already have reported a successful start.
inline constexpr std::size_t kBatchCommandLineLimit = 8191;

// cmd.exe /e:ON /v:OFF /d /c ""script" args...": no terminator. A line longer than
// kBatchCommandLineLimit fails with the OS error ERROR_FILENAME_EXCED_RANGE (206), so that the
// player learns that the game did not start.
Result<std::u16string> buildBatchCommandLine(std::u16string_view scriptPath,
                                             std::span<const std::string> arguments);

// One argument by the ordinary rules, or by the batch rules; on an error the line is to be
// discarded.
Result<void> appendArgument(std::u16string& commandLine, std::string_view argument);
Result<void> appendBatchArgument(std::u16string& commandLine, std::string_view argument);

}  // namespace tollvane
