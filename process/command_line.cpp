// The command line of an ordinary program, quoted so that CommandLineToArgvW (and the C
// runtime's own parser) gives back exactly the argument list.
#include "process/process.h"

namespace tollvane {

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

}  // namespace tollvane
