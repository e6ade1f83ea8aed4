// The language of the failure box: a `language` line names the installer's choice, which the box
// speaks where the launcher holds a table for it or its language; otherwise the player's display
// language decides. With --launcher the tool shows the tables each text is looked for in.
#include "check/checking.h"
#include "check/text.h"
#include "launcher/languages.h"
#include "launcher/launcher.h"

namespace tollvane::check {
namespace {

// The default table has no language of its own, so it is shown by its section name instead of a
// tag.
std::string tableName(std::uint16_t id) { return id == kDefaultLanguageId ? "default" : languageTag(id); }

// Keeps the order of the search: tables named `de` and `default` give `texts from [de], then
// [default]`.
std::string tableList(const std::vector<std::uint16_t>& order) {
  if (order.empty()) return "the launcher's own words (it has no tables)";
  std::string list = "texts from [" + tableName(order.front()) + "]";
  for (std::size_t i = 1; i < order.size(); ++i) list += ", then [" + tableName(order[i]) + "]";
  return list;
}

// A tag as the launcher knows it, with a hint for the common slips.
std::string unknownTagHint(std::string_view value) {
  // Only one hint is given, and the underscore wins: a value with both a leading blank and a `_`
  // gets the first. The empty test below has to come before front().
  if (value.find('_') != std::string_view::npos) return " (tags are written with '-', as in pt-BR)";
  if (!value.empty() && isBlank(value.front())) return " (a blank after `=` is part of the value)";
  return "";
}

}  // namespace

// Reads the last language line and the plan's value, so it must run after the manifest lines have
// been applied. It adds the findings first and then builds the view for the report.
void checkBoxLanguage(Checking& checking) {
  const std::optional<std::size_t> line = checking.lastLine(ManifestKey::Language);
  const std::optional<std::string>& value = checking.plan.language;
  const std::optional<std::uint16_t> named = boxLanguageOf(checking.plan);
  // `language=` has 9 characters, so the value starts at column 10. Without a language line the
  // place has neither line nor column.
  const Place place{line, line ? std::optional<std::size_t>(std::string_view("language=").size() + 1) : std::nullopt};
  const std::string lineText = value ? quoted("language=" + *value) + " on line " + std::to_string(line.value_or(0)) : "";

  if (value && !named) {
    checking.add("TV029", place,
                 "the language " + quoted(*value) + " is no language tag the launcher knows" + unknownTagHint(*value) +
                     ", so the box follows the player's display language",
                 "write a tag such as `language=de` or `language=pt-BR` (docs/studio.md lists them), or remove the line");
  }
  // False also when no tables were given, where nothing is known about what the launcher holds.
  // That is why the next test asks for the tables again before it blames the manifest.
  const bool held = named && checking.launcherTables && holdsLanguage(*named, *checking.launcherTables);
  if (named && checking.launcherTables && !held) {
    checking.add("TV029", place,
                 "the launcher holds no table for " + quoted(*value) + " or its language, so the box follows the "
                 "player's display language",
                 "add a [" + languageTag(*named) + "] section to the launcher's messages file, or name a language it has");
  }

  // With neither tables nor a language line there is nothing to tell, and the report's
  // `boxLanguage` stays empty.
  if (!checking.launcherTables && !value) return;
  BoxLanguageView view;
  if (checking.launcherTables) view.tables.emplace();
  // The option outranks the manifest here as it does in boxTexts, so the reason shown fits the
  // predicted text. The findings above are added all the same.
  if (checking.languageOption) {
    view.tag = languageTag(*checking.languageOption);
    view.from = "option";
    view.reason = "--language " + checking.languageOptionText.value_or(*view.tag);
    if (value) view.reason += "; the manifest's " + lineText + " is set aside for this prediction";
  } else if (named && (held || !checking.launcherTables)) {
    // Reached without tables too: the manifest's language is then shown as the likely one, and the
    // reason names the condition it depends on.
    view.tag = languageTag(*named);
    view.from = "manifest";
    view.reason = lineText + (checking.launcherTables ? std::string()
                                                      : ", where the launcher holds a table for it or its language; "
                                                        "otherwise the player's display language decides");
  } else {
    // `tag` stays empty, since the display language is unknown. The two endings below tell a known
    // language without a table from a value that is no tag at all.
    view.from = "display";
    view.reason = "the player's display language decides";
    if (value) view.reason += " (" + lineText + (named ? " names no table of the launcher)" : " names no language)");
    if (checking.launcherTables) view.reason += "; [default] shown, give --language to see another";
  }
  if (checking.launcherTables) {
    // The same resolution that Checking::fail uses for the box, so the tables listed here are
    // those its text is looked for in. `view.tables` was set above under the same condition, so it
    // can be filled here.
    const ResolvedTexts texts = checking.boxTexts();
    for (std::uint16_t id : texts.order) view.tables->push_back(tableName(id));
    view.reason += ": " + tableList(texts.order);
  }
  checking.report.boxLanguage = std::move(view);
}

}  // namespace tollvane::check
