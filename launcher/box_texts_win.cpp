// The box texts of the running program, from its own string tables, in the player's language.
#include <windows.h>

#include "launcher/box_texts.h"

namespace tollvane {
namespace {

// More languages than any launcher is built with; tables past these are not read.
constexpr std::size_t kMostTables = 64;

struct FoundBlocks {
  std::array<StringBlock, kMostTables> blocks{};
  std::size_t count = 0;
};

// Each language's block, found and mapped as it is listed. Resources are mapped with the module,
// so nothing is released afterwards.
BOOL CALLBACK collectBlock(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR context) {
  auto& found = *reinterpret_cast<FoundBlocks*>(context);
  HRSRC resource = FindResourceExW(module, type, name, language);
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes != nullptr && found.count < kMostTables) {
    found.blocks[found.count++] =
        StringBlock{language, {static_cast<const std::uint8_t*>(bytes), SizeofResource(module, resource)}};
  }
  return TRUE;
}

}  // namespace

BoxTexts playerBoxTexts(std::optional<std::uint16_t> manifestLanguage) {
  FoundBlocks found;
  // A program without string tables reports an error here and keeps the built-in words.
  EnumResourceLanguagesW(GetModuleHandleW(nullptr), RT_STRING, MAKEINTRESOURCEW(kBoxTextBlock), collectBlock,
                         reinterpret_cast<LONG_PTR>(&found));
  return resolveBoxTexts({found.blocks.data(), found.count}, GetUserDefaultUILanguage(), manifestLanguage).texts;
}

}  // namespace tollvane
