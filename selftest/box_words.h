// The words the self-test expects in a box, worked out on its own: the launcher's tables as the
// kit knows them (the build's own, or those read from a studio's launcher's file), and the order
// the documentation gives, read plainly here. The launcher's own choosing and falling back is
// never asked, so that a fault there shows as a difference instead of being expected.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/box_texts.h"

namespace tollvane::selftest {

// One table of a launcher's box texts: its language id, and each text by BoxText (empty: absent).
struct WordTable {
  std::uint16_t languageId = kDefaultLanguageId;
  std::array<std::string, kBoxTextCount> texts{};
};

// The tables a text is looked for in when the player's display language decides: the table of
// that very language; the region's nearest variant where Windows groups regions so (Hong Kong and
// Macao read Traditional Chinese, Singapore Simplified, Spanish outside Spain Latin-American
// Spanish); the other tables of the same language in the same script (for the languages the
// documentation lists as sharing an id or written in several scripts, only those of the display's
// own row), the one without a region first, then the language's own region, then by id;
// [default]. Only the tables held are listed.
std::vector<std::uint16_t> displayOrder(std::uint16_t displayLanguage, std::span<const WordTable> tables);

// Which tables the box of a case takes its words from: when the case's manifest names a
// language (`written`, that language's tables in order, [default] last) and the launcher holds
// any of those but [default], those; otherwise the display language's.
std::vector<std::uint16_t> wordsOrder(std::span<const std::uint16_t> written, std::uint16_t displayLanguage,
                                      std::span<const WordTable> tables);

// Each text from the first table of `order` that has it in a form the launcher can show (with
// {path}, {error} and {status} exactly where the text takes them), else the launcher's built-in words.
BoxTexts expectedWords(std::span<const std::uint16_t> order, std::span<const WordTable> tables);

// The tables of a launcher built from the studio's messages file (empty: none, the built-in words).
std::expected<std::vector<WordTable>, std::string> tablesOfMessagesFile(std::string_view bytes);

// The tables in string table blocks as a program's resources hold them.
struct ResourceBlock {
  std::uint16_t languageId;
  std::span<const std::uint8_t> bytes;
};
std::vector<WordTable> tablesOfBlocks(std::span<const ResourceBlock> blocks);

// "its [default] table", "its table for language 0x0407", "its built-in words": what decides the
// words of a box without a language line, for the head of the table.
std::string wordsSourceText(std::span<const std::uint16_t> order);

}  // namespace tollvane::selftest

#ifdef _WIN32

namespace tollvane::selftest {

// The tables the kit expects of the launcher in `path`: the words its build shipped when it is
// the very launcher that build packed into the kit (known by the file's SHA-256), else the string
// tables read from the file's resources, as for a studio's launcher dropped in.
struct LauncherWords {
  std::vector<WordTable> tables;
  bool fromBuild = false;
};
std::expected<LauncherWords, std::string> launcherWords(const std::string& path);

}  // namespace tollvane::selftest

#endif
