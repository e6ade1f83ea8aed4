/*
 * Holds the box's texts with their built-in words, and picks for each one the wording the player
 * sees. resolveBoxTexts starts from the built-in words, settles on one language, has languageOrder
 * list the usable tables, then reads each text out of the string blocks and keeps the first that
 * passes the placeholder check. Filling in the path, error and status is a separate, later step on
 * the chosen words. Nothing here keeps state between calls: blocks come in as spans, and results
 * go out as strings of their own.
 */
#include "launcher/box_texts.h"

#include <algorithm>
#include <vector>

#include "launcher/languages.h"
#include "platform/wide.h"

namespace tollvane {
namespace {

// Rows must stand in BoxText order, because boxTextInfo uses the enum value as the index. The
// string id is that value plus one: Stopped is 6 and has id 7. The flags at the end of a row are
// path, error, status, the last one false when left out.
constexpr BoxTextInfo kBoxTexts[] = {
    {BoxText::Caption, 1, "caption", "Tollvane", false, false},
    {BoxText::NoFolder, 2, "no-folder", "no folder", false, false},
    {BoxText::NotBuilt, 3, "not-built",
     "The game has not been built yet.\n\nRun Tollvane Setup again to finish the installation.", false, false},
    {BoxText::NoExecutable, 4, "no-exe", "launch.txt names no game executable", false, false},
    {BoxText::Missing, 5, "missing", "{path} is missing.\n\nRun Tollvane Setup again to rebuild the game.", true,
     false},
    {BoxText::CannotStart, 6, "cannot-start", "Could not start {path}: {error}", true, true},
    {BoxText::Stopped, 7, "stopped", "The game stopped right after it started.\n\n{error}\n\nExit status: {status}", false,
     true, true},
    {BoxText::MissingComponent, 8, "missing-component",
     "A component the game needs is missing. Reinstall the game, or install the latest Microsoft Visual C++ "
     "Redistributable.",
     false, false},
    {BoxText::WrongBitness, 9, "wrong-bitness",
     "A component of the game is made for the other kind of Windows (32-bit instead of 64-bit, or the other way "
     "round). Reinstall the game, and install both the x86 and the x64 Microsoft Visual C++ Redistributable.",
     false, false},
    {BoxText::ComponentFailed, 10, "component-failed",
     "A component the game needs could not start. Restart the computer; if that does not help, reinstall the game.",
     false, false},
    {BoxText::OldProcessor, 11, "old-processor",
     "This computer's processor lacks an instruction the game needs, so the game cannot run on it.", false, false},
    {BoxText::Crashed, 12, "crashed",
     "The game crashed. Update the graphics driver and restart the computer; if it happens again, reinstall the "
     "game.",
     false, false},
    {BoxText::OutOfMemory, 13, "out-of-memory",
     "The computer ran out of memory. Close other programs and start the game again; if it happens again, let "
     "Windows manage the page file size.",
     false, false},
    {BoxText::ScriptProgramMissing, 14, "script-program-missing",
     "The game's start script could not find the program it starts. Reinstall the game.", false, false},
    {BoxText::NoStatusText, 15, "no-status-text", "Windows has no description of this status.", false, false},
};
// Catches a row added or dropped without the count, but not two rows swapped.
static_assert(std::size(kBoxTexts) == kBoxTextCount);

bool contains(std::span<const StringBlock> blocks, std::uint16_t id) {
  return std::any_of(blocks.begin(), blocks.end(), [&](const StringBlock& block) { return block.languageId == id; });
}

// The search resumes behind each match, so matches never overlap.
std::size_t occurrences(std::string_view words, std::string_view placeholder) {
  std::size_t count = 0;
  for (std::size_t at = words.find(placeholder); at != std::string_view::npos;
       at = words.find(placeholder, at + placeholder.size())) {
    ++count;
  }
  return count;
}

// Whether `words` holds the placeholder exactly once when required, and not at all otherwise.
bool placeholderFits(std::string_view words, std::string_view placeholder, bool required) {
  return occurrences(words, placeholder) == (required ? 1u : 0u);
}

}  // namespace

std::span<const BoxTextInfo> boxTextTable() { return kBoxTexts; }

const BoxTextInfo& boxTextInfo(BoxText text) { return kBoxTexts[static_cast<std::size_t>(text)]; }

bool holdsPlaceholder(const BoxTextInfo& info, std::size_t index) {
  // Same order as kPlaceholders, since both are read with one index; an index above 2 would read
  // past the array.
  const bool holds[] = {info.holdsPath, info.holdsError, info.holdsStatus};
  return holds[index];
}

bool placeholdersFit(BoxText text, std::string_view words) {
  const BoxTextInfo& info = boxTextInfo(text);
  for (std::size_t i = 0; i < std::size(kPlaceholders); ++i) {
    if (!placeholderFits(words, kPlaceholders[i], holdsPlaceholder(info, i))) return false;
  }
  return true;
}

std::string fillPlaceholders(std::string_view words, std::string_view path, std::string_view error,
                             std::string_view status) {
  const std::string_view values[] = {path, error, status};
  std::string filled;
  // Enough for words that hold each placeholder at most once; with repeats the string simply
  // grows.
  filled.reserve(words.size() + path.size() + error.size() + status.size());
  for (std::size_t i = 0; i < words.size();) {
    std::string_view rest = words.substr(i);
    std::size_t placeholder = 0;
    while (placeholder < std::size(kPlaceholders) && !rest.starts_with(kPlaceholders[placeholder])) ++placeholder;
    // An index equal to the size of kPlaceholders means that none of them starts here.
    if (placeholder < std::size(kPlaceholders)) {
      filled += values[placeholder];
      // Steps over the placeholder in the words only. The inserted value is not scanned, so braces
      // inside it are never replaced.
      i += kPlaceholders[placeholder].size();
    } else {
      // Copying single bytes keeps UTF-8 intact: a placeholder starts with an ASCII brace, which
      // is never part of a multi-byte character. An unknown name in braces is copied as it stands.
      filled += words[i++];
    }
  }
  return filled;
}

std::vector<std::uint16_t> languageOrder(std::uint16_t playerLanguage, std::span<const StringBlock> available) {
  std::vector<std::uint16_t> order;
  // Ignores ids without a table and ids already listed, so the steps below may offer the same id
  // again.
  auto add = [&](std::uint16_t id) {
    if (contains(available, id) && std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  };
  // A player whose primary language is neutral (0x0000, 0x0400…) has no language of its own.
  if ((playerLanguage & 0x03FF) != 0) {
    add(playerLanguage);
    if (auto parent = regionalParent(playerLanguage)) add(*parent);
    // The language's other tables, in its own script only: a Serbian player does not read
    // Croatian, nor a Simplified Chinese one Traditional.
    std::vector<std::uint16_t> sameLanguage;
    // The [default] table is left out here so that it can only come last.
    for (const StringBlock& block : available) {
      if (block.languageId != kDefaultLanguageId && sameWriting(block.languageId, playerLanguage)) {
        sameLanguage.push_back(block.languageId);
      }
    }
    // The id breaks ties in rank, so the order does not depend on how the blocks were listed.
    std::sort(sameLanguage.begin(), sameLanguage.end(), [](std::uint16_t a, std::uint16_t b) {
      return regionRank(a) != regionRank(b) ? regionRank(a) < regionRank(b) : a < b;
    });
    for (std::uint16_t id : sameLanguage) add(id);
  }
  add(kDefaultLanguageId);
  return order;
}

std::optional<std::uint16_t> chooseLanguage(std::uint16_t playerLanguage, std::span<const StringBlock> available) {
  std::vector<std::uint16_t> order = languageOrder(playerLanguage, available);
  if (order.empty()) return std::nullopt;
  return order.front();
}

// As [default] is last in the order, finding it in front means that no table of the language
// itself exists.
bool holdsLanguage(std::uint16_t language, std::span<const StringBlock> available) {
  std::optional<std::uint16_t> first = chooseLanguage(language, available);
  return first && *first != kDefaultLanguageId;
}

std::u16string blockString(std::span<const std::uint8_t> block, std::size_t index) {
  // Reads two bytes without a check of its own; callers first make sure they are there.
  auto unitAt = [&](std::size_t offset) {
    return static_cast<char16_t>(block[offset] | (static_cast<unsigned>(block[offset + 1]) << 8));
  };
  // Each string is its length in units, then its units, all little-endian.
  std::size_t offset = 0;
  // Strings have no index of their own, so the earlier ones are walked over. With the bytes 02 00
  // 41 00 42 00, index 0 gives "AB" and index 1 starts at offset 6, where the block ends and the
  // result is empty. Each round moves on by at least two bytes, so the loop ends.
  for (std::size_t i = 0;; ++i) {
    if (block.size() - offset < 2) return {};
    std::size_t length = unitAt(offset);
    offset += 2;
    // Compared in whole units, so an odd byte left at the end does not count.
    if ((block.size() - offset) / 2 < length) return {};
    if (i == index) {
      std::u16string units(length, u'\0');
      for (std::size_t k = 0; k < length; ++k) units[k] = unitAt(offset + 2 * k);
      return units;
    }
    offset += 2 * length;
  }
}

BoxTexts builtInBoxTexts() {
  BoxTexts texts;
  for (const BoxTextInfo& info : kBoxTexts) texts[static_cast<std::size_t>(info.text)] = std::string(info.builtIn);
  return texts;
}

ResolvedTexts resolveBoxTexts(std::span<const StringBlock> blocks, std::uint16_t playerLanguage,
                              std::optional<std::uint16_t> manifestLanguage) {
  // Built-in words go in first, so a text that no table can supply already has its value.
  ResolvedTexts resolved{std::nullopt, builtInBoxTexts()};
  std::uint16_t language = playerLanguage;
  // A manifest language served only by [default] does not count; the player's language then stays
  // in force.
  if (manifestLanguage && holdsLanguage(*manifestLanguage, blocks)) {
    language = *manifestLanguage;
    resolved.source = BoxLanguageSource::Manifest;
  }
  resolved.order = languageOrder(language, blocks);
  if (!resolved.order.empty()) resolved.languageId = resolved.order.front();

  // Text by text down the order: a text that is absent, or unfit (edited with a resource editor,
  // which checks nothing), falls through to the next table, and past the last to the built-in words.
  for (const BoxTextInfo& info : kBoxTexts) {
    for (std::uint16_t id : resolved.order) {
      // Always finds a block, because the order lists only ids present in the blocks. If two
      // blocks share an id, the first is used.
      const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const StringBlock& b) { return b.languageId == id; });
      // The string id serves directly as the index because block 1 starts at id 0.
      std::string words = fromWide(blockString(block->bytes, info.stringId));
      if (words.empty() || !placeholdersFit(info.text, words)) continue;
      resolved.texts[static_cast<std::size_t>(info.text)] = std::move(words);
      break;
    }
  }
  return resolved;
}

}  // namespace tollvane
