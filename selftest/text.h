// Text laid out for a console and a README: words wrapped into lines.
#pragma once

#include <string>
#include <string_view>

namespace tollvane::selftest {

// The text in lines of at most 100 characters (words are not split), each after `indent`.
std::string wrapped(std::string_view text, std::string_view indent);

}  // namespace tollvane::selftest
