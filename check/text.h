// Small text helpers of the checks: quoting for messages, blanks, edit distance, character counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tollvane::check {

// `text` in backticks, as the messages quote manifest text.
std::string quoted(std::string_view text);

bool isBlank(char c);
std::string_view trimBlanks(std::string_view text);
std::string_view trimLeadingBlanks(std::string_view text);

// The optimal string alignment distance with ASCII case ignored: insertions, deletions,
// substitutions, and a swap of two neighbouring characters, each counted as one edit.
std::size_t editDistance(std::string_view a, std::string_view b);

// Characters (code points) in UTF-8 text: the bytes that do not continue a sequence.
std::size_t characterCount(std::string_view text);

// Whether the ASCII texts are equal with ASCII case ignored.
bool equalFoldingAscii(std::string_view a, std::string_view b);

}  // namespace tollvane::check
