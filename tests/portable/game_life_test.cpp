#include "launcher/game_life.h"

#include <gtest/gtest.h>

#include "launcher/launcher.h"
#include "launcher/messages_file.h"
#include "platform/win32_constants.h"

namespace tollvane {
namespace {

TEST(NamedStatus, EachStatusWorthNamingHasItsSentenceAndBatchStatusesOnlyFromAScript) {
  struct Case {
    std::uint32_t status;
    bool batchScript;
    std::optional<BoxText> reason;
  };
  const Case cases[] = {
      {0xC0000135, false, BoxText::MissingComponent}, {0xC000007B, false, BoxText::WrongBitness},
      {0xC0000142, false, BoxText::ComponentFailed},  {0xC000001D, false, BoxText::OldProcessor},
      {0xC0000005, false, BoxText::Crashed},          {0xC0000409, false, BoxText::Crashed},
      {0xC0000017, false, BoxText::OutOfMemory},      {0xC000012D, false, BoxText::OutOfMemory},
      {0xC0000135, true, BoxText::MissingComponent},  // a script's game that lacks a DLL, passed on by cmd.exe
      {9009, true, BoxText::ScriptProgramMissing},
      {9009, false, std::nullopt},  // from a game, 9009 is whatever the game meant by it
      {1, true, std::nullopt},
      {0xC0000139, false, std::nullopt},  // an entry point not found: the system's text
      {0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namedStatusReason(c.status, c.batchScript), c.reason) << std::hex << c.status << " " << c.batchScript;
  }
  for (const NamedStatus& named : namedStatusTable()) {
    EXPECT_TRUE(placeholdersFit(named.reason, boxTextInfo(named.reason).builtIn)) << named.status;
  }
}

TEST(StatusDisplay, HexadecimalWithTheDecimalOfASmallStatus) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0xC0000135, "0xC0000135"},       {0x80000003, "0x80000003"}, {0x00010000, "0x00010000"},
      {9009, "0x00002331 (9009)"},      {0, "0x00000000 (0)"},      {0xFFFF, "0x0000FFFF (65535)"},
      {0xFFFFFFFF, "0xFFFFFFFF"},
  };
  for (const auto& [status, shown] : cases) EXPECT_EQ(statusDisplay(status), shown);
}

std::optional<std::string> noSystemText(std::uint32_t) { return std::nullopt; }
// Windows' own texts for these statuses, as ntdll's and the system's message tables hold them.
std::optional<std::string> entryPointText(std::uint32_t status) {
  if (status == 0xC0000139) {
    return "{Entry Point Not Found}\r\nThe procedure entry point %hs could not be located in the dynamic link library %hs.";
  }
  if (status == 193) return "%1 is not a valid Win32 application.";
  if (status == 5) return "";
  return std::nullopt;
}

TEST(StoppedText, TheTablesSentenceElseTheSystemsTextElseTheWordsForNoText) {
  const BoxTexts words = builtInBoxTexts();
  EXPECT_EQ(stoppedText(words, 0xC0000135, false, "game.exe", entryPointText),
            "The game stopped right after it started.\n\nA component the game needs is missing. Reinstall the game, "
            "or install the latest Microsoft Visual C++ Redistributable.\n\nExit status: 0xC0000135");
  EXPECT_EQ(stoppedText(words, 9009, true, "start.bat", noSystemText),
            "The game stopped right after it started.\n\nThe game's start script could not find the program it "
            "starts. Reinstall the game.\n\nExit status: 0x00002331 (9009)");
  // The system's text, its inserts put into words: the printf forms of a status text become an
  // ellipsis, a Windows error text's %1 the game's file name.
  EXPECT_EQ(stoppedText(words, 0xC0000139, false, "game.exe", entryPointText),
            "The game stopped right after it started.\n\nThe procedure entry point … could not be located in the "
            "dynamic link library ….\n\nExit status: 0xC0000139");
  EXPECT_EQ(stoppedText(words, 193, false, "game.exe", entryPointText),
            "The game stopped right after it started.\n\ngame.exe is not a valid Win32 application.\n\n"
            "Exit status: 0x000000C1 (193)");
  for (std::uint32_t status : {0xE0000001u, 5u}) {  // no text, and an empty one
    EXPECT_EQ(stoppedText(words, status, false, "game.exe", entryPointText),
              "The game stopped right after it started.\n\nWindows has no description of this status.\n\nExit status: " +
                  statusDisplay(status));
  }
}

// A status text's first line in braces is its title, which Windows' own boxes show as their caption:
// the player's box leaves it out rather than show it as a placeholder. Anything else stays.
TEST(StoppedText, TheTitleLineOfAStatusTextIsLeftOut) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{EXCEPTION}\r\nInteger division by zero.", "Integer division by zero."},
      {"{EXCEPTION}\r\nBreakpoint\r\nA breakpoint has been reached.", "Breakpoint\r\nA breakpoint has been reached."},
      {"{Application Exit by CTRL+C}\nThe application terminated as a result of a CTRL+C.",
       "The application terminated as a result of a CTRL+C."},
      {"{Data Error}", "{Data Error}"},                        // a title alone: nothing else to show
      {"{Data Error}\r\n", "{Data Error}\r\n"},
      {"A heap has been corrupted.", "A heap has been corrupted."},
      {"{a} and {b}\nrest", "{a} and {b}\nrest"},              // braces, but no title line
      {" {Title}\nrest", " {Title}\nrest"},
      {"{Title} more\nrest", "{Title} more\nrest"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(withoutTitleLine(text), shown) << text;
}

// A studio's messages file gives message 7 and each sentence in its own words, language by language.
TEST(StoppedText, InTheStudiosWords) {
  std::expected<MessagesFile, MessagesFileError> file = parseMessagesFile(
      "[default]\ncaption=Nordlicht\n"
      "[de]\nstopped=Nordlicht wurde gleich nach dem Start beendet ({status}).\\n\\n{error}\n"
      "missing-component=Es fehlt eine Komponente.\n");
  ASSERT_TRUE(file) << file.error().what;
  std::vector<StringTable> tables = stringTablesFor(*file);
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<StringBlock> blocks;
  for (const StringTable& table : tables) bytes.push_back(stringBlockBytes(table.strings));
  for (std::size_t i = 0; i < tables.size(); ++i) blocks.push_back({tables[i].languageId, bytes[i]});

  const BoxTexts german = resolveBoxTexts(blocks, 0x0407).texts;
  EXPECT_EQ(stoppedText(german, 0xC0000135, false, "game.exe", noSystemText),
            "Nordlicht wurde gleich nach dem Start beendet (0xC0000135).\n\nEs fehlt eine Komponente.");
  // A sentence the section leaves out comes from [default], then the launcher's own words.
  EXPECT_EQ(stoppedText(german, 0xC0000005, false, "game.exe", noSystemText),
            "Nordlicht wurde gleich nach dem Start beendet (0xC0000005).\n\n" +
                std::string(boxTextInfo(BoxText::Crashed).builtIn));
}

TEST(StartCommand, OnlyAGameWaitedForIsCreatedSuspended) {
  LaunchPlan plan = parseLaunchManifest("exe=game.exe\nwatch=5\nkeep=2\n", WinPath(std::string("C:\\G")));
  const rules::NameCompare sameName = rules::compareNamesFoldingAscii;
  EXPECT_EQ(rules::startCommandFor(plan, WinPath(std::string("C:\\G")), sameName).creationFlags, win32::kCreateNoWindow);
  plan.waitForGame = true;
  EXPECT_EQ(rules::startCommandFor(plan, WinPath(std::string("C:\\G")), sameName).creationFlags,
            win32::kCreateNoWindow | win32::kCreateSuspended);
}

}  // namespace
}  // namespace tollvane
