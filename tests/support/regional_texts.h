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
    "missing={path} no se encuentra (Latinoam\xC3\xA9rica).\n";

// One player: the display language (empty: none, which reads [default]) and the manifest's
// `language` value (empty: no such line), and the caption and message 5 they see.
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
      // No table for the manifest's language, or no language at all: the display language decides.
      {"de-AT", "pt-BR", "Nordlicht AT", "{path} fehlt."},
      {"de-DE", "xx", "Nordlicht (Deutsch)", "{path} fehlt."},
      {"de-DE", "fr_FR", "Nordlicht (Deutsch)", "{path} fehlt."},
      {"", "ja", "Nordlicht", "{path} is missing (default)."},
  };
  return cases;
}

}  // namespace tollvane::samples
