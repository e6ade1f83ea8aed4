// The tables of the box texts and languages in docs/studio.md come from the launcher's own tables:
// every key with its string id and built-in words, and every language tag with its id.
#include <cstdio>

#include "launcher/box_texts.h"
#include "launcher/languages.h"
#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

// The built-in words as the page writes them: a line break as \n.
std::string asWritten(std::string_view words) {
  std::string text;
  for (char c : words) text += c == '\n' ? std::string("\\n") : std::string(1, c);
  return text;
}

TEST(DocsTest, StudioPageListsEveryBoxTextAndLanguageAsTheLauncherHasThem) {
  std::string page = readWholeFile(SuitePaths().source / "docs" / "studio.md");
  ASSERT_FALSE(page.empty());
  for (const BoxTextInfo& info : boxTextTable()) {
    std::string row = "| `" + std::string(info.key) + "` | " + std::to_string(info.stringId) + " |";
    EXPECT_NE(page.find(row), std::string::npos) << row;
    EXPECT_NE(page.find("| " + asWritten(info.builtIn) + " |"), std::string::npos) << info.key;
  }
  for (const LanguageInfo& language : languageTable()) {
    char id[8];
    std::snprintf(id, sizeof id, "%04X", language.languageId);
    std::string cell = "`" + std::string(language.tag) + "` " + std::string(language.name) + ", " + id + " |";
    EXPECT_NE(page.find(cell), std::string::npos) << cell;
  }
}

}  // namespace
}  // namespace tollvane::e2e
