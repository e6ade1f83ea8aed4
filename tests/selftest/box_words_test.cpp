// The words the kit expects in a box, worked out without the launcher's own choosing: the order
// of tables read plainly from the documentation (and checked against the launcher's for every
// language it knows, so that the two readings stay one rule), the text-by-text fallback, the
// build's tables from its messages file, and the digest by which the kit knows its own launcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "launcher/languages.h"
#include "selftest/box_words.h"
#include "selftest/cases.h"
#include "selftest/sha256.h"
#include "tests/e2e/process_runner.h"

namespace tollvane::selftest {
namespace {

std::vector<WordTable> tablesOf(std::initializer_list<std::uint16_t> ids) {
  std::vector<WordTable> tables;
  for (std::uint16_t id : ids) {
    WordTable table{.languageId = id};
    for (std::string& text : table.texts) text = "t" + std::to_string(id);
    tables.push_back(table);
  }
  return tables;
}

TEST(BoxWords, DisplayOrderAsDocumented) {
  struct Case {
    std::uint16_t display;
    std::initializer_list<std::uint16_t> held;
    std::vector<std::uint16_t> order;
  };
  const Case cases[] = {
      // Austria: its own table, then German without a region, Germany's, Switzerland's, [default].
      {0x0C07, {0x0000, 0x0007, 0x0407, 0x0807, 0x0C07}, {0x0C07, 0x0007, 0x0407, 0x0807, 0x0000}},
      // No table of the language: [default] alone.
      {0x0411, {0x0000, 0x0007, 0x040C}, {0x0000}},
      // Mexico reads Latin-American Spanish before Spanish without a region; Spain does not.
      {0x080A, {0x0000, 0x000A, 0x580A, 0x0C0A}, {0x580A, 0x000A, 0x0C0A, 0x0000}},
      {0x0C0A, {0x0000, 0x000A, 0x580A}, {0x000A, 0x580A, 0x0000}},
      // Hong Kong reads Traditional Chinese first, Singapore Simplified.
      {0x0C04, {0x0000, 0x0404}, {0x0404, 0x0000}},
      {0x1004, {0x0000, 0x0804}, {0x0804, 0x0000}},
      // A language's tables only in the display's own language and script.
      {0x0804, {0x0000, 0x0404}, {0x0000}},
      {0x1404, {0x0000, 0x0804, 0x0C04}, {0x0C04, 0x0000}},
      {0x241A, {0x0000, 0x001A, 0x701A}, {0x701A, 0x0000}},
      {0x041A, {0x0000, 0x001A, 0x701A}, {0x001A, 0x0000}},
      // A launcher without tables: nothing, so the built-in words.
      {0x0407, {}, {}},
      // A language-neutral display (0): [default].
      {0x0000, {0x0000, 0x0007}, {0x0000}},
  };
  for (const Case& c : cases) {
    std::vector<WordTable> tables = tablesOf(c.held);
    EXPECT_EQ(displayOrder(c.display, tables), c.order) << std::hex << c.display;
  }
}

// The kit's reading of the order and the launcher's are the same rule: for every language the
// launcher knows as a display language, with every table of the language table held, with the
// studio example's and with one language's regions alone.
TEST(BoxWords, DisplayOrderIsTheLaunchersForEveryKnownLanguage) {
  std::vector<std::vector<std::uint16_t>> heldSets = {{0x0000, 0x0007, 0x000C, 0x0011}, {0x0000, 0x0407, 0x0C07}};
  // Every writing's tables, for the displays of those languages.
  std::vector<std::uint16_t> writings = {0x0000};
  for (const LanguageWriting& writing : languageWritingTable()) writings.push_back(writing.languageId);
  heldSets.push_back(writings);
  std::vector<std::uint16_t> all = {0x0000};
  for (const LanguageInfo& info : languageTable()) all.push_back(info.languageId);
  heldSets.push_back(all);
  for (const std::vector<std::uint16_t>& held : heldSets) {
    std::vector<WordTable> tables;
    std::vector<StringBlock> blocks;
    for (std::uint16_t id : held) {
      tables.push_back({.languageId = id});
      blocks.push_back({id, {}});
    }
    for (const LanguageInfo& info : languageTable()) {
      EXPECT_EQ(displayOrder(info.languageId, tables), languageOrder(info.languageId, blocks))
          << info.tag << " with " << held.size() << " tables";
    }
    // Displays of the languages that share an id or have several scripts, which the tag list mostly lacks.
    for (const LanguageWriting& writing : languageWritingTable()) {
      EXPECT_EQ(displayOrder(writing.languageId, tables), languageOrder(writing.languageId, blocks))
          << std::hex << writing.languageId << " with " << std::dec << held.size() << " tables";
    }
  }
}

TEST(BoxWords, TextByTextDownTheOrderThenTheBuiltInWords) {
  WordTable regional{.languageId = 0x0C07};
  regional.texts[static_cast<std::size_t>(BoxText::Caption)] = "Nordlicht AT";
  regional.texts[static_cast<std::size_t>(BoxText::Missing)] = "fehlt";  // no {path}: the launcher cannot show it
  WordTable german{.languageId = 0x0007};
  german.texts[static_cast<std::size_t>(BoxText::Missing)] = "{path} fehlt.";
  german.texts[static_cast<std::size_t>(BoxText::CannotStart)] = "{path} {error} {error}";  // {error} twice
  WordTable fallback{.languageId = 0x0000};
  fallback.texts[static_cast<std::size_t>(BoxText::CannotStart)] = "Nordlicht could not start {path}: {error}";
  const std::vector<WordTable> tables = {fallback, german, regional};

  BoxTexts words = expectedWords(displayOrder(0x0C07, tables), tables);
  EXPECT_EQ(textOf(words, BoxText::Caption), "Nordlicht AT");
  EXPECT_EQ(textOf(words, BoxText::Missing), "{path} fehlt.");
  EXPECT_EQ(textOf(words, BoxText::CannotStart), "Nordlicht could not start {path}: {error}");
  EXPECT_EQ(textOf(words, BoxText::NotBuilt), boxTextInfo(BoxText::NotBuilt).builtIn) << "in no table: built in";

  // A language line whose language the launcher holds decides, display or not; one it does not
  // hold leaves the display language's order.
  const std::vector<std::uint16_t> french = {0x000C, 0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C, 0x0000};
  EXPECT_EQ(wordsOrder(french, 0x0C07, tablesOf({0x0000, 0x0007, 0x0C0C})), (std::vector<std::uint16_t>{0x0C0C, 0x0000}));
  EXPECT_EQ(wordsOrder(french, 0x0C07, tablesOf({0x0000, 0x0007})), (std::vector<std::uint16_t>{0x0007, 0x0000}));
  EXPECT_EQ(wordsOrder({}, 0x0C07, tablesOf({0x0000, 0x000C})), (std::vector<std::uint16_t>{0x0000}));
  EXPECT_EQ(wordsOrder(french, 0x0407, tablesOf({0x0000})), (std::vector<std::uint16_t>{0x0000}));
}

// The cases' written language orders are each one language's, in the box's order, [default] last.
TEST(BoxWords, CasesWriteOutOneLanguagesOrder) {
  for (const Case& row : selfTestCases()) {
    if (!row.box || row.box->language.empty()) continue;
    const std::vector<std::uint16_t>& written = row.box->language;
    EXPECT_EQ(written.back(), kDefaultLanguageId) << row.name;
    EXPECT_EQ(std::set<std::uint16_t>(written.begin(), written.end()).size(), written.size()) << row.name;
    std::vector<WordTable> tables;
    for (std::uint16_t id : written) {
      if (id != kDefaultLanguageId) EXPECT_EQ(id & 0x3FF, written.front() & 0x3FF) << row.name;
      tables.push_back({.languageId = id});
    }
    EXPECT_EQ(displayOrder(written.front(), tables), written) << row.name << ": not in the box's order";
  }
}

TEST(BoxWords, TheBuildsTablesFromItsMessagesFile) {
  std::expected<std::vector<WordTable>, std::string> none = tablesOfMessagesFile("");
  ASSERT_TRUE(none) << none.error();
  ASSERT_EQ(none->size(), 1u);
  EXPECT_EQ(none->front().languageId, kDefaultLanguageId);
  for (const BoxTextInfo& info : boxTextTable()) EXPECT_EQ(none->front().texts[static_cast<std::size_t>(info.text)], info.builtIn);

  std::expected<std::vector<WordTable>, std::string> studio =
      tablesOfMessagesFile("[default]\ncaption=Nordlicht\n[de]\nmissing={path} fehlt.\\nBitte neu installieren.\n");
  ASSERT_TRUE(studio) << studio.error();
  ASSERT_EQ(studio->size(), 2u);
  EXPECT_EQ(studio->at(0).texts[static_cast<std::size_t>(BoxText::Caption)], "Nordlicht");
  EXPECT_EQ(studio->at(0).texts[static_cast<std::size_t>(BoxText::NotBuilt)], boxTextInfo(BoxText::NotBuilt).builtIn);
  EXPECT_EQ(studio->at(1).languageId, 0x0007);
  EXPECT_EQ(studio->at(1).texts[static_cast<std::size_t>(BoxText::Missing)], "{path} fehlt.\nBitte neu installieren.");
  EXPECT_EQ(studio->at(1).texts[static_cast<std::size_t>(BoxText::Caption)], "");

  std::expected<std::vector<WordTable>, std::string> broken = tablesOfMessagesFile("[default]\ncaption=\n");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("line 2: ")) << broken.error();
}

// The digest the build records of the launcher is CMake's; the kit's must be the same.
TEST(BoxWords, Sha256IsCMakes) {
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::filesystem::path folder = std::filesystem::path(TOLLVANE_SELFTEST_TEST_WORK) / "sha256";
  std::filesystem::create_directories(folder);
  for (std::size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i * 7 + length);
    const std::filesystem::path file = folder / ("bytes-" + std::to_string(length));
    std::ofstream(file, std::ios::binary) << bytes;
    e2e::ProcessOptions options{.argv = {"cmake", "-E", "sha256sum", file.string()},
                                .standardOutput = folder / "out.txt",
                                .standardError = folder / "err.txt"};
    ASSERT_EQ(e2e::runProcess(options, std::chrono::minutes(1)).code, 0) << e2e::readWholeFile(folder / "err.txt");
    EXPECT_EQ(sha256Hex(bytes), e2e::readWholeFile(folder / "out.txt").substr(0, 64)) << length << " bytes";
  }
}

}  // namespace
}  // namespace tollvane::selftest
