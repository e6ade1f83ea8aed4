/*
 * Supplies the Windows side of the environment map: the system's name comparison and the process's
 * own variables. Both other functions pass compareEnvironmentNames to the shared rules, so
 * overrides and inherited entries have the same order and can be merged.
 */
#include <windows.h>

#include <string>

#include "platform/fatal.h"
#include "platform/handle.h"
#include "platform/wide.h"
#include "process/environment.h"

namespace tollvane {

using rules::NameOrder;

NameOrder compareEnvironmentNames(std::u16string_view left, std::u16string_view right) {
  // Lengths are passed explicitly, so the views need no terminator.
  int result = CompareStringOrdinal(wideChars(left.data()), static_cast<int>(left.size()), wideChars(right.data()),
                                    static_cast<int>(right.size()), TRUE);
  switch (result) {
    case CSTR_LESS_THAN: return NameOrder::Less;
    case CSTR_EQUAL: return NameOrder::Equal;
    case CSTR_GREATER_THAN: return NameOrder::Greater;
    default: break;
  }
  // Zero means failure; the error is read first, before another call can replace it.
  SystemError error = lastOsError();
  endWithInternalError("comparing environment keys failed: " + errorText(error));
}

void setEnvironmentOverride(EnvironmentOverrides& overrides, std::string_view name, std::string_view value) {
  rules::setEnvironmentOverride(overrides, name, value, compareEnvironmentNames);
}

std::vector<EnvironmentEntry> inheritedEnvironment() {
  UniqueEnvironmentStrings block(utf16Units(GetEnvironmentStringsW()));
  if (!block) {
    SystemError error = lastOsError();
    endWithInternalError("failure getting env string from OS: " + errorText(error));
  }
  std::vector<EnvironmentEntry> entries;
  // Entries own copies of their strings, so the result outlives the block.
  rules::insertEnvironmentBlock(entries, block.get(), compareEnvironmentNames);
  return entries;
}

}  // namespace tollvane
