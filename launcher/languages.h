// The languages a launcher's texts can be written in: the tags of the studio's messages file
// ([de], [pt-BR]) and the Windows language ids (LANGID) of the string tables they become.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tollvane {

struct LanguageInfo {
  std::string_view tag;
  std::uint16_t languageId;
  std::string_view name;  // in English, for the documentation
};

// Every known tag, sorted; the list in docs/studio.md comes from it.
std::span<const LanguageInfo> languageTable();

// The language id of a tag, compared without regard to ASCII case.
std::optional<std::uint16_t> languageIdForTag(std::string_view tag);

// The tag of a language id when the table has it, else the id in hex ("0x0C1A").
std::string languageTag(std::uint16_t languageId);

// The language id the box reads a tag as (a manifest's `language` line, tollvane-check's
// --language): a tag of the table as it is listed; otherwise a well-formed tag `ll-RR`,
// `ll-Ssss-RR` or `ll-Ssss` (region: two letters or three digits) of a language the table knows,
// as its region would read on a display in that language: the region's nearest variant where
// Windows groups regions so (see regionalParent: "es-AR" reads "es-419", "zh-SG" "zh-CN"), else
// the language's first table ("sv-FI" reads "sv", "de-LU" "de"). A script names one writing of a
// language written in more than one ("zh-Hant-MO"); a language whose tables are written in more
// than one and a tag that names none of them ("zh-US") reads as nothing, as does a tag that is not
// well formed or whose language the table lacks.
std::optional<std::uint16_t> boxLanguageForTag(std::string_view tag);

// A player's display language as a person names it (tollvane-check's --language): a tag, read as
// boxLanguageForTag reads it, or a Windows language id in hex as languageTag writes one the table
// lacks ("0x241A", Serbian in Latin script). Nothing for anything else, and for a neutral id.
std::optional<std::uint16_t> displayLanguageForText(std::string_view text);

// How a Windows language id is written, where its primary language id alone does not say: Windows
// gives Croatian, Serbian and Bosnian one primary id (0x1A) and writes Serbian, Chinese, Uzbek and
// others in more than one script. Ids of any other primary language are one language in one script.
struct LanguageWriting {
  std::uint16_t languageId;
  char language[4];  // the tag's language ("sr")
  char script[5];    // the ISO 15924 code ("Latn")
  bool neutral;      // the table of the language in this script, without a region
};

// Every row, by primary language; the list in docs/studio.md comes from it.
std::span<const LanguageWriting> languageWritingTable();

// Whether two ids are the same language written in the same script, so that a player of one can
// read the other's texts: ids of one primary language, unless the writing table tells them apart
// (an id of a listed primary language that the table lacks is like no other).
bool sameWriting(std::uint16_t a, std::uint16_t b);

// The place of a language's table among the others of its writing: the one without a region first
// (0), then the language's primary region (1), then the rest (2).
int regionRank(std::uint16_t languageId);

// The table a region reads before any other of its language, where Windows itself groups regions
// so: Spanish outside Spain reads Latin-American Spanish, Hong Kong and Macao read Traditional
// Chinese, Singapore Simplified.
std::optional<std::uint16_t> regionalParent(std::uint16_t languageId);

}  // namespace tollvane
