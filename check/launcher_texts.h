// The box texts of a given launcher executable: its string tables, read from the file's PE
// resources by portable code (on Linux as on Windows), then chosen as the launcher chooses them.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "launcher/box_texts.h"

namespace tollvane::check {

// One language's block of the box texts, copied out of the file.
struct FileStringBlock {
  std::uint16_t languageId;
  std::vector<std::uint8_t> bytes;
};

// Every language's block of the box texts (string table block 1) in a Windows program's bytes:
// none when it has no string tables. The error says why the bytes are no Windows program, or
// where its resources are broken.
std::expected<std::vector<FileStringBlock>, std::string> readStringBlocks(std::span<const std::uint8_t> file);

// The texts a player with this language would see.
ResolvedTexts launcherTexts(const std::vector<FileStringBlock>& blocks, std::uint16_t playerLanguage);

}  // namespace tollvane::check
