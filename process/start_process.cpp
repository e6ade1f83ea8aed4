/*
 * Converts a working directory to UTF-16 and decides where in that text lpCurrentDirectory starts,
 * so dropping an extended prefix moves an offset instead of copying.
 */
#include "process/start_process.h"

#include "platform/wide.h"
#include "process/command_line.h"

namespace tollvane::rules {

Result<WorkingDirectoryArgument> workingDirectoryArgument(std::string_view directory, FullPathTest isOwnFullPath) {
  if (directory.find('\0') != std::string_view::npos) {
    return std::unexpected(SystemError::fromMessage(kNulInProvidedData));
  }
  WorkingDirectoryArgument argument;
  appendWideUnits(argument.units, directory);
  std::u16string& units = argument.units;
  const std::size_t n = units.size();

  if (n >= 8 && std::u16string_view(units).starts_with(u"\\\\?\\UNC\\")) {
    // \\?\UNC\server\share reads \\server\share from its seventh unit once the C is a backslash.
    units[6] = u'\\';
    // The count includes the terminator: \\?\UNC\s\h has n = 11, so 6 units are tested, \\s\h and
    // its NUL.
    if (isOwnFullPath(units.c_str() + 6, n - 6 + 1)) {
      argument.start = 6;
    } else {
      // The prefix stays, and with it the C it needs.
      units[6] = u'C';
    }
  } else if (n >= 4 && std::u16string_view(units).starts_with(u"\\\\?\\")) {
    if (isOwnFullPath(units.c_str() + 4, n - 4 + 1)) argument.start = 4;
  }
  return argument;
}

}  // namespace tollvane::rules
