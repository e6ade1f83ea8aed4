#include "check/launcher_texts.h"
#include "selftest/box_words.h"
#include "selftest/case_folder.h"
#include "selftest/sha256.h"

namespace tollvane::selftest {
namespace {

// kShippedLauncherSha256 and kShippedMessages: the launcher the build made and the messages file
// it was made from (empty: none, the built-in words), written when the build links the launcher.
#include "shipped_launcher.inc"

}  // namespace

std::expected<LauncherWords, std::string> launcherWords(const std::string& path) {
  std::optional<std::string> bytes = readWholeFile(path);
  if (!bytes) return std::unexpected(path + ": " + lastErrorText());
  LauncherWords words;
  if (sha256Hex(*bytes) == kShippedLauncherSha256) {
    std::expected<std::vector<WordTable>, std::string> shipped = tablesOfMessagesFile(kShippedMessages);
    if (!shipped) return std::unexpected("the build's messages file, " + shipped.error());
    words.tables = std::move(*shipped);
    words.fromBuild = true;
    return words;
  }
  auto blocks = check::readStringBlocks(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!blocks) return std::unexpected(path + ": " + blocks.error());
  std::vector<ResourceBlock> views;
  for (const check::FileStringBlock& block : *blocks) views.push_back({block.languageId, block.bytes});
  words.tables = tablesOfBlocks(views);
  return words;
}

}  // namespace tollvane::selftest
