#include "launcher/languages.h"

#include <algorithm>

#include "platform/ascii.h"

namespace tollvane {
namespace {

// Windows language ids: the primary language in the low ten bits, the region above them; a
// region of 0 is the language without a region.
constexpr LanguageInfo kLanguages[] = {
    {"ar", 0x0001, "Arabic"},
    {"bg", 0x0002, "Bulgarian"},
    {"ca", 0x0003, "Catalan"},
    {"cs", 0x0005, "Czech"},
    {"da", 0x0006, "Danish"},
    {"de", 0x0007, "German"},
    {"de-AT", 0x0C07, "German (Austria)"},
    {"de-CH", 0x0807, "German (Switzerland)"},
    {"de-DE", 0x0407, "German (Germany)"},
    {"el", 0x0008, "Greek"},
    {"en", 0x0009, "English"},
    {"en-AU", 0x0C09, "English (Australia)"},
    {"en-CA", 0x1009, "English (Canada)"},
    {"en-GB", 0x0809, "English (United Kingdom)"},
    {"en-US", 0x0409, "English (United States)"},
    {"es", 0x000A, "Spanish"},
    {"es-419", 0x580A, "Spanish (Latin America)"},
    {"es-ES", 0x0C0A, "Spanish (Spain)"},
    {"es-MX", 0x080A, "Spanish (Mexico)"},
    {"et", 0x0025, "Estonian"},
    {"fi", 0x000B, "Finnish"},
    {"fr", 0x000C, "French"},
    {"fr-BE", 0x080C, "French (Belgium)"},
    {"fr-CA", 0x0C0C, "French (Canada)"},
    {"fr-CH", 0x100C, "French (Switzerland)"},
    {"fr-FR", 0x040C, "French (France)"},
    {"he", 0x000D, "Hebrew"},
    {"hi", 0x0039, "Hindi"},
    {"hr", 0x001A, "Croatian"},
    {"hu", 0x000E, "Hungarian"},
    {"id", 0x0021, "Indonesian"},
    {"it", 0x0010, "Italian"},
    {"ja", 0x0011, "Japanese"},
    {"ko", 0x0012, "Korean"},
    {"lt", 0x0027, "Lithuanian"},
    {"lv", 0x0026, "Latvian"},
    {"ms", 0x003E, "Malay"},
    {"nb", 0x0414, "Norwegian Bokmål"},
    {"nl", 0x0013, "Dutch"},
    {"nl-BE", 0x0813, "Dutch (Belgium)"},
    {"nn", 0x0814, "Norwegian Nynorsk"},
    {"no", 0x0014, "Norwegian"},
    {"pl", 0x0015, "Polish"},
    {"pt", 0x0016, "Portuguese"},
    {"pt-BR", 0x0416, "Portuguese (Brazil)"},
    {"pt-PT", 0x0816, "Portuguese (Portugal)"},
    {"ro", 0x0018, "Romanian"},
    {"ru", 0x0019, "Russian"},
    {"sk", 0x001B, "Slovak"},
    {"sl", 0x0024, "Slovenian"},
    {"sv", 0x001D, "Swedish"},
    {"th", 0x001E, "Thai"},
    {"tr", 0x001F, "Turkish"},
    {"uk", 0x0022, "Ukrainian"},
    {"vi", 0x002A, "Vietnamese"},
    {"zh-CN", 0x0804, "Chinese (Simplified)"},
    {"zh-HK", 0x0C04, "Chinese (Hong Kong)"},
    {"zh-TW", 0x0404, "Chinese (Traditional)"},
};

// By primary language, then id.
constexpr LanguageWriting kWritings[] = {
    // Chinese (0x04): Simplified and Traditional.
    {0x0004, "zh", "Hans", true},
    {0x0404, "zh", "Hant", false},
    {0x0804, "zh", "Hans", false},
    {0x0C04, "zh", "Hant", false},
    {0x1004, "zh", "Hans", false},
    {0x1404, "zh", "Hant", false},
    {0x7C04, "zh", "Hant", true},
    // Croatian, Serbian and Bosnian (0x1A), Serbian and Bosnian each in Latin and Cyrillic.
    {0x001A, "hr", "Latn", true},
    {0x041A, "hr", "Latn", false},
    {0x081A, "sr", "Latn", false},
    {0x0C1A, "sr", "Cyrl", false},
    {0x101A, "hr", "Latn", false},
    {0x141A, "bs", "Latn", false},
    {0x181A, "sr", "Latn", false},
    {0x1C1A, "sr", "Cyrl", false},
    {0x201A, "bs", "Cyrl", false},
    {0x241A, "sr", "Latn", false},
    {0x281A, "sr", "Cyrl", false},
    {0x2C1A, "sr", "Latn", false},
    {0x301A, "sr", "Cyrl", false},
    {0x641A, "bs", "Cyrl", true},
    {0x681A, "bs", "Latn", true},
    {0x6C1A, "sr", "Cyrl", true},
    {0x701A, "sr", "Latn", true},
    {0x781A, "bs", "Latn", true},
    {0x7C1A, "sr", "Latn", true},
    // Azerbaijani (0x2C): Latin and Cyrillic.
    {0x002C, "az", "Latn", true},
    {0x042C, "az", "Latn", false},
    {0x082C, "az", "Cyrl", false},
    {0x742C, "az", "Cyrl", true},
    {0x782C, "az", "Latn", true},
    // Upper and Lower Sorbian (0x2E).
    {0x002E, "hsb", "Latn", true},
    {0x042E, "hsb", "Latn", false},
    {0x082E, "dsb", "Latn", false},
    {0x7C2E, "dsb", "Latn", true},
    // Northern, Lule, Southern, Skolt and Inari Sami (0x3B).
    {0x003B, "se", "Latn", true},
    {0x043B, "se", "Latn", false},
    {0x083B, "se", "Latn", false},
    {0x0C3B, "se", "Latn", false},
    {0x103B, "smj", "Latn", false},
    {0x143B, "smj", "Latn", false},
    {0x183B, "sma", "Latn", false},
    {0x1C3B, "sma", "Latn", false},
    {0x203B, "sms", "Latn", false},
    {0x243B, "smn", "Latn", false},
    {0x703B, "smn", "Latn", true},
    {0x743B, "sms", "Latn", true},
    {0x783B, "sma", "Latn", true},
    {0x7C3B, "smj", "Latn", true},
    // Uzbek (0x43): Latin and Cyrillic.
    {0x0043, "uz", "Latn", true},
    {0x0443, "uz", "Latn", false},
    {0x0843, "uz", "Cyrl", false},
    {0x7843, "uz", "Cyrl", true},
    {0x7C43, "uz", "Latn", true},
    // Punjabi (0x46): Gurmukhi and Arabic.
    {0x0046, "pa", "Guru", true},
    {0x0446, "pa", "Guru", false},
    {0x0846, "pa", "Arab", false},
    {0x7C46, "pa", "Arab", true},
    // Mongolian (0x50): Cyrillic and the traditional script.
    {0x0050, "mn", "Cyrl", true},
    {0x0450, "mn", "Cyrl", false},
    {0x0850, "mn", "Mong", false},
    {0x0C50, "mn", "Mong", false},
    {0x7850, "mn", "Cyrl", true},
    {0x7C50, "mn", "Mong", true},
    // Sindhi (0x59): Arabic and Devanagari.
    {0x0059, "sd", "Arab", true},
    {0x0459, "sd", "Deva", false},
    {0x0859, "sd", "Arab", false},
    {0x7C59, "sd", "Arab", true},
    // Inuktitut (0x5D): Latin and syllabics.
    {0x005D, "iu", "Latn", true},
    {0x045D, "iu", "Cans", false},
    {0x085D, "iu", "Latn", false},
    {0x785D, "iu", "Cans", true},
    {0x7C5D, "iu", "Latn", true},
    // Tamazight (0x5F): Latin, Arabic and Tifinagh.
    {0x005F, "tzm", "Latn", true},
    {0x045F, "tzm", "Arab", false},
    {0x085F, "tzm", "Latn", false},
    {0x105F, "tzm", "Tfng", false},
    {0x785F, "tzm", "Tfng", true},
    {0x7C5F, "tzm", "Latn", true},
    // Kashmiri (0x60): Arabic and Devanagari.
    {0x0060, "ks", "Arab", true},
    {0x0460, "ks", "Arab", false},
    {0x0860, "ks", "Deva", false},
};

// The Chinese regions Windows groups with another region's table: Hong Kong and Macao read
// Traditional Chinese, Singapore Simplified.
struct RegionalVariant {
  std::uint16_t languageId;
  std::string_view region;  // of a `zh-` tag
  std::uint16_t parent;
};
constexpr RegionalVariant kChineseRegions[] = {
    {0x0C04, "hk", 0x0404},
    {0x1404, "mo", 0x0404},
    {0x1004, "sg", 0x0804},
};

constexpr std::uint16_t kSpanish = 0x0A;
constexpr std::uint16_t kLatinAmericanSpanish = 0x580A;

constexpr std::uint16_t primaryLanguage(std::uint16_t id) { return id & 0x03FF; }
constexpr std::uint16_t region(std::uint16_t id) { return id >> 10; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The writing table's row for an id; `listed` tells whether the table knows its primary language.
struct WritingOf {
  const LanguageWriting* row = nullptr;
  bool listed = false;
};

WritingOf writingOf(std::uint16_t id) {
  WritingOf found;
  for (const LanguageWriting& writing : kWritings) {
    if (primaryLanguage(writing.languageId) != primaryLanguage(id)) continue;
    found.listed = true;
    if (writing.languageId == id) found.row = &writing;
  }
  return found;
}

// A tag's pieces, as views of it: "zh-Hant-MO" is zh, Hant, MO.
struct TagParts {
  std::string_view language;
  std::string_view script;
  std::string_view region;
};

bool allOf(std::string_view text, bool (*accepts)(char)) { return std::all_of(text.begin(), text.end(), accepts); }
bool isLanguagePiece(std::string_view piece) { return piece.size() >= 2 && piece.size() <= 3 && allOf(piece, isLetter); }
bool isScriptPiece(std::string_view piece) { return piece.size() == 4 && allOf(piece, isLetter); }
bool isRegionPiece(std::string_view piece) {
  return (piece.size() == 2 && allOf(piece, isLetter)) || (piece.size() == 3 && allOf(piece, isDigit));
}

std::optional<TagParts> splitTag(std::string_view tag) {
  const std::size_t first = tag.find('-');
  if (first == std::string_view::npos || !isLanguagePiece(tag.substr(0, first))) return std::nullopt;
  TagParts parts{tag.substr(0, first), {}, {}};
  std::string_view rest = tag.substr(first + 1);
  const std::size_t second = rest.find('-');
  if (second != std::string_view::npos) {
    parts.script = rest.substr(0, second);
    parts.region = rest.substr(second + 1);
    if (!isScriptPiece(parts.script) || !isRegionPiece(parts.region)) return std::nullopt;
  } else if (isScriptPiece(rest)) {
    parts.script = rest;
  } else if (isRegionPiece(rest)) {
    parts.region = rest;
  } else {
    return std::nullopt;
  }
  return parts;
}

// Whether a tag of the table is of `language` (and of `region`, when one is given).
bool tagOf(std::string_view tableTag, std::string_view language, std::string_view region) {
  if (tableTag.size() < language.size() || !equalIgnoringAsciiCase(tableTag.substr(0, language.size()), language)) return false;
  const std::string_view rest = tableTag.substr(language.size());
  if (region.empty()) return rest.empty() || rest.front() == '-';
  return rest.size() == region.size() + 1 && rest.front() == '-' && equalIgnoringAsciiCase(rest.substr(1), region);
}

// Whether an id is written in the script a tag names (any, when it names none).
bool writtenIn(std::uint16_t id, std::string_view script) {
  if (script.empty()) return true;
  const LanguageWriting* row = writingOf(id).row;
  return row != nullptr && equalIgnoringAsciiCase(row->script, script);
}

// The table of exactly the tag's language and region, when the tag names a region.
std::optional<std::uint16_t> regionOfTag(const TagParts& parts) {
  if (parts.region.empty()) return std::nullopt;
  for (const LanguageInfo& language : kLanguages) {
    if (tagOf(language.tag, parts.language, parts.region)) return language.languageId;
  }
  return std::nullopt;
}

// The table a tag's region reads before its language's others, by the same grouping as
// regionalParent; letter regions only, as Windows' own Spanish ids are countries.
std::optional<std::uint16_t> regionalParentOfTag(const TagParts& parts) {
  if (parts.region.empty()) return std::nullopt;
  if (equalIgnoringAsciiCase(parts.language, "zh")) {
    for (const RegionalVariant& variant : kChineseRegions) {
      if (equalIgnoringAsciiCase(parts.region, variant.region)) return variant.parent;
    }
  }
  if (equalIgnoringAsciiCase(parts.language, "es") && !equalIgnoringAsciiCase(parts.region, "es") && isLetter(parts.region.front())) {
    return kLatinAmericanSpanish;
  }
  return std::nullopt;
}

// The first table of a tag's language in its script, when its tables are one writing or the tag
// names which.
std::optional<std::uint16_t> languageOfTag(const TagParts& parts) {
  std::optional<std::uint16_t> best;
  for (const LanguageInfo& language : kLanguages) {
    if (!tagOf(language.tag, parts.language, {}) || !writtenIn(language.languageId, parts.script)) continue;
    if (best && !sameWriting(*best, language.languageId)) return std::nullopt;  // which one, the tag does not say
    if (!best || regionRank(language.languageId) < regionRank(*best) ||
        (regionRank(language.languageId) == regionRank(*best) && language.languageId < *best)) {
      best = language.languageId;
    }
  }
  return best;
}

}  // namespace

// The span views a constant array of static lifetime, so callers may keep it.
std::span<const LanguageInfo> languageTable() { return kLanguages; }

std::span<const LanguageWriting> languageWritingTable() { return kWritings; }

bool sameWriting(std::uint16_t a, std::uint16_t b) {
  if (primaryLanguage(a) != primaryLanguage(b)) return false;
  if (a == b) return true;
  const WritingOf first = writingOf(a);
  if (!first.listed) return true;
  const WritingOf second = writingOf(b);
  return first.row && second.row && std::string_view(first.row->language) == second.row->language &&
         std::string_view(first.row->script) == second.row->script;
}

int regionRank(std::uint16_t languageId) {
  const LanguageWriting* row = writingOf(languageId).row;
  if (region(languageId) == 0 || (row && row->neutral)) return 0;
  return region(languageId) == 1 ? 1 : 2;
}

std::optional<std::uint16_t> regionalParent(std::uint16_t languageId) {
  for (const RegionalVariant& variant : kChineseRegions) {
    if (variant.languageId == languageId) return variant.parent;
  }
  // Spain is region 3, and region 1 Spain in the traditional sort order.
  const std::uint16_t regionOf = region(languageId);
  if (primaryLanguage(languageId) == kSpanish && regionOf != 0x00 && regionOf != 0x01 && regionOf != 0x03) {
    return kLatinAmericanSpanish;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> boxLanguageForTag(std::string_view tag) {
  if (std::optional<std::uint16_t> listed = languageIdForTag(tag)) return listed;
  const std::optional<TagParts> parts = splitTag(tag);
  if (!parts) return std::nullopt;
  // "zh-Hant-HK" is the table's zh-HK; "zh-Hans-HK" is not.
  for (std::optional<std::uint16_t> regional : {regionOfTag(*parts), regionalParentOfTag(*parts)}) {
    if (regional && writtenIn(*regional, parts->script)) return regional;
  }
  return languageOfTag(*parts);
}

std::optional<std::uint16_t> displayLanguageForText(std::string_view text) {
  if (text.size() != 6 || !(text.starts_with("0x") || text.starts_with("0X"))) return boxLanguageForTag(text);
  std::uint16_t id = 0;
  for (char c : text.substr(2)) {
    const char digit = asciiLower(c);
    if (isDigit(digit)) {
      id = static_cast<std::uint16_t>(id * 16 + (digit - '0'));
    } else if (digit >= 'a' && digit <= 'f') {
      id = static_cast<std::uint16_t>(id * 16 + (digit - 'a' + 10));
    } else {
      return std::nullopt;
    }
  }
  if (primaryLanguage(id) == 0) return std::nullopt;
  return id;
}

std::optional<std::uint16_t> languageIdForTag(std::string_view tag) {
  for (const LanguageInfo& language : kLanguages) {
    if (equalIgnoringAsciiCase(language.tag, tag)) return language.languageId;
  }
  return std::nullopt;
}

// The result is never empty, but the hexadecimal form is for ids outside the table and
// languageIdForTag does not read it back.
std::string languageTag(std::uint16_t languageId) {
  for (const LanguageInfo& language : kLanguages) {
    if (language.languageId == languageId) return std::string(language.tag);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "0x";
  // Four digits, highest first, with leading zeros kept: 0x140C gives 1, 4, 0 and C, and 0 gives
  // "0x0000".
  for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(languageId >> shift) & 0xF];
  return hex;
}

}  // namespace tollvane
