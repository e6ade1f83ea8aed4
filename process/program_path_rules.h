// The text rules of program path resolution, apart from the file system probes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

// Ends in \ or / (only \ after a \\?\ prefix, where / is an ordinary character).
bool endsWithSeparator(std::string_view program);

bool containsSeparator(std::string_view program);

// The last four characters are ".exe" in any ASCII letter case.
bool hasExeSuffix(std::string_view program);

// The last four units are ".bat" or ".cmd" in any ASCII letter case.
bool hasBatchExtension(std::u16string_view path);

// The entries of a PATH value: split at ';' outside double quotes, quotes dropped, empty entries
// skipped.
std::vector<std::string> splitSearchPath(std::string_view value);

}  // namespace tollvane
