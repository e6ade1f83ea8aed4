// The studio's pages show what the code holds, and lead where they say: the findings table of
// docs/tollvane-check.md is the code's table and its usage line the tool's own, the key table of
// docs/launch-txt.md has a row for every key the launcher reads, and every relative link and
// #anchor of README.md and docs/*.md reaches a file and a heading that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "check/findings.h"
#include "check/options.h"
#include "check/output.h"
#include "launcher/manifest.h"
#include "tests/support/json.h"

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

// The game's life after the start comes from one table: the schema describes each of its JSON
// members with the table's words and requires them, and the JSON page lists them.
TEST(Docs, TheLifeMembersAreTheTablesInTheSchemaAndOnThePage) {
  std::optional<json::Value> schema = json::parse(readFile(kSource / "docs/tollvane-check.schema.json"));
  ASSERT_TRUE(schema) << "docs/tollvane-check.schema.json is no JSON";
  const json::Value& launch = (*schema)["definitions"]["launch"];
  const std::string page = readFile(kSource / "docs/tollvane-check.md");
  for (const LifeMember& member : lifeMembers()) {
    SCOPED_TRACE(std::string(member.member));
    const std::string name(member.member);
    EXPECT_EQ(launch["properties"][name]["description"].text, member.description);
    const std::vector<json::Value>& required = launch["required"].items;
    EXPECT_TRUE(std::any_of(required.begin(), required.end(), [&](const json::Value& item) { return item.text == name; }));
    EXPECT_NE(page.find("`launch." + name + "`"), std::string::npos) << "docs/tollvane-check.md's table of members";
  }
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
  for (int key = 0; key <= static_cast<int>(ManifestKey::Keep); ++key) {
    const std::string row = "| `" + std::string(manifestKeyName(static_cast<ManifestKey>(key))) + "`";
    EXPECT_NE(table.find("\n" + row), std::string::npos) << row << " is missing from the table of keys";
  }
}

// Links and anchors.

// The text with fenced code blocks blanked out, so that a `# comment` in a sample is no heading.
std::string withoutFences(const std::string& text) {
  std::string result;
  bool fenced = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string_view trimmed = line;
    trimmed.remove_prefix(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
    bool fence = trimmed.starts_with("```");
    if (fence) fenced = !fenced;
    result += (fenced || fence) ? std::string() : line;
    result += '\n';
  }
  return result;
}

// The text without code spans, so that `[a](b)` written as code is no link. A span may run over a
// line break but not over a paragraph's end; a backtick that opens nothing stays as it is.
std::string withoutCodeSpans(const std::string& text) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '`') {
      result += text[at++];
      continue;
    }
    std::size_t run = text.find_first_not_of('`', at) - at;
    std::string ticks(run, '`');
    std::size_t close = text.find(ticks, at + run);
    while (close != std::string::npos && close + run < text.size() && text[close + run] == '`') {
      close = text.find(ticks, text.find_first_not_of('`', close));
    }
    if (close == std::string::npos || text.substr(at, close - at).find("\n\n") != std::string::npos) {
      result += ticks;
      at += run;
      continue;
    }
    at = close + run;
  }
  return result;
}

// A heading's anchor as GitHub makes it: lower case, punctuation dropped, blanks as hyphens.
// Letters outside ASCII are kept as they are.
std::string anchorOf(std::string_view heading) {
  std::string anchor;
  for (unsigned char c : heading) {
    if (c >= 'A' && c <= 'Z') anchor += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80) anchor += c;
    else if (c == ' ') anchor += '-';
  }
  return anchor;
}

// Every anchor of a page's headings; a repeated heading gets -1, -2, ... as on GitHub.
std::vector<std::string> anchorsOf(const std::string& page) {
  std::vector<std::string> anchors;
  std::map<std::string, int> seen;
  std::istringstream lines(withoutFences(page));
  for (std::string line; std::getline(lines, line);) {
    std::size_t level = line.find_first_not_of('#');
    if (level == 0 || level > 6 || level == std::string::npos || line[level] != ' ') continue;
    std::string anchor = anchorOf(std::string_view(line).substr(level + 1));
    int repeats = seen[anchor]++;
    anchors.push_back(repeats == 0 ? anchor : anchor + "-" + std::to_string(repeats));
  }
  return anchors;
}

// The targets of a page's links and images, `[text](target)`, outside code.
std::vector<std::string> linkTargetsOf(const std::string& page) {
  std::vector<std::string> targets;
  const std::string text = withoutCodeSpans(withoutFences(page));
  for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
    std::size_t end = text.find(')', at + 2);
    if (end == std::string::npos) break;
    targets.push_back(text.substr(at + 2, end - at - 2));
  }
  return targets;
}

// What is wrong with each relative link of the page at `path`, one text per broken link.
std::vector<std::string> brokenLinksOf(const std::filesystem::path& path) {
  std::vector<std::string> broken;
  for (const std::string& target : linkTargetsOf(readFile(path))) {
    if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
    const std::size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const std::filesystem::path linked = file.empty() ? path : path.parent_path() / file;
    const std::string where = path.filename().string() + ": (" + target + ")";
    if (file.empty() && hash == std::string::npos) {
      broken.push_back(where + " leads nowhere");
    } else if (!std::filesystem::exists(linked)) {
      broken.push_back(where + ": no such file");
    } else if (hash != std::string::npos) {
      const std::vector<std::string> anchors = anchorsOf(readFile(linked));
      if (std::find(anchors.begin(), anchors.end(), target.substr(hash + 1)) == anchors.end()) {
        broken.push_back(where + ": no such heading in " + linked.filename().string());
      }
    }
  }
  return broken;
}

TEST(Docs, AnchorsAreGitHubs) {
  const struct {
    std::string_view heading;
    std::string_view anchor;
  } cases[] = {
      {"Your studio's words and the player's language", "your-studios-words-and-the-players-language"},
      {"JSON (`--format json`, schema version 1)", "json---format-json-schema-version-1"},
      {"Best: ship `launch.txt` as a file", "best-ship-launchtxt-as-a-file"},
      {"Switches, and the arguments a store gives", "switches-and-the-arguments-a-store-gives"},
      {"Start-up time and size", "start-up-time-and-size"},
  };
  for (const auto& c : cases) EXPECT_EQ(anchorOf(c.heading), c.anchor) << c.heading;
}

// The checker itself on a small fixture: it must find what is broken and pass over code.
TEST(Docs, BrokenLinksAreFound) {
  const std::filesystem::path folder = std::filesystem::path(TOLLVANE_PIPELINE_WORK) / "docs-links";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "other.md") << "# Other page\n\n## A part\n\n```\n# Not a heading\n```\n\n## A part\n";
  std::ofstream(folder / "page.md") << "# Page\n\n"
                                       "[fine](other.md#a-part) [fine too](other.md#a-part-1) [here](#page)\n"
                                       "[gone](missing.md) [no part](other.md#not-a-heading) [no such](#nowhere)\n"
                                       "`[as code](missing.md)` and\n```\n[in a sample](missing.md)\n```\n"
                                       "[web](https://example.com/x.md#y)\n";
  const std::vector<std::string> expected = {
      "page.md: (missing.md): no such file",
      "page.md: (other.md#not-a-heading): no such heading in other.md",
      "page.md: (#nowhere): no such heading in page.md",
  };
  EXPECT_EQ(brokenLinksOf(folder / "page.md"), expected);
}

TEST(Docs, EveryRelativeLinkAndAnchorLeadsSomewhere) {
  std::vector<std::filesystem::path> pages = {kSource / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(kSource / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  ASSERT_GE(pages.size(), 5u) << "README.md and the pages of docs/";
  for (const std::filesystem::path& page : pages) {
    const std::string text = readFile(page);
    ASSERT_FALSE(text.empty()) << page;
    EXPECT_FALSE(linkTargetsOf(text).empty()) << page << " links nowhere: is it read at all?";
    for (const std::string& broken : brokenLinksOf(page)) ADD_FAILURE() << broken;
  }
}

}  // namespace
}  // namespace tollvane::check
