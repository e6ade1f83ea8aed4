#include "selftest/box_words.h"

#include <algorithm>
#include <cstdio>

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

std::size_t occurrences(std::string_view text, std::string_view placeholder) {
  std::size_t count = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, at + 1)) ++count;
  return count;
}

bool showable(const BoxTextInfo& info, std::string_view text) {
  return !text.empty() && occurrences(text, "{path}") == (info.holdsPath ? 1u : 0u) &&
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
      if (table.languageId != kDefaultLanguageId && (table.languageId & 0x3FF) == language) same.push_back(table.languageId);
    }
    // Without a region, then the language's own region (1), then the others by id.
    auto place = [](std::uint16_t id) { return std::pair{std::min(id >> 10, 2), id}; };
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
