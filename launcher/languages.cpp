/*
 * Translates between language tags and Windows language ids by scanning one constant table from
 * the top. languageIdForTag goes from tag to id and languageTag from id to tag, and both need an
 * exact entry: neither falls back from a region to its bare language. They differ on a miss, where
 * the first returns nothing and the second writes the id in hexadecimal.
 */
#include "launcher/languages.h"

#include <algorithm>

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

}  // namespace

// The span views a constant array of static lifetime, so callers may keep it.
std::span<const LanguageInfo> languageTable() { return kLanguages; }

// Letter case is ignored, so "es-mx" gives 0x080A, but the separator must match: "es_MX" gives
// nothing.
std::optional<std::uint16_t> languageIdForTag(std::string_view tag) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const LanguageInfo& language : kLanguages) {
    // The sizes are compared first because std::equal takes its length from `tag` alone and would
    // read past a shorter table entry.
    if (language.tag.size() == tag.size() &&
        std::equal(tag.begin(), tag.end(), language.tag.begin(), [&](char a, char b) { return lower(a) == lower(b); })) {
      return language.languageId;
    }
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
