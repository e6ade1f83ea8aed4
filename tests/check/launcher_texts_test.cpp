// tollvane-check --launcher: the string tables of a Windows program read from its bytes, as the
// launcher reads its own, and the box the tool predicts with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "check/launcher_texts.h"
#include "check/tool.h"
#include "launcher/messages_file.h"
#include "tests/support/json.h"
#include "tests/support/regional_texts.h"
#include "tests/support/temp_folder.h"

#include <sys/stat.h>

namespace tollvane::check {
namespace {

// Stores the low 16 bits of `value` low byte first, the byte order of PE files, so 0x8664 becomes
// 64 86. It overwrites in place and never grows the string, so `at + 2` must not exceed the size.
void put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
// Writes the low half first, so four bytes from `at` on must already exist. 0x2000 becomes 00 20
// 00 00.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

// One language's string table block 1. A block holds sixteen consecutive string ids and block 1
// covers ids 0 to 15, so the array index is the string id itself.
struct Table {
  std::uint16_t languageId;
  std::array<std::u16string, 16> strings;
};

// A 64-bit Windows program whose one section, .rsrc at virtual address 0x2000 and file offset
// 0x400, holds string table block 1 in each of the given languages; everything else is zero.
std::string programWith(const std::vector<Table>& tables) {
  // The signature (4 bytes) and file header (20) put the optional header at 0x98. Its 240 bytes
  // put the section table at 0x188, and the one 40-byte section header ends at 0x1B0, well below
  // the raw data at 0x400.
  constexpr std::uint32_t kPe = 0x80, kOptional = kPe + 24, kSections = kOptional + 240, kRaw = 0x400,
                          kVirtual = 0x2000;
  // The resource tree: type directory, name directory, language directory, then data entries,
  // then the blocks.
  const std::uint32_t languages = static_cast<std::uint32_t>(tables.size());
  // A directory is a 16-byte header plus 8 bytes for each entry, so the two one-entry directories
  // take 24 bytes each. With two languages the data entries start at 48 + 16 + 16 = 80 and the
  // first block at 112. With none, the language directory is still there, with no entries.
  const std::uint32_t typeDir = 0, nameDir = 24, languageDir = 48, dataEntries = languageDir + 16 + 8 * languages;
  std::string tree(dataEntries + 16 * languages, '\0');
  // Offset 14 of a directory header counts the entries known by number. The count of named entries
  // just before it stays zero.
  put16(tree, typeDir + 14, 1);
  // Type 6 is the resource type for string tables.
  put32(tree, typeDir + 16, 6);
  // The high bit says that the offset leads to another directory. Offsets within the tree count
  // from the start of the tree, not of the file.
  put32(tree, typeDir + 20, 0x80000000 | nameDir);
  put16(tree, nameDir + 14, 1);
  // At the name level the number is that of the block, here block 1.
  put32(tree, nameDir + 16, 1);
  put32(tree, nameDir + 20, 0x80000000 | languageDir);
  put16(tree, languageDir + 14, static_cast<std::uint16_t>(languages));
  for (std::uint32_t i = 0; i < languages; ++i) {
    put32(tree, languageDir + 16 + 8 * i, tables[i].languageId);
    // Without the high bit the offset leads to a data entry, which ends the descent.
    put32(tree, languageDir + 20 + 8 * i, dataEntries + 16 * i);
  }
  for (std::uint32_t i = 0; i < languages; ++i) {
    std::vector<std::uint8_t> block = stringBlockBytes(tables[i].strings);
    // Taken before the append, this is where the block is about to land. The blocks follow each
    // other without padding.
    const std::uint32_t at = static_cast<std::uint32_t>(tree.size());
    // Unlike the directory offsets, a data entry holds a virtual address. For two languages the
    // first block, at tree offset 112 (0x70), gets 0x2070, which a reader must map back to file
    // offset 0x470.
    put32(tree, dataEntries + 16 * i, kVirtual + at);
    put32(tree, dataEntries + 16 * i + 4, static_cast<std::uint32_t>(block.size()));
    tree.append(block.begin(), block.end());
  }

  std::string bytes(kRaw, '\0');
  bytes.replace(0, 2, "MZ");
  // The field at 0x3C of the DOS header tells where the PE signature starts.
  put32(bytes, 0x3C, kPe);
  // The explicit length keeps the two zero bytes, since a plain literal would end at the first of
  // them.
  bytes.replace(kPe, 4, std::string("PE\0\0", 4));
  put16(bytes, kPe + 4, 0x8664);
  put16(bytes, kPe + 6, 1);
  // The size of the optional header is 112 fixed bytes plus 16 data directories of 8 bytes, 240 in
  // all. A reader finds the section table by it, so it must agree with kSections.
  put16(bytes, kPe + 20, 240);
  // 0x20B marks the 64-bit form of the optional header, whose data directories begin at offset
  // 112. The 32-bit form has them elsewhere.
  put16(bytes, kOptional, 0x20B);
  put32(bytes, kOptional + 108, 16);
  // The resource directory is the third data directory, index 2, hence 2 * 8 = 16 bytes into the
  // list. Its address comes first, then its size.
  put32(bytes, kOptional + 112 + 16, kVirtual);
  put32(bytes, kOptional + 112 + 20, static_cast<std::uint32_t>(tree.size()));
  bytes.replace(kSections, 5, ".rsrc");
  // The section header gives, in this order, the size in memory, the virtual address, the size in
  // the file and the file offset. The last three let a reader turn a virtual address into a file
  // position.
  put32(bytes, kSections + 8, static_cast<std::uint32_t>(tree.size()));
  put32(bytes, kSections + 12, kVirtual);
  put32(bytes, kSections + 16, static_cast<std::uint32_t>(tree.size()));
  put32(bytes, kSections + 20, kRaw);
  // The headers were made exactly kRaw bytes long, so the appended tree starts at the file offset
  // the section header names.
  return bytes + tree;
}

// A view that owns nothing: the string must outlive it and stay unchanged. The tests therefore
// keep the bytes in a named variable instead of passing a temporary.
std::span<const std::uint8_t> span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The ids index the array unchecked, so they must lie between 0 and 15. Ids not given stay empty
// strings, which stand for texts the table lacks.
Table table(std::uint16_t languageId, std::initializer_list<std::pair<int, std::u16string>> strings) {
  Table made{languageId, {}};
  for (const auto& [id, text] : strings) made.strings[id] = text;
  return made;
}

// The gaps are deliberate test data: the caption (1) is only in the neutral table 0x0000, string 6
// only in the German table 0x0007, and string 5 in both. So one lookup can show each text falling
// back separately.
const std::vector<Table> kTables = {
    table(0x0000, {{1, u"Nordlicht"}, {5, u"{path} is gone."}}),
    table(0x0007, {{5, u"{path} fehlt."}, {6, u"{path} startet nicht: {error}"}}),
};

TEST(ReadStringBlocks, FindsEachLanguagesBlockAndTheLauncherChoosesAmongThem) {
  std::string bytes = programWith(kTables);
  auto blocks = readStringBlocks(span(bytes));
  ASSERT_TRUE(blocks) << blocks.error();
  ASSERT_EQ(blocks->size(), 2u);
  EXPECT_EQ((*blocks)[1].languageId, 0x0007);

  // 0x0C07 is Austrian German. No table has that id, but its low ten bits give the primary
  // language 0x07, which has one. The caption missing there comes from the neutral table.
  ResolvedTexts austrian = launcherTexts(*blocks, 0x0C07);
  EXPECT_EQ(austrian.languageId, std::optional<std::uint16_t>(0x0007));
  EXPECT_EQ(textOf(austrian.texts, BoxText::Caption), "Nordlicht");
  EXPECT_EQ(textOf(austrian.texts, BoxText::Missing), "{path} fehlt.");
  // Japanese has no table, so the neutral one serves. It lacks string 6, and the launcher's
  // built-in English text is used rather than the German one.
  ResolvedTexts japanese = launcherTexts(*blocks, 0x0411);
  EXPECT_EQ(textOf(japanese.texts, BoxText::Missing), "{path} is gone.");
  EXPECT_EQ(textOf(japanese.texts, BoxText::CannotStart), "Could not start {path}: {error}");
}

// The string table type and block 1 are still present, but the language directory is empty. That
// has to count as success with an empty list, not as an error.
TEST(ReadStringBlocks, AProgramWithoutStringTablesHasNone) {
  std::string bytes = programWith({});
  auto blocks = readStringBlocks(span(bytes));
  ASSERT_TRUE(blocks) << blocks.error();
  EXPECT_TRUE(blocks->empty());
}

TEST(ReadStringBlocks, RefusesWhatIsNoWindowsProgram) {
  // The last input is long enough to contain the field at 0x3C, yet it starts with "MM" and not
  // "MZ", so length alone does not get it accepted.
  for (std::string bytes : {std::string(), std::string("#!/bin/sh\necho hi\n"), std::string(0x100, 'M')}) {
    auto blocks = readStringBlocks(span(bytes));
    ASSERT_FALSE(blocks);
    EXPECT_NE(blocks.error().find("not a Windows program"), std::string::npos) << blocks.error();
  }
}

// Cut anywhere, or with any byte of its headers and resource tree changed, the file gives an
// error or fewer blocks and never a read past its end (the sanitizers would stop the test).
TEST(ReadStringBlocks, CutOrDamagedBytesNeverReadPastTheEnd) {
  const std::string whole = programWith(kTables);
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // The cut bytes are copied into a string of their own. In a view of `whole`, a read past the
    // cut would land in valid memory and go unnoticed.
    std::string cut = whole.substr(0, size);
    auto blocks = readStringBlocks(span(cut));
    // The second language's block ends the file, so even a cut of one byte must cost at least that
    // block.
    if (blocks) EXPECT_LT(blocks->size(), 2u) << "cut at " << size;
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    // These values are the extremes of a byte, with the high bit clear and set, so sizes, counts
    // and offsets turn very small or very large. No result is asserted; whatever still parses is
    // also sent through the choice of texts.
    for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(value);
      auto blocks = readStringBlocks(span(damaged));
      if (blocks) launcherTexts(*blocks, 0x0407);
    }
  }
}

// In C++20 `u8string` gives a string of char8_t, which does not convert to std::string, so the
// bytes are copied over.
std::string utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Gives each test its own folder with a manifest naming bin/game.exe, which is not created. Unless
// a test adds that program, the tool therefore predicts the missing program box, message 5.
class CheckToolLauncher : public ::testing::Test {
 protected:
  std::filesystem::path folder = testing::processTempFolder("tollvane-check-launcher") /
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
  void SetUp() override {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Game" / "installer");
    write(folder / "Game" / "installer" / "launch.txt", "exe=bin/game.exe\n");
    write(folder / "nordlicht.exe", programWith(kTables));
  }
  void TearDown() override { std::filesystem::remove_all(folder.parent_path()); }
  // Binary mode keeps Windows from expanding 0x0A bytes, which would shift offsets in the built
  // programs. An existing file is replaced; its folder must already exist.
  static void write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The default install root goes in front and the game folder last. A test can still give its own
  // --install-root, because that one comes later and takes effect.
  ToolRun run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--install-root", "C:\\Games\\Nordlicht"});
    arguments.push_back(utf8(folder / "Game"));
    return runCheckTool(arguments);
  }
};

// A studio's launcher keeps its own file name in the game folder: a whole command line that
// starts with that path, unquoted, is the launcher's own.
TEST_F(CheckToolLauncher, AWholeCommandLineStartsWithTheGivenLaunchersName) {
  write(folder / "Game" / "installer" / "launch.txt", "exe=bin/game.exe\nforward=arguments\n");
  std::filesystem::create_directories(folder / "Game" / "bin");
  // The game has to exist here, otherwise the report would predict a failure box instead of a
  // command line.
  write(folder / "Game" / "bin" / "game.exe", programWith(kTables));
  // The blank in the root is the point of the test: read only up to the first blank, the line
  // would name `C:\Spiele\Nordlicht` and leave the rest as arguments.
  const std::string root = "C:\\Spiele\\Nordlicht Hoehe";
  const std::string line = root + "\\nordlicht.exe -x";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--launcher", utf8(folder / "nordlicht.exe")}, " -x"},
      // Without it the launcher is tollvane.exe, and this path is another program's.
      {{}, " Hoehe\\nordlicht.exe -x"},
  };
  for (const auto& [options, tail] : cases) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--install-root", root, "--launcher-command-line", line});
    ToolRun result = run(arguments);
    EXPECT_NE(result.standardOutput.find("Command line:      \"" + root + "\\bin\\game.exe\"" + tail + "\n"),
              std::string::npos)
        << result.standardOutput;
  }
}

TEST_F(CheckToolLauncher, PredictsTheBrandedBoxInTheLanguageAsked) {
  struct Case {
    std::vector<std::string> arguments;
    std::string box;
  };
  const std::string launcher = utf8(folder / "nordlicht.exe");
  // With de-AT the text comes from the German table and the caption from the neutral one. Without
  // a language both come from the neutral table, and without a launcher the built-in text appears
  // with no caption.
  const Case cases[] = {
      {{"--launcher", launcher, "--language", "de-AT"},
       "The player would see this box (message 5, captioned \"Nordlicht\"):\n"
       "  | C:\\Games\\Nordlicht\\bin\\game.exe fehlt.\n"},
      {{"--launcher", launcher},
       "The player would see this box (message 5, captioned \"Nordlicht\"):\n"
       "  | C:\\Games\\Nordlicht\\bin\\game.exe is gone.\n"},
      {{}, "The player would see this box (message 5):\n  | C:\\Games\\Nordlicht\\bin\\game.exe is missing.\n"},
  };
  for (const Case& c : cases) {
    ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 1) << result.standardError;
    EXPECT_NE(result.standardOutput.find(c.box), std::string::npos) << result.standardOutput;
  }
  ToolRun json = run({"--launcher", launcher, "--language", "de", "--format", "json"});
  // In the raw string the doubled backslashes are literal, as JSON escapes them in the output.
  EXPECT_NE(json.standardOutput.find(R"("failure": {"message": 5, "text": "C:\\Games\\Nordlicht\\bin\\game.exe fehlt.", )"
                                     R"("caption": "Nordlicht"})"),
            std::string::npos)
      << json.standardOutput;
}

// Replaces only the first placeholder. The text must contain one: otherwise `find` gives npos and
// `replace` throws.
std::string replacedPath(std::string_view text, std::string_view path) {
  std::string out(text);
  out.replace(out.find("{path}"), 6, path);
  return out;
}

// The cases of the launcher's own choice (tests/portable/box_texts_test.cpp), predicted by the
// tool: --language for the display language, a language line in the manifest. The tool's
// --language stands for the player's language whatever the manifest says, so a case with both
// has no prediction of its own here.
TEST_F(CheckToolLauncher, PredictsEachTextDownTheSameOrderAsTheLauncher) {
  std::expected<MessagesFile, MessagesFileError> messages = parseMessagesFile(samples::kRegionalMessages);
  ASSERT_TRUE(messages);
  std::vector<Table> tables;
  // The tables go through the same conversion from a messages file that `stringTablesFor` offers,
  // then into a program's bytes, so the tool has to read them back from the resource tree.
  for (const StringTable& table : stringTablesFor(*messages)) tables.push_back({table.languageId, table.strings});
  write(folder / "regional.exe", programWith(tables));
  const std::string launcher = utf8(folder / "regional.exe");
  for (const samples::RegionalCase& c : samples::regionalCases()) {
    if (!c.display.empty() && !c.manifestLanguage.empty()) continue;
    write(folder / "Game" / "installer" / "launch.txt",
          "exe=bin/game.exe\n" + (c.manifestLanguage.empty() ? "" : "language=" + std::string(c.manifestLanguage) + "\n"));
    std::vector<std::string> arguments = {"--launcher", launcher, "--format", "json"};
    if (!c.display.empty()) arguments.insert(arguments.end(), {"--language", std::string(c.display)});
    ToolRun result = run(arguments);
    const std::string which = "display " + std::string(c.display) + ", language=" + std::string(c.manifestLanguage);
    std::optional<json::Value> report = json::parse(result.standardOutput);
    ASSERT_TRUE(report) << which << "\n" << result.standardOutput << result.standardError;
    EXPECT_EQ((*report)["failure"]["caption"].text, c.caption) << which;
    EXPECT_EQ((*report)["failure"]["text"].text, replacedPath(c.missing, "C:\\Games\\Nordlicht\\bin\\game.exe")) << which;
  }
}

// The language the box speaks, and why: the Austrian player's tables in order, the installer's
// choice, --language over it, and a language line the box cannot use (TV029).
TEST_F(CheckToolLauncher, ShowsTheBoxLanguageAndWhy) {
  std::expected<MessagesFile, MessagesFileError> messages = parseMessagesFile(samples::kRegionalMessages);
  ASSERT_TRUE(messages);
  std::vector<Table> tables;
  for (const StringTable& table : stringTablesFor(*messages)) tables.push_back({table.languageId, table.strings});
  write(folder / "regional.exe", programWith(tables));
  const std::string regional = utf8(folder / "regional.exe");
  struct Case {
    std::string manifest;
    std::vector<std::string> arguments;
    std::string line;          // the report's Box language line, empty: none
    std::string finding;       // "" or the TV029 finding's text
  };
  const Case cases[] = {
      {"exe=bin/game.exe\n", {"--launcher", regional, "--language", "de-AT"},
       "Box language:      de-AT (--language de-AT: texts from [de-AT], then [de], then [default])\n", ""},
      {"exe=bin/game.exe\nlanguage=fr\n", {"--launcher", regional},
       "Box language:      fr (`language=fr` on line 2: texts from [fr], then [default])\n", ""},
      {"exe=bin/game.exe\nlanguage=fr\n", {"--launcher", regional, "--language", "de-AT"},
       "Box language:      de-AT (--language de-AT; the manifest's `language=fr` on line 2 is set aside for this "
       "prediction: texts from [de-AT], then [de], then [default])\n",
       ""},
      {"exe=bin/game.exe\nlanguage=pt-BR\n", {"--launcher", regional},
       "Box language:      the player's display language decides (`language=pt-BR` on line 2 names no table of the "
       "launcher); [default] shown, give --language to see another: texts from [default]\n",
       "launch.txt:2: warning TV029: the launcher holds no table for `pt-BR` or its language"},
      {"exe=bin/game.exe\nlanguage=pt_BR\n", {},
       "Box language:      the player's display language decides (`language=pt_BR` on line 2 names no language)\n",
       "launch.txt:2: warning TV029: the language `pt_BR` is no language tag the launcher knows (tags are written with "
       "'-', as in pt-BR)"},
      // A region the launcher has no table for reads as its language; a Serbian display is no Croatian.
      {"exe=bin/game.exe\nlanguage=sv-FI\n", {"--launcher", regional},
       "Box language:      sv (`language=sv-FI` on line 2: texts from [sv], then [default])\n", ""},
      {"exe=bin/game.exe\nlanguage=de-LU\n", {},
       "Box language:      de (`language=de-LU` on line 2, where the launcher holds a table for it or its language; "
       "otherwise the player's display language decides)\n",
       ""},
      {"exe=bin/game.exe\n", {"--launcher", regional, "--language", "sv-FI"},
       "Box language:      sv (--language sv-FI: texts from [sv], then [default])\n", ""},
      {"exe=bin/game.exe\n", {"--launcher", regional, "--language", "0x241A"},
       "Box language:      0x241A (--language 0x241A: texts from [default])\n", ""},
      {"exe=bin/game.exe\nlanguage=zh-US\n", {},
       "Box language:      the player's display language decides (`language=zh-US` on line 2 names no language)\n",
       "launch.txt:2: warning TV029: the language `zh-US` is no language tag the launcher knows"},
      {"exe=bin/game.exe\nlanguage=de\n", {},
       "Box language:      de (`language=de` on line 2, where the launcher holds a table for it or its language; "
       "otherwise the player's display language decides)\n",
       ""},
      {"exe=bin/game.exe\n", {}, "", ""},
  };
  for (const Case& c : cases) {
    write(folder / "Game" / "installer" / "launch.txt", c.manifest);
    ToolRun result = run(c.arguments);
    const std::string& out = result.standardOutput;
    if (c.line.empty()) {
      EXPECT_EQ(out.find("Box language:"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find(c.line), std::string::npos) << c.manifest << out;
    }
    // An empty finding is checked too: TV029 must then be absent from the whole report, not merely
    // differ in wording.
    if (c.finding.empty()) {
      EXPECT_EQ(out.find("TV029"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find(c.finding), std::string::npos) << out;
    }
  }
}

TEST_F(CheckToolLauncher, BadLauncherOrLanguageIsExitStatusTwo) {
  // This file exists, so its case fails on its content and not on a missing path.
  write(folder / "script.exe", "#!/bin/sh\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const Case cases[] = {
      {{"--launcher", utf8(folder / "absent.exe")}, "does not exist"},
      {{"--launcher", utf8(folder / "script.exe")}, "not a Windows program"},
      {{"--launcher", utf8(folder / "nordlicht.exe"), "--language", "pt_BR"}, "unknown language tag pt_BR"},
      {{"--language", "de"}, "give --launcher too"},
      {{"--launcher", utf8(folder)}, "is not a regular file"},
#ifndef _WIN32
      // A pipe would keep the tool waiting for bytes no one writes.
      {{"--launcher", utf8(folder / "pipe.exe")}, "is not a regular file"},
#endif
  };
#ifndef _WIN32
  // Made before the loop and asserted, since without the pipe its case would only meet a path that
  // does not exist.
  ASSERT_EQ(::mkfifo((folder / "pipe.exe").c_str(), 0600), 0);
#endif
  for (const Case& c : cases) {
    ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.standardError.find(c.says), std::string::npos) << result.standardError;
    // The first line break must be the last character, so the error is exactly one line. Empty
    // output would pass this check alone, as npos equals 0 - 1 in std::size_t; the check above
    // rules that out.
    EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1) << "one line: " << result.standardError;
  }
}

}  // namespace
}  // namespace tollvane::check
