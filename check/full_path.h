// A model of GetFullPathNameW for absolute paths, for tollvane-check where no Windows answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tollvane::rules {

// The full path Windows makes of a path, by its documented normalisation:
// - `/` becomes `\`, and runs of separators after the root become one;
// - the root is kept: `X:\` for a drive path, `\\server\share` for a UNC path, `\\.\name` for a
//   device path; `..` never climbs above it;
// - `.` segments go, and `..` removes the segment before it;
// - a segment that ends in a single period (not `..`) loses that period;
// - unless the path ends in a separator, every trailing period and space of the last segment goes.
// Extended paths (`\\?\`, `\??\`) come back unchanged: Windows does not normalise them.
// Only absolute paths are modelled exactly. A drive-relative path (`D:x`) is taken against the
// drive's root and a rooted one (`\x`) against drive C:, as for a fresh process on drive C: whose
// drives have no current directory of their own; a relative path (no root at all) gets nothing.
std::optional<std::u16string> modelFullPathName(std::u16string_view path);

}  // namespace tollvane::rules
