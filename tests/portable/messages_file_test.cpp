#include <gtest/gtest.h>

#include "launcher/box_texts.h"
#include "launcher/messages_file.h"

namespace tollvane {
namespace {

// Every fault the configure step refuses, with the line it names and what it says.
TEST(MessagesFile, RefusesEachFaultWithItsLineAndReason) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t line;
    std::string_view says;
  };
  const Case cases[] = {
      {"unknown key", "[default]\ncaption=N\ncaptoin=N\n", 3, "unknown key `captoin` (the keys are caption, no-folder"},
      {"unknown language", "[default]\ncaption=N\n\n[xx]\ncaption=N\n", 4, "unknown language tag [xx]"},
      {"underscore tag", "[pt_BR]\n", 1, "tags are written with '-', as in pt-BR"},
      {"repeated section", "[de]\ncaption=N\n[DE]\n", 3, "repeated section [DE] (the same language as [de] on line 1)"},
      {"repeated key", "[fr]\nmissing={path} a\nmissing={path} b\n", 3, "repeated key `missing` in [fr]"},
      {"key before a section", "# x\ncaption=N\n[default]\n", 2, "`caption` comes before the first [section]"},
      {"missing placeholder", "[default]\nmissing=The game is missing.\n", 2, "missing must hold {path} once; it holds none"},
      {"missing error", "[ja]\ncannot-start={path} を起動できません\n", 2, "cannot-start must hold {error} once"},
      {"repeated placeholder", "[default]\ncannot-start={path}: {error} ({error})\n", 2,
       "cannot-start must hold {error} once; it holds it 2 times"},
      {"placeholder out of place", "[default]\ncaption={path}\n", 2, "{path} has no value in caption"},
      {"stopped without its status", "[de]\nstopped=Das Spiel endete: {error}\n", 2, "stopped must hold {status} once"},
      {"status out of place", "[de]\ncrashed=Absturz ({status})\n", 2, "{status} has no value in crashed"},
      {"control character", "[default]\nnot-built=a\tb\n", 2, "control character U+0009 in the text of `not-built`"},
      {"carriage return inside", "[default]\nnot-built=a\rb\n", 2, "control character U+000D"},
      {"C1 control", "[default]\nnot-built=a\xC2\x85 b\n", 2, "control character U+0085"},
      {"not UTF-8", "[de]\ncaption=N\nnot-built=Gr\xFC\xDF" "e\n", 3, "text that is not UTF-8 (column 13)"},
      {"overlong UTF-8", "[de]\ncaption=\xC0\xAF\n", 2, "not UTF-8 (column 9)"},
      {"unknown escape", "[default]\nnot-built=C:\\Games\n", 2, "unknown escape \\G"},
      {"trailing backslash", "[default]\nnot-built=a\\\n", 2, "a backslash ends the text"},
      {"empty text", "[default]\ncaption=   \n", 2, "empty text for `caption`"},
      {"no equals sign", "[default]\njust words\n", 2, "neither a [section], a key=text line nor a # comment"},
      {"open section", "[default\n", 1, "a section header ends with ]"},
      {"too long", "[default]\nnot-built=" + std::string(65536, 'x') + "\n", 2, "longer than a string table holds"},
  };
  for (const Case& c : cases) {
    std::expected<MessagesFile, MessagesFileError> parsed = parseMessagesFile(c.bytes);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().line, c.line) << c.name;
    EXPECT_NE(parsed.error().what.find(c.says), std::string::npos) << c.name << ": " << parsed.error().what;
  }
}

TEST(MessagesFile, ReadsSectionsKeysEscapesAndTheFormsAroundThem) {
  // Mixes CR LF with plain line feeds and leaves the last line open. Unlike in the launch
  // manifest, a byte order mark, blanks around a key or a tag, and an indented '#' are all
  // accepted.
  std::string bytes =
      "\xEF\xBB\xBF# Nordlicht\r\n"
      "[default]\r\n"
      "  caption = Nordlicht \"Quest\"\r\n"
      "not-built=Line one.\\n\\nC:\\\\Games \\\\n is no break\r\n"
      "\t\r\n"
      "[ pt-BR ]\n"
      "# a comment\n"
      "  \t# an indented comment: missing=is no key\n"
      "missing={path} n\xC3\xA3o existe.\n"
      "cannot-start=N\xC3\xA3o foi poss\xC3\xADvel iniciar {path}: {error}";  // no line feed at the end
  std::expected<MessagesFile, MessagesFileError> parsed = parseMessagesFile(bytes);
  ASSERT_TRUE(parsed) << parsed.error().line << ": " << parsed.error().what;
  ASSERT_EQ(parsed->sections.size(), 2u);
  const MessagesSection& fallback = parsed->sections[0];
  EXPECT_EQ(fallback.languageId, kDefaultLanguageId);
  EXPECT_EQ(fallback.texts[0], std::optional<std::string>("Nordlicht \"Quest\""));
  // In the file, \n is a line break and a doubled backslash is one backslash. The pair is consumed
  // first, so \\n gives a backslash and the letter n, not a break.
  EXPECT_EQ(fallback.texts[2], std::optional<std::string>("Line one.\n\nC:\\Games \\n is no break"));
  // A key that the section leaves out stays without a value here; built-in words come in only with
  // stringTablesFor.
  EXPECT_FALSE(fallback.texts[1]);
  const MessagesSection& brazil = parsed->sections[1];
  EXPECT_EQ(brazil.tag, "pt-BR");
  EXPECT_EQ(brazil.languageId, 0x0416);
  EXPECT_EQ(brazil.line, 6u);
  EXPECT_EQ(brazil.texts[5], std::optional<std::string>("N\xC3\xA3o foi poss\xC3\xADvel iniciar {path}: {error}"));
}

// Section names ignore ASCII letter case, [default] as much as a language tag.
TEST(MessagesFile, SectionNamesIgnoreLetterCase) {
  struct Case {
    std::string_view header;
    std::uint16_t languageId;
  };
  // A Windows language id holds the sublanguage above the low ten bits: 0x0C07 is 3 * 0x400 + 7,
  // and 0x0416 is 1 * 0x400 + 0x16.
  const Case cases[] = {{"[Default]", kDefaultLanguageId}, {"[DEFAULT]", kDefaultLanguageId},
                        {"[De-at]", 0x0C07}, {"[PT-br]", 0x0416}, {"[zh-cn]", 0x0804}};
  for (const Case& c : cases) {
    std::expected<MessagesFile, MessagesFileError> parsed = parseMessagesFile(std::string(c.header) + "\ncaption=N\n");
    ASSERT_TRUE(parsed) << c.header << ": " << parsed.error().what;
    EXPECT_EQ(parsed->sections.at(0).languageId, c.languageId) << c.header;
  }
  // Both spellings name the same section, so the second header is refused as a repeat.
  std::expected<MessagesFile, MessagesFileError> twice = parseMessagesFile("[default]\ncaption=N\n[Default]\n");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().line, 3u);
}

// The [default] table is always complete; a language table holds only what its section gives,
// so that the launcher falls back text by text.
TEST(MessagesFile, TablesFillDefaultFromTheBuiltInWordsAndLeaveLanguagesAsWritten) {
  // The sections stand in the order ja, default, de, so the order of the tables cannot come from
  // the file.
  std::expected<MessagesFile, MessagesFileError> parsed =
      parseMessagesFile("[ja]\ncaption=N\xE3\x83\x8E\n[default]\ncaption=Nordlicht\n[de]\nno-folder=kein Ordner\n");
  ASSERT_TRUE(parsed);
  std::vector<StringTable> tables = stringTablesFor(*parsed);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].languageId, kDefaultLanguageId);
  EXPECT_EQ(tables[0].strings[1], u"Nordlicht");
  // The section gives only a caption, so this text and the next are the built-in ones.
  EXPECT_EQ(tables[0].strings[3], u"The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.");
  EXPECT_EQ(tables[0].strings[6], u"Could not start {path}: {error}");
  EXPECT_EQ(tables[1].languageId, 0x0007) << "languages by id";
  EXPECT_EQ(tables[1].strings[2], u"kein Ordner");
  // A missing text in a language table is an empty string, not the default's caption.
  EXPECT_EQ(tables[1].strings[1], u"");
  EXPECT_EQ(tables[2].languageId, 0x0011);
  // The three UTF-8 bytes E3 83 8E become the single UTF-16 unit U+30CE.
  EXPECT_EQ(tables[2].strings[1], u"N\u30CE");

  // An empty file is valid and still gives one table, the default one, with a text for each entry
  // of boxTextTable.
  std::expected<MessagesFile, MessagesFileError> empty = parseMessagesFile("");
  ASSERT_TRUE(empty);
  std::vector<StringTable> builtIn = stringTablesFor(*empty);
  ASSERT_EQ(builtIn.size(), 1u);
  for (const BoxTextInfo& info : boxTextTable()) EXPECT_FALSE(builtIn[0].strings[info.stringId].empty()) << info.key;
}

TEST(MessagesFile, ResourceScriptQuotesWhatTheResourceCompilerWouldRead) {
  // Only strings 1 and 3 are set, and the script skips the empty ones. A quote is doubled, a
  // backslash is doubled, a line feed is written as \n, and U+00FC goes out as the UTF-8 bytes C3
  // BC. The id 0x0C07 is split into its primary language 7 and sublanguage 3.
  StringTable table{0x0C07, {}};
  table.strings[1] = u"Say \"hi\" C:\\x";
  table.strings[3] = u"one\ntwo \u00FC";
  std::string script = resourceScriptFor(std::vector<StringTable>{table});
  EXPECT_EQ(script,
            "// [de-AT]\nSTRINGTABLE\nLANGUAGE 7, 3\nBEGIN\n"
            "  1, \"Say \"\"hi\"\" C:\\\\x\"\n"
            "  3, \"one\\ntwo \xC3\xBC\"\n"
            "END\n\n");
}

}  // namespace
}  // namespace tollvane
