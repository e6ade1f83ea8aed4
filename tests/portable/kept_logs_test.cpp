#include <gtest/gtest.h>

#include "launcher/output_files.h"

namespace tollvane {
namespace {

TEST(KeptLogPath, TheNumberGoesBeforeTheExtension) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"C:\\G\\game.log", "C:\\G\\game.1.log"},
      {"C:\\G\\logs\\game.tar.gz", "C:\\G\\logs\\game.tar.1.gz"},
      {"C:\\G\\console", "C:\\G\\console.1"},          // no extension: the number at the end
      {"C:\\G\\.log", "C:\\G\\.log.1"},                // a leading dot starts no extension
      {"C:\\G\\game.", "C:\\G\\game.1"},               // an empty extension is none
      {"C:\\G.d\\out", "C:\\G.d\\out.1"},              // a dot in a folder is no extension
      {"\\\\?\\C:\\G\\game.log", "\\\\?\\C:\\G\\game.1.log"},
      {"\\\\srv\\share\\g\\game.log", "\\\\srv\\share\\g\\game.1.log"},
      {"C:\\", std::nullopt},                          // no file name
      {"\\\\srv\\share", std::nullopt},
  };
  for (const auto& [path, kept] : cases) {
    std::optional<WinPath> made = keptLogPath(path, 1);
    EXPECT_EQ(made ? std::optional<std::string_view>(made->view()) : std::nullopt, kept) << path;
  }
  EXPECT_EQ(keptLogPath("C:\\G\\game.log", 9)->text(), "C:\\G\\game.9.log");
}

TEST(KeepRenames, OldestFirstThenTheLogItself) {
  const std::vector<LogRename> three = keepRenames("C:\\G\\game.log", 3);
  const std::vector<LogRename> expected{
      {WinPath(std::string("C:\\G\\game.2.log")), WinPath(std::string("C:\\G\\game.3.log"))},
      {WinPath(std::string("C:\\G\\game.1.log")), WinPath(std::string("C:\\G\\game.2.log"))},
      {WinPath(std::string("C:\\G\\game.log")), WinPath(std::string("C:\\G\\game.1.log"))},
  };
  EXPECT_EQ(three, expected);
  EXPECT_EQ(keepRenames("C:\\G\\console", 1),
            (std::vector<LogRename>{{WinPath(std::string("C:\\G\\console")), WinPath(std::string("C:\\G\\console.1"))}}));
  EXPECT_TRUE(keepRenames("C:\\G\\game.log", 0).empty());
  EXPECT_TRUE(keepRenames("C:\\", 2).empty());
  EXPECT_EQ(keepRenames("C:\\G\\game.log", 9).size(), 9u);
}

TEST(CheckedOutputPath, FilesOnDrivesAndSharesButNoDevice) {
  const std::pair<std::string_view, bool> cases[] = {
      {"C:\\G\\game.log", true},         {"\\\\?\\C:\\G\\game.log", true},   {"\\\\srv\\share\\game.log", true},
      {"\\\\?\\UNC\\srv\\share\\x", true}, {"\\\\.\\pipe\\game-log", false}, {"\\\\.\\NUL", false},
      {"\\\\?\\pipe\\game-log", false},  {"relative.log", false},
      // A server's pipes and mailslots, the local one's too, by its name: devices, not shares.
      {"\\\\localhost\\pipe\\game-log", false}, {"\\\\srv\\PIPE\\game-log", false},
      {"\\\\?\\UNC\\srv\\pipe\\game-log", false}, {"\\\\srv\\mailslot\\log", false},
      {"\\\\srv\\pipes\\game.log", true}, {"\\\\srv\\share\\pipe\\game.log", true},
  };
  for (const auto& [path, checked] : cases) EXPECT_EQ(isCheckedOutputPath(path), checked) << path;
}

}  // namespace
}  // namespace tollvane
