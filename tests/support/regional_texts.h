// A studio's messages file with regional sections, and what a player sees with it: the one table
// of cases behind the launcher's own choice (tests/portable), tollvane-check's prediction with
// --launcher and --language (tests/check) and the box under Wine (tests/e2e). The file itself is
// regional_messages.txt beside this header, which the Windows build also makes a launcher of.
#pragma once

#include <string_view>
#include <vector>

namespace tollvane::samples {

inline constexpr std::string_view kRegionalMessages =
    "# A studio's box texts with a regional section that gives only its caption: each text is looked\n"
    "# for in the exact language and region, then in the language, then in [default].\n"
    "[default]\n"
    "caption=Nordlicht\n"
    "missing={path} is missing (default).\n"
    "cannot-start=Nordlicht could not start {path}: {error}\n"
    "\n"
    "[de]\n"
    "caption=Nordlicht (Deutsch)\n"
    "not-built=Nordlicht ist nicht vollst\xC3\xA4ndig installiert.\n"
    "missing={path} fehlt.\n"
    "cannot-start={path} konnte nicht gestartet werden: {error}\n"
    "no-exe=launch.txt nennt keine ausf\xC3\xBChrbare Spieldatei\n"
    "no-folder=kein Ordner\n"
    "\n"
    "[de-AT]\n"
    "caption=Nordlicht AT\n"
    "\n"
    "[fr]\n"
    "caption=Nordlicht (fran\xC3\xA7" "ais)\n"
    "missing={path} est introuvable.\n"
    "cannot-start=Impossible de lancer {path} : {error}\n"
    "\n"
    "[es]\n"
    "missing={path} no se encuentra.\n"
    "\n"
    "[es-419]\n"
    "missing={path} no se encuentra (Latinoam\xC3\xA9rica).\n"
    "\n"
    "[sv]\n"
    "caption=Nordlicht (svenska)\n"
    "missing={path} saknas.\n"
    "\n"
    "[hr]\n"
    "caption=Nordlicht (hrvatski)\n"
    "missing={path} nedostaje.\n"
    "\n"
    "[zh-TW]\n"
    "caption=Nordlicht\xEF\xBC\x88\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x89\n"
    "missing=\xE6\x89\xBE\xE4\xB8\x8D\xE5\x88\xB0 {path}\xE3\x80\x82\n";

inline constexpr std::string_view kTraditionalCaption =
    "Nordlicht\xEF\xBC\x88\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x89";
inline constexpr std::string_view kTraditionalMissing = "\xE6\x89\xBE\xE4\xB8\x8D\xE5\x88\xB0 {path}\xE3\x80\x82";

// One player: the display language (a tag, or a Windows language id in hex; empty: none, which
// reads [default]) and the manifest's `language` value (empty: no such line), and the caption and
// message 5 they see.
struct RegionalCase {
  std::string_view display;
  std::string_view manifestLanguage;
  std::string_view caption;
  std::string_view missing;  // with {path}
};

inline const std::vector<RegionalCase>& regionalCases() {
  static const std::vector<RegionalCase> cases = {
      // Austria: the caption of [de-AT], every other text from [de], never [default]'s English.
      {"de-AT", "", "Nordlicht AT", "{path} fehlt."},
      {"de-DE", "", "Nordlicht (Deutsch)", "{path} fehlt."},
      {"de-CH", "", "Nordlicht (Deutsch)", "{path} fehlt."},
      {"fr-CA", "", "Nordlicht (fran\xC3\xA7" "ais)", "{path} est introuvable."},
      // Mexico reads Latin-American Spanish, then [es]; Spain reads [es]; neither has a caption.
      {"es-MX", "", "Nordlicht", "{path} no se encuentra (Latinoam\xC3\xA9rica)."},
      {"es-ES", "", "Nordlicht", "{path} no se encuentra."},
      {"ja", "", "Nordlicht", "{path} is missing (default)."},
      {"", "", "Nordlicht", "{path} is missing (default)."},
      // The installer's language choice, where the launcher has a table for it or its language.
      {"", "fr", "Nordlicht (fran\xC3\xA7" "ais)", "{path} est introuvable."},
      {"", "de-AT", "Nordlicht AT", "{path} fehlt."},
      {"", "FR-ca", "Nordlicht (fran\xC3\xA7" "ais)", "{path} est introuvable."},
      {"de-DE", "fr", "Nordlicht (fran\xC3\xA7" "ais)", "{path} est introuvable."},
      {"fr-FR", "es-MX", "Nordlicht", "{path} no se encuentra (Latinoam\xC3\xA9rica)."},
      // A region the launcher has no table for reads as its language, through the region's nearest
      // variant where there is one; a script picks the language's tables written in it.
      {"", "sv-FI", "Nordlicht (svenska)", "{path} saknas."},
      {"de-DE", "sv-FI", "Nordlicht (svenska)", "{path} saknas."},
      {"", "de-LU", "Nordlicht (Deutsch)", "{path} fehlt."},
      {"fr-FR", "es-AR", "Nordlicht", "{path} no se encuentra (Latinoam\xC3\xA9rica)."},
      {"", "zh-Hant-MO", kTraditionalCaption, kTraditionalMissing},
      {"", "zh-SG", "Nordlicht", "{path} is missing (default)."},  // Simplified: no table
      // A display language reads its language's tables in its own script only: Simplified Chinese
      // not Traditional, Serbian not Croatian (hex: display languages the tag list lacks).
      {"zh-CN", "", "Nordlicht", "{path} is missing (default)."},
      {"zh-HK", "", kTraditionalCaption, kTraditionalMissing},
      {"0x1404", "", kTraditionalCaption, kTraditionalMissing},  // Macao
      {"0x041A", "", "Nordlicht (hrvatski)", "{path} nedostaje."},  // Croatian (Croatia)
      {"0x241A", "", "Nordlicht", "{path} is missing (default)."},  // Serbian (Latin, Serbia)
      {"0x281A", "", "Nordlicht", "{path} is missing (default)."},  // Serbian (Cyrillic, Serbia)
      {"0x081D", "", "Nordlicht (svenska)", "{path} saknas."},      // Swedish (Finland)
      // No table for the manifest's language, or no language at all: the display language decides.
      {"de-AT", "pt-BR", "Nordlicht AT", "{path} fehlt."},
      {"de-DE", "zh-US", "Nordlicht (Deutsch)", "{path} fehlt."},  // which Chinese, the tag does not say
      {"de-DE", "sr-RS", "Nordlicht (Deutsch)", "{path} fehlt."},  // Serbian is not Croatian
      {"de-DE", "xx", "Nordlicht (Deutsch)", "{path} fehlt."},
      {"de-DE", "fr_FR", "Nordlicht (Deutsch)", "{path} fehlt."},
      {"", "ja", "Nordlicht", "{path} is missing (default)."},
  };
  return cases;
}

}  // namespace tollvane::samples
