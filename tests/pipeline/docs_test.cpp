// The studio's pages show what the code holds: the findings table of docs/tollvane-check.md is
// the code's table and its usage line the tool's own, and the key table of docs/launch-txt.md has
// a row for every key the launcher reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/findings.h"
#include "check/options.h"
#include "launcher/manifest.h"

namespace tollvane::check {
namespace {

const std::filesystem::path kSource = TOLLVANE_SOURCE_DIR;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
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

TEST(Docs, FindingsTableIsTheCodesTable) {
  const std::string text = readFile(kSource / "docs/tollvane-check.md");
  ASSERT_FALSE(text.empty()) << "docs/tollvane-check.md not found";
  const std::string shown = tableStartingWith(text, "| code | severity | when | example |");
  EXPECT_EQ(shown, findingsMarkdownTable()) << "the findings table of docs/tollvane-check.md differs from "
                                               "check/findings.cpp; the table as the code has it:\n"
                                            << findingsMarkdownTable();
}

TEST(Docs, UsageIsTheToolsOwn) {
  const std::string text = readFile(kSource / "docs/tollvane-check.md");
  ASSERT_FALSE(text.empty()) << "docs/tollvane-check.md not found";
  EXPECT_NE(text.find(std::string(usageLine()).substr(std::string_view("usage: ").size())), std::string::npos)
      << "the usage in docs/tollvane-check.md differs from the tool's:\n"
      << usageLine();
}

TEST(Docs, KeyTableHasARowForEveryKeyTheLauncherReads) {
  const std::string table = tableStartingWith(readFile(kSource / "docs/launch-txt.md"), "| key ");
  ASSERT_FALSE(table.empty()) << "no table of launch.txt keys in docs/launch-txt.md";
  for (int key = 0; key <= static_cast<int>(ManifestKey::Forward); ++key) {
    const std::string row = "| `" + std::string(manifestKeyName(static_cast<ManifestKey>(key))) + "`";
    EXPECT_NE(table.find("\n" + row), std::string::npos) << row << " is missing from the table of keys";
  }
}

}  // namespace
}  // namespace tollvane::check
