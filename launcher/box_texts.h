// The words of the box: its caption and its texts (messages 2 to 7, and the reasons message 7
// gives), each a string in the launcher's string tables (one table per language), the language
// chosen for the player, and the fallbacks when a table lacks a text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

// The texts, by their string id in the tables. Message 1 (the launcher's own path) has no words
// of its own: it is the system's error text alone, under the caption. Message 7 (the game stopped
// right after it started) is `Stopped` with one of the reasons after it in its {error}.
enum class BoxText : std::uint8_t {
  Caption,
  NoFolder,
  NotBuilt,
  NoExecutable,
  Missing,
  CannotStart,
  Stopped,
  // Why a game stopped, for the statuses worth naming (see game_life.h).
  MissingComponent,
  WrongBitness,
  ComponentFailed,
  OldProcessor,
  Crashed,
  OutOfMemory,
  ScriptProgramMissing,
  // A status the system has no text for.
  NoStatusText,
};
// String ids 1 to 15: block 1 is full, a further text goes into block 2.
inline constexpr std::size_t kBoxTextCount = 15;

// A text's place in every table and file that holds it.
struct BoxTextInfo {
  BoxText text;
  std::uint16_t stringId;     // its id in the string tables
  std::string_view key;       // its key in the studio's messages file
  std::string_view builtIn;   // the launcher's own words, shown when no table has the text
  bool holdsPath;             // must hold {path} exactly once
  bool holdsError;            // must hold {error} exactly once
  bool holdsStatus = false;   // must hold {status} exactly once
};

// One row per text, in string-id order; the table in docs/studio.md and the checks come from it.
std::span<const BoxTextInfo> boxTextTable();
const BoxTextInfo& boxTextInfo(BoxText text);

// The string table block (resource name) that holds ids 0 to 15: all of the box's texts.
inline constexpr std::uint16_t kBoxTextBlock = 1;

// Whether a text can serve for `text`: {path}, {error} and {status} each exactly once where the
// text takes them, and nowhere else.
bool placeholdersFit(BoxText text, std::string_view words);

// The placeholders a text may hold, in the order BoxTextInfo names them.
inline constexpr std::string_view kPlaceholders[] = {"{path}", "{error}", "{status}"};
// Whether the text takes placeholder `index` of kPlaceholders.
bool holdsPlaceholder(const BoxTextInfo& info, std::size_t index);

// The words with {path}, {error} and {status} replaced, in one pass: a path that itself reads
// "{error}" stays as it is.
std::string fillPlaceholders(std::string_view words, std::string_view path, std::string_view error,
                             std::string_view status = {});

// The language id of the [default] table.
inline constexpr std::uint16_t kDefaultLanguageId = 0x0000;

// The string at `index` (0 to 15) of a string table block's bytes: empty when it is absent, or
// when the block ends before it is complete.
std::u16string blockString(std::span<const std::uint8_t> block, std::size_t index);

// One language's block of the box texts, as the resource holds it.
struct StringBlock {
  std::uint16_t languageId;
  std::span<const std::uint8_t> bytes;
};

// The tables a text is looked for in, in order, for a player of `playerLanguage`: the one of the
// exact language and region; the region's nearest variant where Windows groups regions so
// (regionalParent: Latin-American Spanish for Spanish outside Spain, Traditional Chinese for Hong
// Kong and Macao, Simplified for Singapore); every other table of the same language in the same
// script (sameWriting: not Croatian for Serbian, nor Traditional Chinese for Simplified; the
// region-neutral one first, then the language's primary region, then by id); the [default] table.
// Only the tables available are listed.
std::vector<std::uint16_t> languageOrder(std::uint16_t playerLanguage, std::span<const StringBlock> available);

// The first table of that order. Nothing when none of them is available.
std::optional<std::uint16_t> chooseLanguage(std::uint16_t playerLanguage, std::span<const StringBlock> available);

// Whether the program holds a table for the language itself: its own, its region's nearest
// variant, or another of the same language ([default] does not count).
bool holdsLanguage(std::uint16_t language, std::span<const StringBlock> available);

// The box texts, resolved: each text from the first table of the order that has it and where it
// serves, else the built-in words.
using BoxTexts = std::array<std::string, kBoxTextCount>;

// Which language decides the box: the player's display language, or the one the manifest names.
enum class BoxLanguageSource : std::uint8_t { Display, Manifest };

// Which tables the player gets, and the texts that follow from them.
struct ResolvedTexts {
  std::optional<std::uint16_t> languageId;  // the first table of the order, nothing when the program has none
  BoxTexts texts;
  std::vector<std::uint16_t> order = {};    // the tables each text was looked for in, in order
  BoxLanguageSource source = BoxLanguageSource::Display;
};
// The manifest's language (a `language` line), when it names one, decides when the program holds
// a table for that language; otherwise the display language does.
ResolvedTexts resolveBoxTexts(std::span<const StringBlock> blocks, std::uint16_t playerLanguage,
                              std::optional<std::uint16_t> manifestLanguage = std::nullopt);

// The built-in words alone: a program without string tables.
BoxTexts builtInBoxTexts();

inline const std::string& textOf(const BoxTexts& texts, BoxText text) {
  return texts[static_cast<std::size_t>(text)];
}

#ifdef _WIN32

// The running program's texts for the player's user-interface language, or for the manifest's
// language where the program has a table for it, from its string tables (read with KERNEL32
// alone).
BoxTexts playerBoxTexts(std::optional<std::uint16_t> manifestLanguage = std::nullopt);

#endif

}  // namespace tollvane
