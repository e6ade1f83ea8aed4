// The tables of the box texts and languages in docs/studio.md come from the launcher's own tables:
// every key with its string id and built-in words, and every language tag with its id.
#include <algorithm>
#include <cstdio>

#include "launcher/box_texts.h"
#include "launcher/game_life.h"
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

// The statuses that launch.txt's page names, each with the sentence the box gives for it.
TEST(DocsTest, ManifestPageNamesEveryStatusWithTheBoxsSentence) {
  std::string page = readWholeFile(SuitePaths().source / "docs" / "launch-txt.md");
  ASSERT_FALSE(page.empty());
  for (const NamedStatus& named : namedStatusTable()) {
    std::string status = named.batchOnly ? std::to_string(named.status) : statusDisplay(named.status);
    std::size_t row = page.find("\n| " + status);
    if (row == std::string::npos) row = page.find(", " + status + " |");
    ASSERT_NE(row, std::string::npos) << status << " has no row";
    std::string line = page.substr(row + 1, page.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find("| " + std::string(boxTextInfo(named.reason).builtIn) + " |"), std::string::npos) << line;
  }
}

// The languages whose sections a player reads only in their own language and script: one row a
// language and script, its ids without a region and with one, in the writing table's order.
TEST(DocsTest, StudioPageListsEveryWritingOfASharedLanguageAsTheLauncherHasThem) {
  std::string page = readWholeFile(SuitePaths().source / "docs" / "studio.md");
  ASSERT_FALSE(page.empty());
  struct Row {
    std::string key;  // "`sr` Latn"
    std::string withoutRegion, withRegion;
  };
  std::vector<Row> rows;
  for (const LanguageWriting& writing : languageWritingTable()) {
    const std::string key = "`" + std::string(writing.language) + "` " + std::string(writing.script);
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.key == key; });
    if (row == rows.end()) row = rows.insert(rows.end(), Row{key, "", ""});
    char id[8];
    std::snprintf(id, sizeof id, "%04X", writing.languageId);
    std::string& ids = writing.neutral ? row->withoutRegion : row->withRegion;
    ids += (ids.empty() ? "" : ", ") + std::string(id);
  }
  std::size_t previous = 0;
  for (const Row& row : rows) {
    const std::string line = "| " + row.key + " | " + row.withoutRegion + " | " + row.withRegion + " |";
    const std::size_t at = page.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    if (at == std::string::npos) continue;
    EXPECT_GT(at, previous) << "in the table's order: " << line;
    previous = at;
  }
}

}  // namespace
}  // namespace tollvane::e2e
