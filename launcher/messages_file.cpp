/*
 * Reads a messages file into checked texts per language, then lays those out as string tables,
 * either as the bytes of a block or as resource script statements. parseMessagesFile cuts the
 * bytes into lines and feeds them to one Parser, whose line() sorts each by its form and passes it
 * to section() or entry(). An entry goes into the section opened last, so the order of lines
 * matters. The first problem ends the parse and travels up as the error, with no partial result.
 * stringTablesFor relies on what the parse refused: ids do not repeat, and an empty string can
 * stand for an absent text.
 */
#include "launcher/messages_file.h"

#include <algorithm>

#include "launcher/languages.h"
#include "platform/wide.h"
#include "platform/ascii.h"

namespace tollvane {
namespace {

constexpr std::size_t kMaxUnits = 0xFFFF;  // a string table entry's length is one 16-bit count

std::unexpected<MessagesFileError> refuse(std::size_t line, std::string what) {
  return std::unexpected(MessagesFileError{line, std::move(what)});
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Writes four digits, highest first: 0x85 becomes U+0085. A code above 0xFFFF would lose its upper
// digits; controlCharacter returns nothing above 0x9F.
std::string hexCode(std::uint32_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "U+";
  for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(code >> shift) & 0xF];
  return text;
}

// The first control character of a UTF-8 text: C0, DEL or C1.
std::optional<std::uint32_t> controlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // A tab counts as a control character too. Tabs around a text are trimmed off before this
    // check, so only one inside the text is refused.
    if (byte < 0x20 || byte == 0x7F) return byte;
    // C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      // After the lead byte C2 the second byte equals the code point, so it is returned undecoded:
      // C2 85 is U+0085.
      if (next >= 0x80 && next <= 0x9F) return next;
    }
  }
  return std::nullopt;
}

// A required placeholder must occur exactly once, any other not at all. Returns the message for
// the broken rule, or nothing when the words keep it.
std::optional<std::string> placeholderRule(std::string_view key, std::string_view words,
                                           std::string_view placeholder, bool required) {
  std::size_t count = 0;
  for (std::size_t at = words.find(placeholder); at != std::string_view::npos;
       at = words.find(placeholder, at + placeholder.size())) {
    ++count;
  }
  if (required && count == 0) return std::string(key) + " must hold " + std::string(placeholder) + " once; it holds none";
  if (required && count > 1) {
    return std::string(key) + " must hold " + std::string(placeholder) + " once; it holds it " + std::to_string(count) +
           " times";
  }
  if (!required && count > 0) return std::string(placeholder) + " has no value in " + std::string(key);
  return std::nullopt;
}

std::optional<BoxText> boxTextForKey(std::string_view key) {
  for (const BoxTextInfo& info : boxTextTable()) {
    if (info.key == key) return info.text;
  }
  return std::nullopt;
}

std::string keyList() {
  std::string list;
  for (const BoxTextInfo& info : boxTextTable()) list += (list.empty() ? "" : ", ") + std::string(info.key);
  return list;
}

// \n is a line break and \\ a backslash; nothing else follows a backslash.
std::expected<std::string, std::string> unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Tested before the index moves on, since the next character would lie past the end.
    if (i + 1 == text.size()) return std::unexpected("a backslash ends the text (write \\\\ for a backslash)");
    char next = text[++i];
    if (next == 'n') {
      out += '\n';
    } else if (next == '\\') {
      out += '\\';
    } else {
      return std::unexpected("unknown escape \\" + std::string(1, next) +
                             " (\\n is a line break, \\\\ a backslash)");
    }
  }
  return out;
}

struct Parser {
  MessagesFile file;

  std::expected<void, MessagesFileError> section(std::size_t line, std::string_view tag) {
    // Section names, [default] included, ignore ASCII letter case, as language tags do.
    std::optional<std::uint16_t> id =
        equalIgnoringAsciiCase(tag, "default") ? std::optional<std::uint16_t>(kDefaultLanguageId) : languageIdForTag(tag);
    if (!id) {
      std::string hint = tag.find('_') != std::string_view::npos ? " (tags are written with '-', as in pt-BR)" : "";
      return refuse(line, "unknown language tag [" + std::string(tag) + "]" + hint +
                              "; docs/studio.md lists the languages a launcher knows");
    }
    for (const MessagesSection& earlier : file.sections) {
      // Compared by id and not by tag, so [de] and [DE] count as one language. stringTablesFor
      // depends on this for one table per language.
      if (earlier.languageId == *id) {
        return refuse(line, "repeated section [" + std::string(tag) + "] (the same language as [" + earlier.tag +
                                "] on line " + std::to_string(earlier.line) + ")");
      }
    }
    file.sections.push_back(MessagesSection{std::string(tag), *id, line, {}});
    return {};
  }

  std::expected<void, MessagesFileError> entry(std::size_t line, std::string_view key, std::string_view raw) {
    if (file.sections.empty()) return refuse(line, "`" + std::string(key) + "` comes before the first [section]");
    std::optional<BoxText> text = boxTextForKey(key);
    if (!text) return refuse(line, "unknown key `" + std::string(key) + "` (the keys are " + keyList() + ")");
    MessagesSection& current = file.sections.back();
    // A reference into the open section: the slot is filled only at the end, after every check has
    // passed, and a filled slot is what marks a key as repeated.
    std::optional<std::string>& slot = current.texts[static_cast<std::size_t>(*text)];
    if (slot) return refuse(line, "repeated key `" + std::string(key) + "` in [" + current.tag + "]");
    // Must look at the raw text: once unescaped, a written \n is a real line feed and would itself
    // be refused as a control character.
    if (auto control = controlCharacter(raw)) {
      return refuse(line, "control character " + hexCode(*control) + " in the text of `" + std::string(key) + "`");
    }
    std::expected<std::string, std::string> words = unescaped(raw);
    if (!words) return refuse(line, words.error());
    if (words->empty()) return refuse(line, "empty text for `" + std::string(key) + "`");
    if (auto problem = placeholderProblem(*text, *words)) return refuse(line, *problem);
    // The limit counts UTF-16 units, not bytes or characters, so the text is converted just to
    // measure it. A character beyond U+FFFF takes two units.
    std::u16string units;
    appendWideUnits(units, *words);
    if (units.size() > kMaxUnits) {
      return refuse(line, "the text of `" + std::string(key) + "` is longer than a string table holds (" +
                              std::to_string(kMaxUnits) + " UTF-16 units)");
    }
    slot = std::move(*words);
    return {};
  }

  std::expected<void, MessagesFileError> line(std::size_t number, std::string_view text) {
    std::string_view content = trimmed(text);
    if (content.empty() || content.front() == '#') return {};
    if (content.front() == '[') {
      // A lone "[" fails here as well, so the content has at least two characters below and size()
      // - 2 cannot wrap around.
      if (content.back() != ']') return refuse(number, "a section header ends with ]");
      return section(number, trimmed(content.substr(1, content.size() - 2)));
    }
    // The first equals sign splits the line and later ones belong to the text: "caption=a=b" gives
    // the key "caption" and the text "a=b".
    std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      return refuse(number, "neither a [section], a key=text line nor a # comment");
    }
    std::string_view key = trimmed(content.substr(0, equals));
    std::string_view value = content.substr(equals + 1);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    return entry(number, key, value);
  }
};

// Counts the newlines before the offset, so a byte on the first line gives 1.
std::size_t lineAt(std::string_view bytes, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Writes a quoted resource script string, where a quote is doubled, a backslash is doubled and a
// line feed becomes \n. Left raw, a quote would end the string early. Other characters go out as
// their UTF-8 bytes.
void appendRcString(std::string& out, std::u16string_view units) {
  out += '"';
  for (char c : fromWide(units)) {
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

std::vector<std::uint8_t> stringBlockBytes(const std::array<std::u16string, 16>& strings) {
  std::vector<std::uint8_t> bytes;
  // Low byte first, whatever the machine's own order: 0x00E9 becomes E9 00.
  auto put = [&](char16_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (const std::u16string& string : strings) {
    // Each string is its unit count followed by the units, without a terminator, so an absent one
    // still takes two zero bytes and keeps the later ones in their positions. The count has 16
    // bits, which is the reason for kMaxUnits in the parser.
    put(static_cast<char16_t>(string.size()));
    for (char16_t unit : string) put(unit);
  }
  return bytes;
}

std::optional<std::string> placeholderProblem(BoxText text, std::string_view words) {
  const BoxTextInfo& info = boxTextInfo(text);
  for (std::size_t i = 0; i < std::size(kPlaceholders); ++i) {
    if (auto problem = placeholderRule(info.key, words, kPlaceholders[i], holdsPlaceholder(info, i))) return problem;
  }
  return std::nullopt;
}

std::expected<MessagesFile, MessagesFileError> parseMessagesFile(std::string_view bytes) {
  if (std::size_t valid = validUtf8Length(bytes); valid < bytes.size()) {
    std::size_t newline = valid == 0 ? std::string_view::npos : bytes.rfind('\n', valid - 1);
    std::size_t column = valid - (newline == std::string_view::npos ? 0 : newline + 1) + 1;
    return refuse(lineAt(bytes, valid), "text that is not UTF-8 (column " + std::to_string(column) + ")");
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // as Notepad saves it
  Parser parser;
  std::size_t number = 0;
  // The test on number lets an empty file pass once, as a single blank line. A newline at the very
  // end of the file starts no further line.
  while (!bytes.empty() || number == 0) {
    ++number;
    std::size_t end = bytes.find('\n');
    std::string_view text = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // Takes the CR of a CRLF line end. A CR elsewhere in a text stays and is refused as a control
    // character.
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (auto done = parser.line(number, text); !done) return std::unexpected(done.error());
    if (end == std::string_view::npos) break;
  }
  return std::move(parser.file);
}

std::vector<StringTable> stringTablesFor(const MessagesFile& file) {
  StringTable fallback{kDefaultLanguageId, {}};
  std::vector<StringTable> languages;
  for (const BoxTextInfo& info : boxTextTable()) appendWideUnits(fallback.strings[info.stringId], info.builtIn);
  for (const MessagesSection& section : file.sections) {
    StringTable table{section.languageId, {}};
    for (const BoxTextInfo& info : boxTextTable()) {
      // Two numberings meet here: the parsed texts are indexed by BoxText, the table's strings by
      // string id.
      const std::optional<std::string>& words = section.texts[static_cast<std::size_t>(info.text)];
      if (!words) continue;
      table.strings[info.stringId].clear();
      appendWideUnits(table.strings[info.stringId], *words);
    }
    // The [default] section gets no table of its own. Its texts replace the built-in ones in the
    // fallback, wherever the section stands in the file.
    if (section.languageId == kDefaultLanguageId) {
      for (const BoxTextInfo& info : boxTextTable()) {
        if (!table.strings[info.stringId].empty()) fallback.strings[info.stringId] = table.strings[info.stringId];
      }
    } else {
      languages.push_back(std::move(table));
    }
  }
  // The fallback is inserted after the sort, so it comes first whatever its id. Ids are unique, so
  // the order is the same on every run.
  std::sort(languages.begin(), languages.end(),
            [](const StringTable& a, const StringTable& b) { return a.languageId < b.languageId; });
  languages.insert(languages.begin(), std::move(fallback));
  return languages;
}

std::string resourceScriptFor(std::span<const StringTable> tables) {
  std::string script;
  for (const StringTable& table : tables) {
    // LANGUAGE takes the primary language, the low 10 bits of the id, and the sublanguage, the
    // bits above: pt-BR, 0x0416, is written as 22, 1.
    script += "// [" + (table.languageId == kDefaultLanguageId ? std::string("default") : languageTag(table.languageId)) +
              "]\nSTRINGTABLE\nLANGUAGE " + std::to_string(table.languageId & 0x03FF) + ", " +
              std::to_string(table.languageId >> 10) + "\nBEGIN\n";
    for (std::size_t id = 0; id < table.strings.size(); ++id) {
      // The index is the string id. An absent text gets no statement, as an empty string would
      // count as given.
      if (table.strings[id].empty()) continue;
      script += "  " + std::to_string(id) + ", ";
      appendRcString(script, table.strings[id]);
      script += "\n";
    }
    script += "END\n\n";
  }
  return script;
}

}  // namespace tollvane
