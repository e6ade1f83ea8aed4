#include <gtest/gtest.h>

#include "launcher/box_texts.h"
#include "launcher/languages.h"
#include "launcher/messages.h"
#include "launcher/messages_file.h"
#include "tests/support/regional_texts.h"

namespace tollvane {
namespace {

std::uint16_t id(std::string_view tag) {
  if (tag == "default") return kDefaultLanguageId;
  std::optional<std::uint16_t> found = languageIdForTag(tag);
  EXPECT_TRUE(found) << tag;
  return found.value_or(0xFFFF);
}

std::vector<StringBlock> blocksOf(std::initializer_list<std::string_view> tags) {
  std::vector<StringBlock> blocks;
  for (std::string_view tag : tags) blocks.push_back({id(tag), {}});
  return blocks;
}

TEST(ChooseLanguage, ExactThenRegionalParentThenSameLanguageThenDefault) {
  struct Case {
    std::uint16_t player;
    std::initializer_list<std::string_view> available;
    std::optional<std::string_view> chosen;
  };
  const Case cases[] = {
      {0x0407, {"default", "de", "fr"}, "de"},                   // de-DE reads [de]
      {0x0C07, {"default", "de", "de-AT"}, "de-AT"},             // the exact region first
      {0x0C07, {"default", "de-CH", "de-DE"}, "de-DE"},          // no [de]: the language's primary region
      {0x0C07, {"default", "de-CH", "de", "de-DE"}, "de"},       // the region-neutral table before both
      {0x0416, {"default", "de", "fr", "ja"}, "default"},        // pt-BR, no Portuguese at all
      {0x0416, {"default", "pt"}, "pt"},                         // pt-BR reads [pt]
      {0x0816, {"default", "pt", "pt-BR"}, "pt"},                // pt-PT does not read Brazilian
      {0x080A, {"default", "es", "es-419"}, "es-419"},           // es-MX reads Latin-American Spanish
      {0x0C0A, {"default", "es", "es-419"}, "es"},               // Spain does not
      {0x040A, {"default", "es", "es-419"}, "es"},               // nor Spain in the traditional sort order
      {0x0C04, {"default", "zh-CN", "zh-TW"}, "zh-TW"},          // Hong Kong reads Traditional
      {0x1004, {"default", "zh-CN", "zh-TW"}, "zh-CN"},          // Singapore reads Simplified
      {0x0411, {"default"}, "default"},
      {0x0411, {"de", "fr"}, std::nullopt},                      // a table edited away: no default
      {0x0411, {}, std::nullopt},                                // a program without tables
      {0x0000, {"de", "default"}, "default"},                    // a neutral player is no language
  };
  for (const Case& c : cases) {
    std::vector<StringBlock> blocks = blocksOf(c.available);
    std::optional<std::uint16_t> chosen = chooseLanguage(c.player, blocks);
    std::optional<std::uint16_t> expected;
    if (c.chosen) expected = id(*c.chosen);
    EXPECT_EQ(chosen, expected) << "player " << languageTag(c.player);
  }
}

// A language's other tables only in the player's own language and script; the ids here are
// tables a resource editor can add as well as a messages file.
TEST(LanguageOrder, FallsBackAcrossALanguagesTablesWithinOneScriptOnly) {
  struct Case {
    const char* player;
    std::uint16_t playerId;
    std::vector<std::uint16_t> available;
    std::vector<std::uint16_t> order;
  };
  const std::vector<Case> cases = {
      {"zh-CN", 0x0804, {0x0000, 0x0404}, {0x0000}},
      {"zh-CN", 0x0804, {0x0000, 0x0404, 0x0004, 0x1004}, {0x0004, 0x1004, 0x0000}},
      {"zh-TW", 0x0404, {0x0000, 0x0804, 0x0C04, 0x7C04}, {0x7C04, 0x0C04, 0x0000}},
      {"zh-MO", 0x1404, {0x0000, 0x0804, 0x0C04, 0x0404}, {0x0404, 0x0C04, 0x0000}},
      {"zh-SG", 0x1004, {0x0000, 0x0404, 0x0804}, {0x0804, 0x0000}},
      {"hr-HR", 0x041A, {0x0000, 0x001A, 0x241A, 0x141A}, {0x001A, 0x0000}},
      {"sr-Latn-RS", 0x241A, {0x0000, 0x001A, 0x041A}, {0x0000}},
      {"sr-Latn-RS", 0x241A, {0x0000, 0x001A, 0x081A, 0x281A, 0x701A, 0x6C1A}, {0x701A, 0x081A, 0x0000}},
      {"sr-Cyrl-RS", 0x281A, {0x0000, 0x001A, 0x081A, 0x0C1A, 0x6C1A}, {0x6C1A, 0x0C1A, 0x0000}},
      {"bs-Latn-BA", 0x141A, {0x0000, 0x001A, 0x701A, 0x681A, 0x201A}, {0x681A, 0x0000}},
      {"uz-Cyrl-UZ", 0x0843, {0x0000, 0x0443, 0x0043, 0x7843}, {0x7843, 0x0000}},
      {"az-Latn-AZ", 0x042C, {0x0000, 0x082C, 0x002C}, {0x002C, 0x0000}},
      {"mn-MN", 0x0450, {0x0000, 0x0850, 0x0050}, {0x0050, 0x0000}},
      {"smj-NO", 0x103B, {0x0000, 0x043B, 0x7C3B, 0x143B}, {0x7C3B, 0x143B, 0x0000}},  // Lule Sami, not Northern
      // One language in one script, as ever: every table of the primary language.
      {"de-LU", 0x1007, {0x0000, 0x0407, 0x0C07, 0x0007}, {0x0007, 0x0407, 0x0C07, 0x0000}},
      {"nn-NO", 0x0814, {0x0000, 0x0414}, {0x0414, 0x0000}},  // Norwegian is one language
      // An id of a language the writing table lists but does not know: its own table alone.
      {"zh, unknown region", 0x3C04, {0x0000, 0x3C04, 0x0404, 0x0804}, {0x3C04, 0x0000}},
  };
  for (const Case& c : cases) {
    std::vector<StringBlock> blocks;
    for (std::uint16_t languageId : c.available) blocks.push_back({languageId, {}});
    EXPECT_EQ(languageOrder(c.playerId, blocks), c.order) << c.player;
  }
}

// A tag of the table as listed; any region of a language the table knows as that language, through
// the region's nearest variant; a script where the language is written in more than one.
TEST(BoxLanguageForTag, ReadsAnyRegionOfAKnownLanguage) {
  struct Case {
    std::string_view tag;
    std::optional<std::string_view> readAs;
  };
  const Case cases[] = {
      {"de-AT", "de-AT"},
      {"sv-FI", "sv"},
      {"SV-fi", "sv"},
      {"de-LU", "de"},
      {"de-419", "de"},
      {"pt-AO", "pt"},
      {"en-IN", "en"},
      {"nb-SJ", "nb"},
      {"hr-BA", "hr"},
      {"hr-Latn-HR", "hr"},
      {"es-AR", "es-419"},  // Spanish outside Spain, as a display in es-AR reads
      {"es-US", "es-419"},
      {"es-ES", "es-ES"},
      {"zh-SG", "zh-CN"},
      {"zh-MO", "zh-TW"},
      {"zh-Hans", "zh-CN"},
      {"zh-Hant", "zh-TW"},
      {"zh-Hant-HK", "zh-HK"},
      {"zh-Hans-HK", "zh-CN"},
      {"zh-Hant-SG", "zh-TW"},
      {"zh-hant-mo", "zh-TW"},
      // Nothing to read: which Chinese, no script of the language, a language the table lacks.
      {"zh-US", std::nullopt},
      {"zh", std::nullopt},
      {"hr-Cyrl", std::nullopt},
      {"de-Latn-LU", std::nullopt},
      {"sr-RS", std::nullopt},
      {"sr-Latn-RS", std::nullopt},
      {"xx-FI", std::nullopt},
      // Not well formed.
      {"", std::nullopt},
      {"sv_FI", std::nullopt},
      {"sv-", std::nullopt},
      {"-FI", std::nullopt},
      {"sv--FI", std::nullopt},
      {"sv-FIN", std::nullopt},
      {"sv-F1", std::nullopt},
      {"s-FI", std::nullopt},
      {"svxx-FI", std::nullopt},
      {"sv-FI-x", std::nullopt},
      {"sv-Latn-FI-x", std::nullopt},
      {" sv-FI", std::nullopt},
      {"zh-Hant-M0", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::uint16_t> expected;
    if (c.readAs) expected = id(*c.readAs);
    EXPECT_EQ(boxLanguageForTag(c.tag), expected) << c.tag;
  }
  EXPECT_EQ(displayLanguageForText("0x241A"), std::optional<std::uint16_t>(0x241A));
  EXPECT_EQ(displayLanguageForText("0X081d"), std::optional<std::uint16_t>(0x081D));
  EXPECT_EQ(displayLanguageForText("sv-FI"), std::optional<std::uint16_t>(0x001D));
  for (std::string_view text : {"0x0000", "0x0400", "0x241", "0x241AB", "0x24G1", "241A"}) {
    EXPECT_EQ(displayLanguageForText(text), std::nullopt) << text;
  }
}

// The writing table is what the order reads: each row's id of its stated primary language, every
// primary language it lists written out for each of its ids the table has, no id twice.
TEST(LanguageWriting, RowsAreUniqueAndEveryTagOfAListedLanguageHasItsWriting) {
  std::vector<std::uint16_t> seen;
  for (const LanguageWriting& writing : languageWritingTable()) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), writing.languageId), 0) << std::hex << writing.languageId;
    seen.push_back(writing.languageId);
    EXPECT_EQ(std::string_view(writing.script).size(), 4u) << std::hex << writing.languageId;
    EXPECT_TRUE(sameWriting(writing.languageId, writing.languageId));
  }
  for (const LanguageInfo& language : languageTable()) {
    const std::uint16_t primary = language.languageId & 0x03FF;
    const bool listed = std::any_of(seen.begin(), seen.end(), [&](std::uint16_t id) { return (id & 0x03FF) == primary; });
    if (listed) EXPECT_NE(std::find(seen.begin(), seen.end(), language.languageId), seen.end()) << language.tag;
  }
}

TEST(FillPlaceholders, ReplacesEachPlaceholderOnceInOnePass) {
  EXPECT_EQ(fillPlaceholders("Could not start {path}: {error}", "C:\\g\\x.exe", "Access denied. (os error 5)"),
            "Could not start C:\\g\\x.exe: Access denied. (os error 5)");
  // A path or an error that reads like a placeholder is shown as it is.
  EXPECT_EQ(fillPlaceholders("{path}: {error}", "C:\\{error}\\x.exe", "{path}"), "C:\\{error}\\x.exe: {path}");
  EXPECT_EQ(fillPlaceholders("{error} before {path}", "P", "E"), "E before P");
  EXPECT_EQ(fillPlaceholders("{pat} {path", "P", "E"), "{pat} {path");
  EXPECT_EQ(fillPlaceholders("{error} ({status})", "", "{status}", "0xC0000135"), "{status} (0xC0000135)");
}

TEST(PlaceholdersFit, EachTextTakesItsOwnPlaceholdersExactlyOnce) {
  struct Case {
    BoxText text;
    std::string_view words;
    bool fits;
  };
  const Case cases[] = {
      {BoxText::Caption, "Nordlicht", true},
      {BoxText::Caption, "Nordlicht {path}", false},
      {BoxText::NotBuilt, "Run setup.", true},
      {BoxText::NotBuilt, "{error}", false},
      {BoxText::Missing, "{path} fehlt.", true},
      {BoxText::Missing, "fehlt.", false},
      {BoxText::Missing, "{path} {path}", false},
      {BoxText::Missing, "{path} {error}", false},
      {BoxText::CannotStart, "{error} / {path}", true},
      {BoxText::CannotStart, "{path}", false},
      {BoxText::CannotStart, "{path} {error} {error}", false},
      {BoxText::Stopped, "{error} ({status})", true},
      {BoxText::Stopped, "{error}", false},
      {BoxText::Stopped, "{status} {status} {error}", false},
      {BoxText::Stopped, "{path}: {error} ({status})", false},
      {BoxText::CannotStart, "{path}: {error} {status}", false},
      {BoxText::Crashed, "Das Spiel ist abgest\xC3\xBCrzt.", true},
      {BoxText::Crashed, "Crashed with {status}.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(placeholdersFit(c.text, c.words), c.fits) << c.words;
}

TEST(BlockString, ReadsTheStringAtItsIndexAndNothingPastTheEnd) {
  std::array<std::u16string, 16> strings;
  strings[1] = u"Nordlicht";
  strings[6] = u"{path} \U0001F3AE {error}";
  strings[15] = u"last";
  std::vector<std::uint8_t> bytes = stringBlockBytes(strings);
  EXPECT_EQ(blockString(bytes, 1), u"Nordlicht");
  EXPECT_EQ(blockString(bytes, 6), u"{path} \U0001F3AE {error}");
  EXPECT_EQ(blockString(bytes, 15), u"last");
  EXPECT_EQ(blockString(bytes, 2), u"");
  EXPECT_EQ(blockString(bytes, 16), u"") << "past the 16 strings";
  // A block cut inside a string, or inside a length, gives nothing for it rather than a part.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 2 + 2 + 6);
  EXPECT_EQ(blockString(cut, 0), u"");
  EXPECT_EQ(blockString(cut, 1), u"");
  EXPECT_EQ(blockString(std::span<const std::uint8_t>(bytes.data(), 1), 0), u"");
  EXPECT_EQ(blockString({}, 0), u"");
}

struct OwnedBlock {
  std::uint16_t languageId;
  std::vector<std::uint8_t> bytes;
};

std::vector<OwnedBlock> ownedBlocks(const std::vector<StringTable>& tables) {
  std::vector<OwnedBlock> owned;
  for (const StringTable& table : tables) owned.push_back({table.languageId, stringBlockBytes(table.strings)});
  return owned;
}

std::vector<StringBlock> views(const std::vector<OwnedBlock>& owned) {
  std::vector<StringBlock> blocks;
  for (const OwnedBlock& block : owned) blocks.push_back({block.languageId, block.bytes});
  return blocks;
}

// Each text comes from the player's table, else [default], else the built-in words; a text that
// does not fit (a resource editor checks nothing) is passed over like a missing one.
TEST(ResolveBoxTexts, FallsBackTextByText) {
  StringTable fallback{kDefaultLanguageId, {}};
  fallback.strings[1] = u"Nordlicht";
  fallback.strings[5] = u"{path} is gone.";
  StringTable german{0x0007, {}};
  german.strings[3] = u"Nicht fertig.";
  german.strings[6] = u"{path} startet nicht.";  // no {error}: unfit
  german.strings[5] = u"{path} fehlt.";
  std::vector<OwnedBlock> owned = ownedBlocks({fallback, german});
  std::vector<StringBlock> blocks = views(owned);

  ResolvedTexts texts = resolveBoxTexts(blocks, 0x0C07);
  EXPECT_EQ(texts.languageId, std::optional<std::uint16_t>(0x0007));
  EXPECT_EQ(textOf(texts.texts, BoxText::Caption), "Nordlicht");
  EXPECT_EQ(textOf(texts.texts, BoxText::NotBuilt), "Nicht fertig.");
  EXPECT_EQ(textOf(texts.texts, BoxText::Missing), "{path} fehlt.");
  EXPECT_EQ(textOf(texts.texts, BoxText::CannotStart), "Could not start {path}: {error}");
  EXPECT_EQ(textOf(texts.texts, BoxText::NoFolder), "no folder");

  ResolvedTexts french = resolveBoxTexts(blocks, 0x040C);
  EXPECT_EQ(french.languageId, std::optional<std::uint16_t>(kDefaultLanguageId));
  EXPECT_EQ(textOf(french.texts, BoxText::Missing), "{path} is gone.");
  EXPECT_EQ(textOf(french.texts, BoxText::NotBuilt), boxTextInfo(BoxText::NotBuilt).builtIn);

  ResolvedTexts none = resolveBoxTexts({}, 0x0407);
  EXPECT_FALSE(none.languageId);
  EXPECT_EQ(none.texts, builtInBoxTexts());
}

// Each text down the order exact language and region, the language, [default]; the manifest's
// language instead of the display's where the program has a table for it. The same cases drive
// tollvane-check's prediction (tests/check/launcher_texts_test.cpp).
TEST(ResolveBoxTexts, RegionalSectionsFallBackToTheirLanguageBeforeDefault) {
  std::expected<MessagesFile, MessagesFileError> file = parseMessagesFile(samples::kRegionalMessages);
  ASSERT_TRUE(file) << file.error().line << ": " << file.error().what;
  std::vector<OwnedBlock> owned = ownedBlocks(stringTablesFor(*file));
  std::vector<StringBlock> blocks = views(owned);
  for (const samples::RegionalCase& c : samples::regionalCases()) {
    const std::optional<std::uint16_t> display =
        c.display.empty() ? std::optional<std::uint16_t>(kDefaultLanguageId) : displayLanguageForText(c.display);
    ASSERT_TRUE(display) << c.display;
    const std::optional<std::uint16_t> named = boxLanguageForTag(c.manifestLanguage);
    ResolvedTexts texts = resolveBoxTexts(blocks, *display, named);
    const std::string which = "display " + std::string(c.display) + ", language=" + std::string(c.manifestLanguage);
    EXPECT_EQ(textOf(texts.texts, BoxText::Caption), c.caption) << which;
    EXPECT_EQ(textOf(texts.texts, BoxText::Missing), c.missing) << which;
    const bool byManifest = named && holdsLanguage(*named, blocks);
    EXPECT_EQ(texts.source, byManifest ? BoxLanguageSource::Manifest : BoxLanguageSource::Display) << which;
  }
  // A text passed over for a placeholder a resource editor broke comes from the next table down,
  // the language's before [default].
  std::vector<StringTable> tables = stringTablesFor(*file);
  for (StringTable& table : tables) {
    if (table.languageId == 0x0C07) table.strings[5] = u"(path) fehlt in \u00d6sterreich.";
  }
  std::vector<OwnedBlock> edited = ownedBlocks(tables);
  EXPECT_EQ(textOf(resolveBoxTexts(views(edited), 0x0C07).texts, BoxText::Missing), "{path} fehlt.");
  EXPECT_EQ(resolveBoxTexts(views(edited), 0x0C07).order, (std::vector<std::uint16_t>{0x0C07, 0x0007, kDefaultLanguageId}));
}

TEST(FailureText, PutsTheFailureIntoTheChosenWords) {
  BoxTexts texts = builtInBoxTexts();
  texts[static_cast<std::size_t>(BoxText::Missing)] = "{path} fehlt.";
  texts[static_cast<std::size_t>(BoxText::CannotStart)] = "{path} startet nicht: {error}";
  texts[static_cast<std::size_t>(BoxText::NoFolder)] = "kein Ordner";
  EXPECT_EQ(failureText(executableMissingFailure("C:\\g\\x.exe"), texts), "C:\\g\\x.exe fehlt.");
  EXPECT_EQ(failureText(startFailure("C:\\g\\x.exe", SystemError::fromKind(SystemErrorKind::OutOfMemory)), texts),
            "C:\\g\\x.exe startet nicht: out of memory");
  EXPECT_EQ(failureText(noFolderFailure(), texts), "kein Ordner");
  // Message 1 is the system's text alone, in any words.
  auto error = SystemError::fromKind(SystemErrorKind::OutOfMemory);
  EXPECT_EQ(failureText(ownPathFailure(error), texts), "out of memory");
}

TEST(Languages, TagsAreUniqueAndReadWithoutRegardToCase) {
  for (const LanguageInfo& language : languageTable()) {
    EXPECT_EQ(languageIdForTag(language.tag), language.languageId) << language.tag;
    EXPECT_EQ(languageTag(language.languageId), language.tag);
  }
  EXPECT_EQ(languageIdForTag("PT-br"), std::optional<std::uint16_t>(0x0416));
  EXPECT_EQ(languageIdForTag("pt_BR"), std::nullopt);
  EXPECT_EQ(languageIdForTag("xx"), std::nullopt);
  EXPECT_EQ(languageTag(0x0C1A), "0x0C1A");
  // Every language the issue names a launcher must know.
  for (std::string_view tag : {"ar", "bg", "cs", "da", "de", "el", "en", "es", "es-419", "fi", "fr", "hu", "id", "it",
                               "ja", "ko", "nl", "no", "pl", "pt", "pt-BR", "ro", "ru", "sv", "th", "tr", "uk", "vi",
                               "zh-CN", "zh-TW"}) {
    EXPECT_TRUE(languageIdForTag(tag)) << tag;
  }
}

}  // namespace
}  // namespace tollvane
