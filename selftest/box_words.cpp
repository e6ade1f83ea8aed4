#include "selftest/box_words.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "launcher/messages_file.h"
#include "platform/wide.h"

namespace tollvane::selftest {
namespace {

bool holds(std::span<const WordTable> tables, std::uint16_t id) {
  return std::any_of(tables.begin(), tables.end(), [id](const WordTable& table) { return table.languageId == id; });
}

const WordTable* tableOf(std::span<const WordTable> tables, std::uint16_t id) {
  auto found = std::find_if(tables.begin(), tables.end(), [id](const WordTable& table) { return table.languageId == id; });
  return found == tables.end() ? nullptr : &*found;
}

// The regions Windows reads another region's texts for, as the documentation lists them.
std::optional<std::uint16_t> nearestVariant(std::uint16_t language) {
  constexpr std::uint16_t kHongKong = 0x0C04, kMacao = 0x1404, kSingapore = 0x1004;
  constexpr std::uint16_t kTraditional = 0x0404, kSimplified = 0x0804, kLatinAmerican = 0x580A;
  if (language == kHongKong || language == kMacao) return kTraditional;
  if (language == kSingapore) return kSimplified;
  const std::uint16_t region = language >> 10;
  // Spanish (primary language 0x0A) of any region but Spain's two sort orders (1 and 3).
  if ((language & 0x3FF) == 0x0A && region != 0 && region != 1 && region != 3) return kLatinAmerican;
  return std::nullopt;
}

// The languages that share one primary language id with others, or that are written in more than
// one script, as the documentation lists them: each row one language in one script, its ids
// without a region, then its ids with one. Their tables are read only within a row.
struct Writing {
  std::initializer_list<std::uint16_t> withoutRegion;
  std::initializer_list<std::uint16_t> withRegion;
};
const Writing kSharedLanguages[] = {
    {{0x0004}, {0x0804, 0x1004}},  // zh Hans
    {{0x7C04}, {0x0404, 0x0C04, 0x1404}},  // zh Hant
    {{0x001A}, {0x041A, 0x101A}},  // hr Latn
    {{0x701A, 0x7C1A}, {0x081A, 0x181A, 0x241A, 0x2C1A}},  // sr Latn
    {{0x6C1A}, {0x0C1A, 0x1C1A, 0x281A, 0x301A}},  // sr Cyrl
    {{0x681A, 0x781A}, {0x141A}},  // bs Latn
    {{0x641A}, {0x201A}},  // bs Cyrl
    {{0x002C, 0x782C}, {0x042C}},  // az Latn
    {{0x742C}, {0x082C}},  // az Cyrl
    {{0x002E}, {0x042E}},  // hsb Latn
    {{0x7C2E}, {0x082E}},  // dsb Latn
    {{0x003B}, {0x043B, 0x083B, 0x0C3B}},  // se Latn
    {{0x7C3B}, {0x103B, 0x143B}},  // smj Latn
    {{0x783B}, {0x183B, 0x1C3B}},  // sma Latn
    {{0x743B}, {0x203B}},  // sms Latn
    {{0x703B}, {0x243B}},  // smn Latn
    {{0x0043, 0x7C43}, {0x0443}},  // uz Latn
    {{0x7843}, {0x0843}},  // uz Cyrl
    {{0x0046}, {0x0446}},  // pa Guru
    {{0x7C46}, {0x0846}},  // pa Arab
    {{0x0050, 0x7850}, {0x0450}},  // mn Cyrl
    {{0x7C50}, {0x0850, 0x0C50}},  // mn Mong
    {{0x0059, 0x7C59}, {0x0859}},  // sd Arab
    {{}, {0x0459}},  // sd Deva
    {{0x005D, 0x7C5D}, {0x085D}},  // iu Latn
    {{0x785D}, {0x045D}},  // iu Cans
    {{0x005F, 0x7C5F}, {0x085F}},  // tzm Latn
    {{}, {0x045F}},  // tzm Arab
    {{0x785F}, {0x105F}},  // tzm Tfng
    {{0x0060}, {0x0460}},  // ks Arab
    {{}, {0x0860}},  // ks Deva
};

bool inList(std::initializer_list<std::uint16_t> ids, std::uint16_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const Writing* writingRow(std::uint16_t id) {
  for (const Writing& row : kSharedLanguages) {
    if (inList(row.withoutRegion, id) || inList(row.withRegion, id)) return &row;
  }
  return nullptr;
}

bool primaryListed(std::uint16_t id) {
  for (const Writing& row : kSharedLanguages) {
    for (std::uint16_t listed : row.withoutRegion) {
      if ((listed & 0x3FF) == (id & 0x3FF)) return true;
    }
  }
  return false;
}

// Whether a table of the display's primary language is one the player reads: any of it, unless
// the documentation lists the language, and then those of the display's own row.
bool readsTable(std::uint16_t display, std::uint16_t table) {
  if ((display & 0x3FF) != (table & 0x3FF)) return false;
  if (!primaryListed(display)) return true;
  const Writing* row = writingRow(display);
  return row != nullptr && row == writingRow(table);
}

bool withoutRegion(std::uint16_t id) {
  const Writing* row = writingRow(id);
  return (id >> 10) == 0 || (row != nullptr && inList(row->withoutRegion, id));
}

std::size_t occurrences(std::string_view text, std::string_view placeholder) {
  std::size_t count = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, at + 1)) ++count;
  return count;
}

bool showable(const BoxTextInfo& info, std::string_view text) {
  return !text.empty() && occurrences(text, "{path}") == (info.holdsPath ? 1u : 0u) &&
         occurrences(text, "{status}") == (info.holdsStatus ? 1u : 0u) &&
         occurrences(text, "{error}") == (info.holdsError ? 1u : 0u);
}

}  // namespace

std::vector<std::uint16_t> displayOrder(std::uint16_t displayLanguage, std::span<const WordTable> tables) {
  std::vector<std::uint16_t> order;
  auto add = [&](std::uint16_t id) {
    if (holds(tables, id) && std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  };
  const std::uint16_t language = displayLanguage & 0x3FF;
  if (language != 0) {
    add(displayLanguage);
    if (std::optional<std::uint16_t> variant = nearestVariant(displayLanguage)) add(*variant);
    std::vector<std::uint16_t> same;
    for (const WordTable& table : tables) {
      if (table.languageId != kDefaultLanguageId && readsTable(displayLanguage, table.languageId)) {
        same.push_back(table.languageId);
      }
    }
    // Without a region, then the language's own region (1), then the others by id.
    auto place = [](std::uint16_t id) { return std::pair{withoutRegion(id) ? 0 : std::min(id >> 10, 2), id}; };
    std::sort(same.begin(), same.end(), [&](std::uint16_t a, std::uint16_t b) { return place(a) < place(b); });
    for (std::uint16_t id : same) add(id);
  }
  add(kDefaultLanguageId);
  return order;
}

std::vector<std::uint16_t> wordsOrder(std::span<const std::uint16_t> written, std::uint16_t displayLanguage,
                                      std::span<const WordTable> tables) {
  const bool named = std::any_of(written.begin(), written.end(),
                                 [&](std::uint16_t id) { return id != kDefaultLanguageId && holds(tables, id); });
  if (!named) return displayOrder(displayLanguage, tables);
  std::vector<std::uint16_t> order;
  for (std::uint16_t id : written) {
    if (holds(tables, id)) order.push_back(id);
  }
  return order;
}

BoxTexts expectedWords(std::span<const std::uint16_t> order, std::span<const WordTable> tables) {
  BoxTexts words;
  for (const BoxTextInfo& info : boxTextTable()) {
    std::string& text = words[static_cast<std::size_t>(info.text)];
    text = std::string(info.builtIn);
    for (std::uint16_t id : order) {
      const WordTable* table = tableOf(tables, id);
      if (table == nullptr || !showable(info, table->texts[static_cast<std::size_t>(info.text)])) continue;
      text = table->texts[static_cast<std::size_t>(info.text)];
      break;
    }
  }
  return words;
}

std::expected<std::vector<WordTable>, std::string> tablesOfMessagesFile(std::string_view bytes) {
  std::expected<MessagesFile, MessagesFileError> file = parseMessagesFile(bytes);
  if (!file) return std::unexpected("line " + std::to_string(file.error().line) + ": " + file.error().what);
  std::vector<WordTable> tables;
  for (const StringTable& table : stringTablesFor(*file)) {
    WordTable words{.languageId = table.languageId};
    for (const BoxTextInfo& info : boxTextTable()) {
      words.texts[static_cast<std::size_t>(info.text)] = fromWide(table.strings[info.stringId]);
    }
    tables.push_back(std::move(words));
  }
  return tables;
}

std::vector<WordTable> tablesOfBlocks(std::span<const ResourceBlock> blocks) {
  std::vector<WordTable> tables;
  for (const ResourceBlock& block : blocks) {
    WordTable words{.languageId = block.languageId};
    for (const BoxTextInfo& info : boxTextTable()) {
      words.texts[static_cast<std::size_t>(info.text)] = fromWide(blockString(block.bytes, info.stringId));
    }
    tables.push_back(std::move(words));
  }
  return tables;
}

std::string wordsSourceText(std::span<const std::uint16_t> order) {
  if (order.empty()) return "its built-in words";
  if (order.front() == kDefaultLanguageId) return "its [default] table";
  char id[8];
  std::snprintf(id, sizeof id, "0x%04X", order.front());
  return "its table for language " + std::string(id);
}

}  // namespace tollvane::selftest
