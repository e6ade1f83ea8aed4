// The installers' table of languages (examples/installers/languages.txt) against the launcher's:
// a row for every tag the launcher knows, with the launcher's own language id, and the language
// files it names are ones NSIS and Inno Setup ship, so that a launcher with any of its tables
// gets an installer that offers it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "launcher/languages.h"

namespace tollvane {
namespace {

const std::filesystem::path kSource = TOLLVANE_SOURCE_DIR;
const std::filesystem::path kNsisLanguages = "/usr/share/nsis/Contrib/Language files";
const std::filesystem::path kInnoLanguages = kSource / "tests/tools/node_modules/innosetup/bin";

struct Row {
  unsigned table = 0;
  unsigned id = 0;
  std::string nsis, inno, name;
};

std::map<std::string, Row> installerLanguages() {
  std::map<std::string, Row> rows;
  std::ifstream file(kSource / "examples/installers/languages.txt");
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    EXPECT_EQ(fields.size(), 6u) << line;
    if (fields.size() != 6) continue;
    EXPECT_FALSE(rows.contains(fields[0])) << "two rows for " << fields[0];
    rows[fields[0]] = {static_cast<unsigned>(std::stoul(fields[1], nullptr, 16)),
                       static_cast<unsigned>(std::stoul(fields[2], nullptr, 16)), fields[3], fields[4], fields[5]};
  }
  return rows;
}

TEST(InstallerLanguages, EveryLauncherLanguageHasARowWhoseFilesTheFrameworksShip) {
  const std::map<std::string, Row> rows = installerLanguages();
  ASSERT_FALSE(rows.empty());
  for (const LanguageInfo& language : languageTable()) {
    SCOPED_TRACE(std::string(language.tag));
    auto row = rows.find(std::string(language.tag));
    ASSERT_NE(row, rows.end()) << "no row in examples/installers/languages.txt";
    EXPECT_EQ(row->second.table, language.languageId);
    // The installer's entry is a language of a region (a neutral id would leave Windows guessing).
    EXPECT_NE(row->second.id & 0xFC00u, 0u);
    EXPECT_EQ(row->second.id & 0x3FFu, language.languageId & 0x3FFu) << "another language";
    EXPECT_TRUE(std::filesystem::exists(kNsisLanguages / (row->second.nsis + ".nlf"))) << row->second.nsis;
    if (row->second.inno == "Default") {
      EXPECT_TRUE(std::filesystem::exists(kInnoLanguages / "Default.isl"));
    } else if (row->second.inno != "-") {
      EXPECT_TRUE(std::filesystem::exists(kInnoLanguages / "Languages" / (row->second.inno + ".isl"))) << row->second.inno;
    }
    EXPECT_FALSE(row->second.name.empty());
  }
  EXPECT_EQ(rows.size(), languageTable().size()) << "a row for a tag the launcher does not know";
}

}  // namespace
}  // namespace tollvane
