// Letter case as Windows ignores it when it compares file names and environment names: each UTF-16
// unit is mapped on its own to its simple upper-case form (ä and Ä match, ß and SS do not).
#pragma once

#include <string>
#include <string_view>

#include "process/environment.h"

namespace tollvane {

// The upper-case form of one UTF-16 unit; surrogates and units without one come back unchanged.
char16_t upperCaseUnit(char16_t unit);

// Whether the two texts are equal unit for unit after upperCaseUnit.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b);
// The same for WTF-8 texts, compared as their UTF-16 units.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// The order of two environment names as CompareStringOrdinal gives it with case ignored: unit by
// unit after upperCaseUnit.
rules::NameOrder compareNamesIgnoringCase(std::u16string_view left, std::u16string_view right);

}  // namespace tollvane
