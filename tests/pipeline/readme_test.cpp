// The README shows what the code holds: its table of findings is the code's table, its usage line
// is the tool's own, and its table of launch.txt keys has a row for every key the launcher reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "check/findings.h"
#include "check/options.h"
#include "launcher/manifest.h"

namespace tollvane::check {
namespace {

std::string readme() {
  std::ifstream file(TOLLVANE_SOURCE_DIR "/README.md", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of the Markdown table that starts with `header`, up to the first line that is no row.
std::string tableStartingWith(const std::string& text, std::string_view header) {
  std::size_t start = text.find(header);
  if (start == std::string::npos) return {};
  std::size_t end = start;
  while (end < text.size() && text[end] == '|') end = text.find('\n', end) + 1;
  return text.substr(start, end - start);
}

TEST(Readme, FindingsTableIsTheCodesTable) {
  const std::string text = readme();
  ASSERT_FALSE(text.empty()) << "README.md not found";
  const std::string shown = tableStartingWith(text, "| code | severity | when | example |");
  EXPECT_EQ(shown, findingsMarkdownTable()) << "the README's table of findings differs from check/findings.cpp; "
                                               "the table as the code has it:\n"
                                            << findingsMarkdownTable();
}

TEST(Readme, UsageIsTheToolsOwn) {
  const std::string text = readme();
  EXPECT_NE(text.find(std::string(usageLine()).substr(std::string_view("usage: ").size())), std::string::npos)
      << "the README's usage differs from the tool's:\n"
      << usageLine();
}

TEST(Readme, KeyTableHasARowForEveryKeyTheLauncherReads) {
  const std::string table = tableStartingWith(readme(), "| key ");
  ASSERT_FALSE(table.empty()) << "no table of launch.txt keys in the README";
  for (int key = 0; key <= static_cast<int>(ManifestKey::Forward); ++key) {
    const std::string row = "| `" + std::string(manifestKeyName(static_cast<ManifestKey>(key))) + "`";
    EXPECT_NE(table.find("\n" + row), std::string::npos) << row << " is missing from the README's table of keys";
  }
}

}  // namespace
}  // namespace tollvane::check
