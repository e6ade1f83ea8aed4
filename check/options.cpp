/*
 * Turns the command line into a ToolOptions and writes the help text from the same tables.
 * parseToolOptions hands the option rows and aliases to the console reader; a row's function
 * either stores its value in ToolOptions or returns the reason it refuses it. helpText prints
 * those same rows, then the exit statuses and the findings table, so a row added to any of them
 * shows up in the help by itself. The usage text is the exception: it is written by hand.
 */
#include "check/options.h"

#include <algorithm>

#include "check/findings.h"
#include "console/options.h"
#include "launcher/languages.h"
#include "platform/paths.h"

namespace tollvane::check {
namespace {

// CODE[,CODE…] into `codes`, each a code of the findings table.
std::optional<std::string> addCodes(std::set<std::string, std::less<>>& codes, std::string_view list) {
  // Takes one item off the front per pass. An empty list adds nothing and counts as success. The
  // set is only added to, so a repeated option extends what an earlier one gave.
  while (!list.empty()) {
    std::size_t end = list.find(',');
    std::string code(list.substr(0, end));
    // Without a comma `end` is npos, and npos + 1 wraps to 0: nothing would be removed and the
    // loop would never end. The last item therefore removes the whole rest.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    // Folds ASCII letters only, whatever the locale, so `tv011` is looked up and stored as
    // `TV011`, the spelling the table uses.
    std::transform(code.begin(), code.end(), code.begin(), [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    // Stray commas are allowed: `TV011,,TV012,` gives two codes.
    if (code.empty()) continue;
    // Checked before the insert, so the set holds nothing but codes of the table, in the table's
    // spelling. A bad code ends the parse of the list; those before it are already in the set.
    if (!findingRule(code)) return "unknown finding code " + code + " (see --help for the codes)";
    codes.insert(std::move(code));
  }
  return std::nullopt;
}

// Each row gives the name, the value's placeholder (empty for a flag), the help text and the
// function that stores the value. That function returns nothing on success or a one-line reason.
// The lambdas capture nothing, which lets them sit in a constexpr table; all they change is the
// ToolOptions passed in.
constexpr console::Option<ToolOptions> kOptions[] = {
    {"--install-root", "WINPATH",
     "the Windows folder the game will be installed to, as an absolute path; values are resolved against it as the "
     "launcher resolves them against its own folder (default: on Windows the folder's full path, on Linux "
     "C:\\Games\\ and the folder's name)",
     console::setText<&ToolOptions::installRoot>},
    {"--format", "text|json|github|sarif",
     "text for people (default), JSON (format 1, see docs/tollvane-check.schema.json), GitHub workflow annotations, "
     "or SARIF 2.1.0 for code scanning",
     [](ToolOptions& o, std::string_view value) -> std::optional<std::string> {
       std::optional<OutputFormat> format = formatNamed(value);
       if (!format) return "unknown format " + std::string(value) + " (text, json, github or sarif)";
       o.format = *format;
       return std::nullopt;
     }},
    {"--strict", "", "exit with status 1 on warnings too", console::setFlag<&ToolOptions::strict>},
    {"--ignore", "CODE[,CODE…]", "leave these findings out of the report and the exit status (may be repeated)",
     [](ToolOptions& o, std::string_view value) { return addCodes(o.ignore, value); }},
    {"--error", "CODE[,CODE…]", "report these findings as errors (may be repeated)",
     [](ToolOptions& o, std::string_view value) { return addCodes(o.asErrors, value); }},
    {"--launcher", "FILE",
     "show the failure box with the texts of this launcher executable (a studio's build, or one branded with a "
     "resource editor), read from its string tables; without it, the launcher's built-in texts",
     console::setText<&ToolOptions::launcher>},
    {"--language", "TAG",
     "with --launcher: the player's language (de, de-AT, sv-FI, pt-BR, ja, ..., or a Windows language id in hex "
     "such as 0x241A), whose texts the launcher would pick, "
     "whatever the manifest's language line says; default: the language line's, where the launcher has a table "
     "for it, else the launcher's [default] texts",
     [](ToolOptions& o, std::string_view value) -> std::optional<std::string> {
       // The tag is only tested here. What is kept is the text as typed, not the language found
       // for it, so a user of `language` has to look it up again.
       if (!displayLanguageForText(value)) return "unknown language tag " + std::string(value) + " (such as de, pt-BR, zh-CN)";
       o.language = std::string(value);
       return std::nullopt;
     }},
    {"--launcher-arguments", "TEXT",
     "show the start as if a store or shortcut gave the launcher TEXT after its path on its command line (as "
     "\"C:\\Games\\X\\tollvane.exe\" TEXT); with forward=arguments the command line shows them passed on",
     console::setText<&ToolOptions::launcherArguments>},
    {"--launcher-command-line", "TEXT",
     "show the start as if the launcher's whole command line were TEXT, its own path first, quoted or not, as "
     "the caller wrote it (C:\\Program Files\\X\\tollvane.exe -x); the launcher is the install root's "
     "tollvane.exe, or has the file name of --launcher; instead of --launcher-arguments",
     console::setText<&ToolOptions::launcherCommandLine>},
    {"--profile-root", "WINPATH",
     "on Linux, the folder that holds the players' profiles, for values that start at one of the player's own "
     "folders ({LocalAppData}/..., {RoamingAppData}/..., {SavedGames}/..., {Documents}/...): shown below "
     "WINPATH\\PLAYER\\AppData\\Local and so on (default: C:\\Users); the Windows tool shows the folders of the "
     "user who runs it",
     [](ToolOptions& o, std::string_view value) -> std::optional<std::string> {
       if (!isAbsolute(value)) return "the profile root " + std::string(value) + " is not an absolute Windows path";
       o.profileRoot = std::string(value);
       return std::nullopt;
     }},
    {"--player", "NAME", "on Linux, the player whose profile those folders are in (default: player)",
     [](ToolOptions& o, std::string_view value) -> std::optional<std::string> {
       // The name becomes a single folder between the profile root and `AppData`. An empty name
       // would drop that level and a separator would add one: `a\b` would mean two folders.
       if (value.empty() || value.find_first_of("\\/") != std::string_view::npos) {
         return "the player's name " + std::string(value) + " is not a folder name";
       }
       o.player = std::string(value);
       return std::nullopt;
     }},
    {"--version", "", "print the tool's name and version, and exit", console::setFlag<&ToolOptions::version>},
    {"--help", "", "print this help, and exit (also -h, and /? on Windows)", console::setFlag<&ToolOptions::help>},
};

struct ExitStatusRow {
  int status;
  std::string_view meaning;
};

// Only helpText reads these rows. Changing a number here changes what the help says, not the
// status the tool returns, so the two have to be kept in step by hand.
constexpr ExitStatusRow kExitStatuses[] = {
    {0, "no error in any folder (warnings and notes allowed)"},
    {1, "an error in a folder, or with --strict a warning"},
    {2, "the tool could not run: bad usage, a game folder missing or not a folder, an install root that is not "
        "absolute, a report that could not be written, or memory running out; a one-line reason goes to standard "
        "error"},
};

// Short spellings of --help, as people type them.
constexpr console::Alias kAliases[] = {
    {"-h", "--help"},
#ifdef _WIN32
    {"/?", "--help"},
#endif
};

}  // namespace

// The third member names where the game folders go, the arguments that belong to no option. It
// stays empty when none is given, which stands for the current directory.
std::expected<ToolOptions, std::string> parseToolOptions(const std::vector<std::string>& arguments) {
  return console::readOptions(console::CommandLine<ToolOptions>{kOptions, kAliases, &ToolOptions::folders}, arguments);
}

// The view is of a string literal, so it stays valid for the whole run. A new row in kOptions does
// not appear here until it is added by hand; the continuation lines are indented to line up under
// the first option.
std::string_view usageLine() {
  return "usage: tollvane-check [--install-root WINPATH] [--format text|json|github|sarif] [--strict]\n"
         "                      [--ignore CODE[,CODE…]] [--error CODE[,CODE…]]\n"
         "                      [--launcher FILE [--language TAG]]\n"
         "                      [--launcher-arguments TEXT | --launcher-command-line TEXT]\n"
         "                      [--profile-root WINPATH] [--player NAME]\n"
         "                      [GAME_FOLDER…]\n";
}

std::string helpText() {
  std::string text(usageLine());
  text +=
      "\nShows what tollvane.exe will start in each GAME_FOLDER (default: the current directory) from its\n"
      "installer/launch.txt, and flags the manifest's traps. Starts nothing, writes nothing but the report.\n"
      "\nOptions:\n";
  text += console::optionsHelp<ToolOptions>(kOptions);
  text += "\nExit status (the worst of all folders):\n";
  for (const ExitStatusRow& row : kExitStatuses) {
    // The status and its two leading spaces fill three columns, so three of the five spaces of
    // indent are cut from the wrapped text: `  0` is followed by two spaces and the meaning, in
    // line with the wrapped lines below. This holds for one-digit statuses only.
    text.append("  ").append(std::to_string(row.status)).append(console::wrapped(row.meaning, "     ").substr(3));
  }
  text +=
      "\nFindings (codes are stable; a comment `# tollvane-check: ignore CODE[,CODE…]` on the line before\n"
      "the one concerned leaves that line's findings of those codes out):\n";
  for (const FindingRule& rule : findingRules()) {
    std::string severity(severityName(rule.severity));
    // Pads to a fixed width so that the titles line up: a five-letter name gets three spaces. A
    // name longer than eight characters would be cut.
    severity.resize(8, ' ');
    text += "  " + std::string(rule.code) + " " + severity + std::string(rule.title) + "\n";
  }
  return text;
}

}  // namespace tollvane::check
