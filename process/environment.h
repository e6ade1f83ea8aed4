// The game's environment: the overrides of the manifest, kept in the environment-name order, and
// the block CreateProcessW receives when there are any.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace tollvane {

struct EnvironmentEntry {
  std::string name;
  std::string value;
  std::u16string nameUnits;  // the name's UTF-16 units, made once when the entry is created
};

// Variables the game's environment overrides, kept in the environment-name order (ordinal,
// ignoring case): names that differ only in case are one name, spelled as first inserted.
struct EnvironmentOverrides {
  std::vector<EnvironmentEntry> entries;
  bool pathOverridden = false;
};

// NAME=VALUE strings, each NUL-terminated, in map order, then one more NUL.
Result<std::u16string> buildEnvironmentBlock(const std::vector<EnvironmentEntry>& entries);

// The ordered map with the name comparison passed in (CompareStringOrdinal on Windows, a plain
// compare in the host tests).
namespace rules {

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

// The child's environment: the inherited map with every override inserted in the overrides' order.
std::vector<EnvironmentEntry> mergeEnvironment(std::vector<EnvironmentEntry> inherited,
                                               const EnvironmentOverrides& overrides, NameCompare compare);

// The child PATH that the program search uses: the PATH of the child's environment, only when
// the overrides name PATH.
std::optional<std::string> childSearchPath(const EnvironmentOverrides& overrides,
                                           const std::vector<EnvironmentEntry>& environment, NameCompare compare);

// Ordinal order ignoring case with only the ASCII letters folded: the order of
// CompareStringOrdinal for names in ASCII, for a build that has no CompareStringOrdinal.
NameOrder compareNamesFoldingAscii(std::u16string_view left, std::u16string_view right);

}  // namespace rules

#ifdef _WIN32

// Records one override; a name equal to one already recorded replaces its value.
void setEnvironmentOverride(EnvironmentOverrides& overrides, std::string_view name, std::string_view value);

// CompareStringOrdinal ignoring case. A failing compare cannot be reported as a start error (the
// map would be half sorted), so it ends the process as a fatal internal error.
rules::NameOrder compareEnvironmentNames(std::u16string_view left, std::u16string_view right);

// The launcher's own environment as a map; a NULL from GetEnvironmentStringsW is fatal.
std::vector<EnvironmentEntry> inheritedEnvironment();

#endif

}  // namespace tollvane
