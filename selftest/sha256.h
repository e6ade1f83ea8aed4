// SHA-256 of a byte string, as lower-case hex: how the self-test knows the very launcher its
// build packed into the kit (the build records the same digest of it).
#pragma once

#include <string>
#include <string_view>

namespace tollvane::selftest {

std::string sha256Hex(std::string_view bytes);

}  // namespace tollvane::selftest
