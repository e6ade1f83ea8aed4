// The command line of an ordinary program is quoted so that CommandLineToArgvW (and the C
// runtime's own parser) gives back exactly the argument list.
//
// The command line that runs a batch script goes through cmd.exe, which does not use the argv
// rules: it expands %variables% and acts on & | < > ^ outside quotes, so every argument that could
// mean something to it is quoted, quotes are doubled, and each % is followed by an expansion
// that gives nothing, so that no variable name can form around it.
#include "process/command_line.h"

#include "platform/wide.h"
#include "platform/win32_constants.h"

namespace tollvane {

const ErrorMessage kNulInProvidedData{SystemErrorKind::InvalidInput, "nul byte found in provided data"};
const ErrorMessage kInvalidBatchScriptPath{SystemErrorKind::InvalidInput,
                                           "Windows file names may not contain `\"` or end with `\\`"};
const ErrorMessage kInvalidBatchArguments{SystemErrorKind::InvalidInput, "batch file arguments are invalid"};

// Ordinary programs.

Result<void> appendArgument(std::u16string& commandLine, std::string_view argument) {
  if (argument.find('\0') != std::string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kNulInProvidedData));
  }
  // An empty argument must be quoted or the child would not see it at all.
  const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  std::u16string units;
  appendWideUnits(units, argument);

  if (quoted) commandLine += u'"';
  std::size_t backslashes = 0;
  for (char16_t unit : units) {
    if (unit == u'\\') {
      ++backslashes;
    } else {
      // Backslashes only escape when a quote follows: double the run and escape the quote.
      if (unit == u'"') commandLine.append(backslashes + 1, u'\\');
      backslashes = 0;
    }
    commandLine += unit;
  }
  if (quoted) {
    // The closing quote would otherwise be escaped by a trailing run.
    commandLine.append(backslashes, u'\\');
    commandLine += u'"';
  }
  return {};
}

Result<std::u16string> buildCommandLine(std::string_view program, std::span<const std::string> arguments) {
  // The program token is always quoted and never escaped: Windows file names cannot hold a quote,
  // and the child's parser takes argv[0] up to the next quote without treating backslashes.
  std::u16string commandLine;
  commandLine += u'"';
  appendWideUnits(commandLine, program);
  commandLine += u'"';
  for (const std::string& argument : arguments) {
    commandLine += u' ';
    if (Result<void> appended = appendArgument(commandLine, argument); !appended) {
      return std::unexpected(std::move(appended.error()));
    }
  }
  return commandLine;
}

// Batch scripts.

namespace {

bool isControl(char16_t unit) { return unit <= 0x1F || (unit >= 0x7F && unit <= 0x9F); }

bool isAsciiLetterOrDigit(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
}

// Characters that mean nothing to cmd.exe and can stand outside quotes.
bool isPlainBatchCharacter(char16_t unit) {
  return isAsciiLetterOrDigit(unit) || std::u16string_view(u"#$*+-./:?@\\_").find(unit) != std::u16string_view::npos;
}

bool needsBatchQuotes(std::u16string_view units) {
  if (units.empty() || units.back() == u'\\') return true;
  for (char16_t unit : units) {
    if ((unit < 0x80 && !isPlainBatchCharacter(unit)) || isControl(unit)) return true;
  }
  return false;
}

}  // namespace

Result<void> appendBatchArgument(std::u16string& commandLine, std::string_view argument) {
  // A line break ends the command for cmd.exe; what follows would run as a command of its own.
  if (argument.find_first_of("\r\n") != std::string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kInvalidBatchArguments));
  }
  if (argument.find('\0') != std::string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kNulInProvidedData));
  }
  std::u16string units;
  appendWideUnits(units, argument);
  const bool quoted = needsBatchQuotes(units);

  if (quoted) commandLine += u'"';
  std::size_t backslashes = 0;
  for (char16_t unit : units) {
    if (unit == u'\\') {
      ++backslashes;
    } else {
      if (unit == u'"') {
        commandLine.append(backslashes, u'\\');
        commandLine += u'"';
      } else if (unit == u'%') {
        // %cd:~,% expands to nothing, and the % before it keeps cmd.exe from pairing this % with
        // a later one into a variable reference.
        commandLine += u"%%cd:~,";
      }
      backslashes = 0;
    }
    commandLine += unit;
  }
  if (quoted) {
    commandLine.append(backslashes, u'\\');
    commandLine += u'"';
  }
  return {};
}

Result<std::u16string> buildBatchCommandLine(std::u16string_view scriptPath, std::span<const std::string> arguments) {
  std::u16string commandLine = u"cmd.exe /e:ON /v:OFF /d /c \"\"";
  // The script path is written unescaped inside quotes, so it must not be able to close them.
  if (scriptPath.find(u'"') != std::u16string_view::npos || (!scriptPath.empty() && scriptPath.back() == u'\\')) {
    return std::unexpected(SystemError::fromMessage(kInvalidBatchScriptPath));
  }
  commandLine += scriptPath;
  commandLine += u'"';
  for (const std::string& argument : arguments) {
    commandLine += u' ';
    if (Result<void> appended = appendBatchArgument(commandLine, argument); !appended) {
      return std::unexpected(std::move(appended.error()));
    }
  }
  // Closes the quote opened before the script path: cmd.exe /c then drops the outer pair and runs
  // the rest unchanged.
  commandLine += u'"';
  if (commandLine.size() > kBatchCommandLineLimit) {
    return std::unexpected(SystemError::fromOsCode(win32::kErrorFilenameExcedRange));
  }
  return commandLine;
}

}  // namespace tollvane
