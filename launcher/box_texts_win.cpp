// The box texts of the running program, from its own string tables, in the player's language.
#include <windows.h>

#include "launcher/box_texts.h"

namespace tollvane {
namespace {

// Each language's block, found and mapped as it is listed. Resources are mapped with the module,
// so nothing is released afterwards.
BOOL CALLBACK collectBlock(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR found) {
  HRSRC resource = FindResourceExW(module, type, name, language);
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes != nullptr) {
    reinterpret_cast<std::vector<StringBlock>*>(found)->push_back(
        StringBlock{language, {static_cast<const std::uint8_t*>(bytes), SizeofResource(module, resource)}});
  }
  return TRUE;
}

}  // namespace

std::vector<StringBlock> moduleStringBlocks(void* module) {
  std::vector<StringBlock> blocks;
  // A program without string tables reports an error here and keeps the built-in words.
  EnumResourceLanguagesW(static_cast<HMODULE>(module), RT_STRING, MAKEINTRESOURCEW(kBoxTextBlock), collectBlock,
                         reinterpret_cast<LONG_PTR>(&blocks));
  return blocks;
}

BoxTexts playerBoxTexts() {
  std::vector<StringBlock> blocks = moduleStringBlocks(GetModuleHandleW(nullptr));
  return resolveBoxTexts(blocks, GetUserDefaultUILanguage()).texts;
}

}  // namespace tollvane
