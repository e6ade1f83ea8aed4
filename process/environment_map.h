// The ordered environment map behind EnvironmentOverrides and the child's environment, with the
// name comparison passed in (CompareStringOrdinal on Windows, a plain compare in host tests).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "process/process.h"

namespace tollvane {

enum class NameOrder { Less, Equal, Greater };

using NameCompare = NameOrder (*)(std::u16string_view left, std::u16string_view right);

EnvironmentEntry makeEnvironmentEntry(std::string_view name, std::string_view value);

// Adds the entry in order; an equal name already present keeps its spelling and takes the value.
void insertEnvironmentEntry(std::vector<EnvironmentEntry>& entries, EnvironmentEntry entry, NameCompare compare);

const EnvironmentEntry* findEnvironmentEntry(const std::vector<EnvironmentEntry>& entries,
                                             std::u16string_view nameUnits, NameCompare compare);

void setEnvironmentOverride(EnvironmentOverrides& overrides, std::string_view name, std::string_view value,
                            NameCompare compare);

// Name and value of one string of an environment block. The name ends at the first '=' after the
// first unit, so a leading '=' belongs to it (=C:=C:\Games). Nothing when there is no such '='.
std::optional<std::pair<std::u16string_view, std::u16string_view>> splitEnvironmentString(
    std::u16string_view text);

// Reads every string of a block up to its empty string and inserts it, in block order.
void insertEnvironmentBlock(std::vector<EnvironmentEntry>& entries, const char16_t* block, NameCompare compare);

// NAME=VALUE strings, each NUL-terminated, in map order, then one more NUL.
Result<std::u16string> buildEnvironmentBlock(const std::vector<EnvironmentEntry>& entries);

// Windows only from here on.

// CompareStringOrdinal ignoring case. A failing compare cannot be reported as a start error (the
// map would be half sorted), so it ends the process as a fatal internal error.
NameOrder compareEnvironmentNames(std::u16string_view left, std::u16string_view right);

// The launcher's own environment as a map; a NULL from GetEnvironmentStringsW is fatal.
std::vector<EnvironmentEntry> inheritedEnvironment();

}  // namespace tollvane
