// How the report's texts are written safely into each format. The launcher's texts are WTF-8 (a
// Windows path may hold an unpaired surrogate), and local names on Linux may be any bytes: every
// writer here gives valid UTF-8 whatever it is handed.
#pragma once

#include <string>
#include <string_view>

namespace tollvane::check {

// Text for a terminal: unpaired surrogates and bytes that are not UTF-8 as U+FFFD, and control
// characters (C0 and DEL) as escapes (\r, \n, \t, \xNN), line feeds kept when asked.
std::string shownText(std::string_view text, bool keepLineFeeds = false);

// A JSON string, quotes included: valid UTF-8 out, unpaired surrogates as \uD8xx escapes, bytes
// that are not UTF-8 as \uFFFD (one for each maximal part of a sequence that cannot be completed).
void appendJsonString(std::string& out, std::string_view text);
std::string jsonString(std::string_view text);

// A GitHub workflow command's data (or, with `property`, a property value): %, CR and LF in
// GitHub's escapes (and : and , in properties), other control characters as shownText writes them.
std::string githubEscaped(std::string_view text, bool property);

// A URI's path: the bytes outside the unreserved set and `/` and `:` percent-encoded.
std::string uriEscaped(std::string_view text);

}  // namespace tollvane::check
