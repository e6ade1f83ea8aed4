/*
 * Keeps environment variables in a vector sorted by a caller-supplied name comparison and turns
 * such a vector into the block a new process receives. Insertion and lookup share one binary
 * search, so a vector must be handled with the same comparison throughout its life. Overrides
 * gathered in one vector are merged over another, which can be filled from an existing block. The
 * merged result also yields the search path when PATH was overridden.
 */
#include "process/environment.h"

#include <algorithm>

#include "platform/wide.h"
#include "process/command_line.h"

namespace tollvane {
namespace rules {
namespace {

// The first entry not less than the name, by the given order.
std::vector<EnvironmentEntry>::const_iterator lowerBound(const std::vector<EnvironmentEntry>& entries,
                                                         std::u16string_view nameUnits, NameCompare compare) {
  return std::lower_bound(entries.begin(), entries.end(), nameUnits,
                          [compare](const EnvironmentEntry& entry, std::u16string_view name) {
                            return compare(entry.nameUnits, name) == NameOrder::Less;
                          });
}

}  // namespace

EnvironmentEntry makeEnvironmentEntry(std::string_view name, std::string_view value) {
  EnvironmentEntry entry{std::string(name), std::string(value), {}};
  // Comparisons read these units, not the name, so both must change together.
  appendWideUnits(entry.nameUnits, name);
  return entry;
}

void insertEnvironmentEntry(std::vector<EnvironmentEntry>& entries, EnvironmentEntry entry, NameCompare compare) {
  auto at = lowerBound(entries, entry.nameUnits, compare);
  if (at != entries.end() && compare(at->nameUnits, entry.nameUnits) == NameOrder::Equal) {
    // The search gives a const_iterator, so the value is reached by index.
    entries[static_cast<std::size_t>(at - entries.begin())].value = std::move(entry.value);
    return;
  }
  entries.insert(at, std::move(entry));
}

const EnvironmentEntry* findEnvironmentEntry(const std::vector<EnvironmentEntry>& entries,
                                             std::u16string_view nameUnits, NameCompare compare) {
  auto at = lowerBound(entries, nameUnits, compare);
  // The lower bound may be a greater name, hence the equality check. The pointer refers into the
  // vector and is good only until the vector changes.
  if (at != entries.end() && compare(at->nameUnits, nameUnits) == NameOrder::Equal) return &*at;
  return nullptr;
}

void setEnvironmentOverride(EnvironmentOverrides& overrides, std::string_view name, std::string_view value,
                            NameCompare compare) {
  EnvironmentEntry entry = makeEnvironmentEntry(name, value);
  // The supplied comparison decides, so `Path` counts as well when it ignores case.
  if (!overrides.pathOverridden && compare(entry.nameUnits, u"PATH") == NameOrder::Equal) {
    overrides.pathOverridden = true;
  }
  insertEnvironmentEntry(overrides.entries, std::move(entry), compare);
}

std::optional<std::pair<std::u16string_view, std::u16string_view>> splitEnvironmentString(
    std::u16string_view text) {
  // `A=` gives the name A and an empty value; `=X` has no '=' from index 1 on and gives nothing.
  std::size_t equals = text.size() < 2 ? std::u16string_view::npos : text.find(u'=', 1);
  if (equals == std::u16string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, equals), text.substr(equals + 1)};
}

void insertEnvironmentBlock(std::vector<EnvironmentEntry>& entries, const char16_t* block, NameCompare compare) {
  for (const char16_t* string = block; *string != u'\0';) {
    std::u16string_view text(string);
    // Steps over the terminator before parsing, so a string that cannot be split is skipped and
    // the loop still advances.
    string += text.size() + 1;
    if (auto pair = splitEnvironmentString(text)) {
      EnvironmentEntry entry{fromWide(pair->first), fromWide(pair->second), std::u16string(pair->first)};
      insertEnvironmentEntry(entries, std::move(entry), compare);
    }
  }
}

std::vector<EnvironmentEntry> mergeEnvironment(std::vector<EnvironmentEntry> inherited,
                                               const EnvironmentOverrides& overrides, NameCompare compare) {
  // An inherited `Path` overridden as `PATH` stays `Path` with the new value, if the comparison
  // ignores case.
  for (const EnvironmentEntry& entry : overrides.entries) insertEnvironmentEntry(inherited, entry, compare);
  return inherited;
}

std::optional<std::string> childSearchPath(const EnvironmentOverrides& overrides,
                                           const std::vector<EnvironmentEntry>& environment, NameCompare compare) {
  if (!overrides.pathOverridden) return std::nullopt;
  const EnvironmentEntry* path = findEnvironmentEntry(environment, u"PATH", compare);
  if (path == nullptr) return std::nullopt;
  return path->value;
}

NameOrder compareNamesFoldingAscii(std::u16string_view left, std::u16string_view right) {
  // Folding goes to upper case, which matters for the order: '_' (95) sorts after 'B' (66) but
  // would sort before 'b' (98).
  auto fold = [](char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit; };
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    char16_t a = fold(left[i]);
    char16_t b = fold(right[i]);
    if (a != b) return a < b ? NameOrder::Less : NameOrder::Greater;
  }
  // With one name a prefix of the other, the shorter comes first.
  if (left.size() == right.size()) return NameOrder::Equal;
  return left.size() < right.size() ? NameOrder::Less : NameOrder::Greater;
}

}  // namespace rules

Result<std::u16string> buildEnvironmentBlock(const std::vector<EnvironmentEntry>& entries) {
  std::u16string block;
  for (const EnvironmentEntry& entry : entries) {
    // A NUL would end the string early and shift every later entry.
    if (entry.name.find('\0') != std::string::npos || entry.value.find('\0') != std::string::npos) {
      return std::unexpected(SystemError::fromMessage(kNulInProvidedData));
    }
    block += entry.nameUnits;
    block += u'=';
    appendWideUnits(block, entry.value);
    block += u'\0';
  }
  // The entry A=1 alone becomes A, =, 1, NUL, NUL.
  block += u'\0';
  return block;
}

}  // namespace tollvane
