// The studio's messages file (TOLLVANE_MESSAGES): the box texts in its own words, per language,
// read and checked when the launcher is configured, and turned into the string tables of the
// launcher's resource script.
//
//   # Nordlicht's boxes
//   [default]
//   caption=Nordlicht
//   not-built=Nordlicht is not installed completely.\nRun the Nordlicht installer again.
//   [de]
//   caption=Nordlicht
//   missing={path} fehlt.\n\nBitte installieren Sie Nordlicht erneut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/box_texts.h"

namespace tollvane {

struct MessagesSection {
  std::string tag;  // as written: "default", "de", "pt-BR"
  std::uint16_t languageId = kDefaultLanguageId;
  std::size_t line = 0;
  std::array<std::optional<std::string>, kBoxTextCount> texts;  // UTF-8, escapes resolved
};

struct MessagesFile {
  std::vector<MessagesSection> sections;  // in the file's order
};

// What is wrong, and where: `line` counts from 1.
struct MessagesFileError {
  std::size_t line = 0;
  std::string what;
};

// One language's texts as they go into a string table block: 16 strings, an absent one empty.
struct StringTable {
  std::uint16_t languageId;
  std::array<std::u16string, 16> strings;
};

// The bytes of a string table block as the resource holds it.
std::vector<std::uint8_t> stringBlockBytes(const std::array<std::u16string, 16>& strings);

// Why a text cannot serve for `text`, or nothing when it can: a placeholder missing, repeated,
// or out of place ({path} in the caption, say).
std::optional<std::string> placeholderProblem(BoxText text, std::string_view words);

// Reads the file's bytes. Refused: text that is not UTF-8, a control character, a line outside
// the forms (section, key=text, comment, blank), an unknown or repeated section, a key outside a
// section, an unknown or repeated key, an empty text, an unknown escape, a placeholder that is
// missing, repeated or out of place, a text too long for a string table.
std::expected<MessagesFile, MessagesFileError> parseMessagesFile(std::string_view bytes);

// The string tables of a launcher built from the file: the [default] table first, complete (a
// text the file leaves out there has the built-in words), then one table per language section,
// by language id, holding the texts that section gives. A file of nothing gives the [default]
// table with the built-in words.
std::vector<StringTable> stringTablesFor(const MessagesFile& file);

// The STRINGTABLE statements of a resource script (UTF-8, for `#pragma code_page(65001)`).
std::string resourceScriptFor(std::span<const StringTable> tables);

}  // namespace tollvane
