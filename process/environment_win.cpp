#include <windows.h>

#include <string>

#include "platform/fatal.h"
#include "process/environment_map.h"

namespace tollvane {

NameOrder compareEnvironmentNames(std::u16string_view left, std::u16string_view right) {
  int result = CompareStringOrdinal(reinterpret_cast<LPCWCH>(left.data()), static_cast<int>(left.size()),
                                    reinterpret_cast<LPCWCH>(right.data()), static_cast<int>(right.size()), TRUE);
  switch (result) {
    case CSTR_LESS_THAN: return NameOrder::Less;
    case CSTR_EQUAL: return NameOrder::Equal;
    case CSTR_GREATER_THAN: return NameOrder::Greater;
    default: break;
  }
  SystemError error = lastOsError();
  endWithInternalError("comparing environment keys failed: " + errorText(error));
}

void setEnvironmentOverride(EnvironmentOverrides& overrides, std::string_view name, std::string_view value) {
  setEnvironmentOverride(overrides, name, value, compareEnvironmentNames);
}

std::vector<EnvironmentEntry> inheritedEnvironment() {
  LPWCH block = GetEnvironmentStringsW();
  if (block == nullptr) {
    SystemError error = lastOsError();
    endWithInternalError("failure getting env string from OS: " + errorText(error));
  }
  std::vector<EnvironmentEntry> entries;
  insertEnvironmentBlock(entries, reinterpret_cast<const char16_t*>(block), compareEnvironmentNames);
  FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace tollvane
