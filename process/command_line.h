// The command line a program receives: the ordinary quoting that CommandLineToArgvW undoes, and
// the quoting for a batch script's arguments as cmd.exe reads them.
#pragma once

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

// cmd.exe /e:ON /v:OFF /d /c ""script" args...": no terminator.
Result<std::u16string> buildBatchCommandLine(std::u16string_view scriptPath,
                                             std::span<const std::string> arguments);

// One argument by the ordinary rules, or by the batch rules; on an error the line is to be
// discarded.
Result<void> appendArgument(std::u16string& commandLine, std::string_view argument);
Result<void> appendBatchArgument(std::u16string& commandLine, std::string_view argument);

}  // namespace tollvane
