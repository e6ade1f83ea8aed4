// The command line of an ordinary program is quoted so that CommandLineToArgvW (and the C
// runtime's own parser) gives back exactly the argument list.
//
// The command line that runs a batch script goes through cmd.exe, which does not use the argv
// rules: it expands %variables% and acts on & | < > ^ outside quotes, so every argument that could
// mean something to it is quoted, quotes are doubled, and each % is followed by an expansion
// that gives nothing, so that no variable name can form around it.
#include "process/command_line.h"

#include <algorithm>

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

namespace {

Result<std::u16string> withinLimit(std::u16string commandLine, std::size_t limitWithTerminator) {
  if (commandLine.size() + 1 > limitWithTerminator) {
    return std::unexpected(SystemError::fromOsCode(win32::kErrorFilenameExcedRange));
  }
  return commandLine;
}

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

}  // namespace

Result<std::u16string> buildCommandLine(std::string_view program, std::span<const std::string> arguments,
                                        std::u16string_view forwarded) {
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
  // The launcher's own arguments as the store or shortcut wrote them: the game's parser, whatever
  // its rules, sees the same text it would have seen had it been started directly.
  if (!forwarded.empty()) {
    commandLine += u' ';
    commandLine += forwarded;
  }
  return withinLimit(std::move(commandLine), kCommandLineLimit);
}

std::u16string_view argumentsAfterProgramName(std::u16string_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == u'"') {
    std::size_t closing = commandLine.find(u'"', 1);
    end = closing == std::u16string_view::npos ? commandLine.size() : closing + 1;
  } else {
    while (end < commandLine.size() && !isBlank(commandLine[end])) ++end;
  }
  while (end < commandLine.size() && isBlank(commandLine[end])) ++end;
  return commandLine.substr(end);
}

std::u16string_view launcherArgumentsOf(std::u16string_view commandLine, std::u16string_view ownPath,
                                        rules::NameCompare compare) {
  if (ownPath.empty() || commandLine.size() < ownPath.size() || commandLine.front() == u'"') {
    return argumentsAfterProgramName(commandLine);
  }
  const bool endsThere = commandLine.size() == ownPath.size() || isBlank(commandLine[ownPath.size()]);
  if (!endsThere || ownPath.find_first_of(u" \t") == std::u16string_view::npos) {
    // A path without blanks ends at the first blank anyway.
    return argumentsAfterProgramName(commandLine);
  }
  std::u16string written(commandLine.substr(0, ownPath.size()));
  std::u16string own(ownPath);
  std::replace(written.begin(), written.end(), u'/', u'\\');
  std::replace(own.begin(), own.end(), u'/', u'\\');
  if (compare(written, own) != rules::NameOrder::Equal) return argumentsAfterProgramName(commandLine);
  std::size_t end = ownPath.size();
  while (end < commandLine.size() && isBlank(commandLine[end])) ++end;
  return commandLine.substr(end);
}

std::vector<std::u16string> splitArguments(std::u16string_view text) {
  std::vector<std::u16string> arguments;
  std::size_t i = 0;
  const std::size_t n = text.size();
  for (;;) {
    while (i < n && isBlank(text[i])) ++i;
    if (i == n) return arguments;
    std::u16string argument;
    bool inQuotes = false;
    while (i < n && (inQuotes || !isBlank(text[i]))) {
      std::size_t backslashes = 0;
      while (i < n && text[i] == u'\\') {
        ++backslashes;
        ++i;
      }
      if (i < n && text[i] == u'"') {
        argument.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          argument += u'"';
        } else if (inQuotes && i + 1 < n && text[i + 1] == u'"') {
          argument += u'"';
          ++i;
        } else {
          inQuotes = !inQuotes;
        }
        ++i;
      } else {
        argument.append(backslashes, u'\\');
        if (i < n && (inQuotes || !isBlank(text[i]))) argument += text[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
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

namespace {

Result<void> appendBatchUnits(std::u16string& commandLine, std::u16string_view units) {
  // A line break ends the command for cmd.exe; what follows would run as a command of its own.
  if (units.find_first_of(u"\r\n") != std::u16string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kInvalidBatchArguments));
  }
  if (units.find(u'\0') != std::u16string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kNulInProvidedData));
  }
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

}  // namespace

Result<void> appendBatchArgument(std::u16string& commandLine, std::string_view argument) {
  std::u16string units;
  appendWideUnits(units, argument);
  return appendBatchUnits(commandLine, units);
}

Result<std::u16string> buildBatchCommandLine(std::u16string_view scriptPath, std::span<const std::string> arguments,
                                             std::u16string_view forwarded) {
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
  // cmd.exe would act on a store's & or %...% in the text as written, so the launcher's own
  // arguments are taken apart as the game's runtime would and each is quoted like the manifest's.
  for (const std::u16string& argument : splitArguments(forwarded)) {
    commandLine += u' ';
    if (Result<void> appended = appendBatchUnits(commandLine, argument); !appended) {
      return std::unexpected(std::move(appended.error()));
    }
  }
  // Closes the quote opened before the script path: cmd.exe /c then drops the outer pair and runs
  // the rest unchanged.
  commandLine += u'"';
  // The limit counts the line without its terminator.
  return withinLimit(std::move(commandLine), kBatchCommandLineLimit + 1);
}

}  // namespace tollvane
