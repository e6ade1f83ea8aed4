// The languages a launcher's texts can be written in: the tags of the studio's messages file
// ([de], [pt-BR]) and the Windows language ids (LANGID) of the string tables they become.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tollvane {

struct LanguageInfo {
  std::string_view tag;
  std::uint16_t languageId;
  std::string_view name;  // in English, for the documentation
};

// Every known tag, sorted; the list in docs/studio.md comes from it.
std::span<const LanguageInfo> languageTable();

// The language id of a tag, compared without regard to ASCII case.
std::optional<std::uint16_t> languageIdForTag(std::string_view tag);

// The tag of a language id when the table has it, else the id in hex ("0x0C1A").
std::string languageTag(std::uint16_t languageId);

}  // namespace tollvane
