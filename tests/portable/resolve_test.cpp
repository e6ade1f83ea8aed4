/*
 * Checks how a path value from the manifest is turned into a full path against a base folder. The
 * rule is that an absolute value stands alone, and any other value is split at "/" with each
 * non-empty piece appended in turn. Tables fix the expected results for ordinary and extended
 * bases. A plain reference version of the rule is then compared with the real function on random
 * input, and a long value checks that the work grows linearly.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "launcher/resolve.h"

namespace tollvane {
namespace {

TEST(ResolveManifestPath, RelativeAndAbsoluteValues) {
  // Empty pieces are skipped, so a leading "/" does not make a value absolute: /bin/game.exe still
  // lands below the base. A leading backslash belongs to its piece and keeps only the drive.
  // D:tools names another drive and so replaces the base. An absolute value is not split, which is
  // why C:/Tools/t.exe keeps its slashes. Blanks and dashes have no special meaning.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"game.exe", "C:\\Games\\X\\game.exe"},
      {"bin/game.exe", "C:\\Games\\X\\bin\\game.exe"},
      {"bin//game.exe", "C:\\Games\\X\\bin\\game.exe"},
      {"/bin/game.exe", "C:\\Games\\X\\bin\\game.exe"},
      {"bin/game.exe/", "C:\\Games\\X\\bin\\game.exe"},
      {"bin\\game.exe", "C:\\Games\\X\\bin\\game.exe"},
      {"", "C:\\Games\\X"},
      {"///", "C:\\Games\\X"},
      {"C:\\Tools\\t.exe", "C:\\Tools\\t.exe"},
      {"\\\\server\\share\\t.exe", "\\\\server\\share\\t.exe"},
      {"C:/Tools/t.exe", "C:/Tools/t.exe"},
      {"../Other/game.exe", "C:\\Games\\X\\..\\Other\\game.exe"},
      {"\\Tools\\t.exe", "C:\\Tools\\t.exe"},
      {"D:tools/t.exe", "D:tools\\t.exe"},
      {" game.exe", "C:\\Games\\X\\ game.exe"},
      {"-windowed", "C:\\Games\\X\\-windowed"},
  };
  const WinPath base(std::string_view("C:\\Games\\X"));
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(resolveManifestPath(base, value).text(), expected);
  }
  EXPECT_EQ(base.text(), "C:\\Games\\X");
}

TEST(ResolveManifestPath, OutputFilesAgainstTheWorkingDirectory) {
  EXPECT_EQ(resolveManifestPath(WinPath(std::string_view("D:\\Work")), "logs/out.txt").text(),
            "D:\\Work\\logs\\out.txt");
}

TEST(ResolveManifestPath, ExtendedBaseResolvesDotsAsItGoes) {
  const WinPath base(std::string_view("\\\\?\\C:\\Games\\X"));
  // With this base ".." removes a name at once. In ../../../../x the first two steps drop X and
  // Games, the other two stay at the root, and x follows it. In a/D:y/z the piece D:y replaces
  // everything so far, so z is appended under the ordinary rules.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"bin/./game.exe", "\\\\?\\C:\\Games\\X\\bin\\game.exe"},
      {"../Other/game.exe", "\\\\?\\C:\\Games\\Other\\game.exe"},
      {"../../../../x", "\\\\?\\C:\\x"},
      {"a/b/../../..", "\\\\?\\C:\\Games"},
      {"\\Tools/t.exe", "\\\\?\\C:\\Tools\\t.exe"},
      {"a/D:y/z", "D:y\\z"},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(resolveManifestPath(base, value).text(), expected);
  }
}

// What resolveManifestPath must equal: appendPath once for every non-empty piece.
WinPath resolvePieceByPiece(const WinPath& base, std::string_view value) {
  if (isAbsolute(value)) return WinPath(value);
  WinPath result = base;
  std::size_t start = 0;
  // The <= admits one last round at the very end, where the piece is empty and skipped. For "a/b"
  // start runs 0, 2, 4, and 4 is past the size of 3.
  while (start <= value.size()) {
    std::size_t slash = value.find('/', start);
    if (slash == std::string_view::npos) slash = value.size();
    if (slash > start) appendPath(result, value.substr(start, slash - start));
    start = slash + 1;
  }
  return result;
}

TEST(ResolveManifestPath, EqualsAppendingEachPieceOnRandomValues) {
  // The bases include incomplete prefixes such as \\srv and \\?\UNC, where an appended piece may
  // complete or change the prefix that the text is parsed as.
  const std::string_view bases[] = {
      "C:\\Games\\X",       "C:",
      "C:\\",               "",
      "rel\\dir",           "\\\\server\\share\\X",
      "\\\\.\\",            "\\\\.\\COM1",
      "\\\\srv",            "\\\\",
      "\\\\?\\C:\\Games\\X", "\\\\?\\C:",
      "\\\\?\\C:\\",        "\\\\?\\C:\\a\\\\b\\.\\..\\",
      "\\\\?\\name",        "\\\\?\\",
      "\\\\?\\UNC",         "\\\\?\\UNC\\",
      "\\\\?\\UNC\\srv",    "\\\\?\\UNC\\srv\\",
      "\\\\?\\UNC\\srv\\\\x", "\\\\?\\UNC\\srv\\sh\\x",
      "\\\\?\\C:\\a/b",      "//?/C:/x",
  };
  const std::string_view pieces[] = {
      "a",   "..",      ".",      "",     "b\\c", "\\x",  "C:",     "D:y",   "\\\\?\\E:\\z",
      "\\\\s\\sh", "\xC3\xA9t\xC3\xA9", "\\",  "x\\..\\..", ".\\y", "\\\\?\\UNC\\s", "UNC",
      "\\\\?\\", "\\\\.\\", "?",    "q\\",
  };
  // The fixed seed makes a failure repeat with the same standard library, so the printed base and
  // value can be reproduced.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pickBase(0, std::size(bases) - 1);
  std::uniform_int_distribution<std::size_t> pickPiece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> pieceCount(0, 12);
  for (int round = 0; round < 20000; ++round) {
    WinPath base(bases[pickBase(random)]);
    std::string value;
    int count = pieceCount(random);
    for (int i = 0; i < count; ++i) {
      if (i > 0) value += '/';
      // The list contains an empty piece, so leading, trailing and doubled slashes arise as well;
      // a count of zero gives an empty value.
      value += pieces[pickPiece(random)];
    }
    ASSERT_EQ(resolveManifestPath(base, value), resolvePieceByPiece(base, value))
        << "base " << base.text() << " value " << value;
  }
}

TEST(ResolveManifestPath, MillionsOfPiecesStayQuick) {
  // Quadratic work would take minutes here; linear work takes well under a second.
  std::string value;
  // Every third piece steps back, so the extended base has to drop names throughout and still ends
  // about 100000 levels deep, while the ordinary base keeps each "..".
  for (int i = 0; i < 300000; ++i) value += (i % 3 == 2) ? "../" : "piece/";
  for (std::string_view base : {"C:\\Games\\X", "\\\\?\\C:\\Games\\X"}) {
    WinPath resolved = resolveManifestPath(WinPath(base), value);
    // Only a rough check of the result, as exact values are covered above; what matters here is
    // that the call finishes soon.
    EXPECT_GT(resolved.size(), base.size());
  }
}

}  // namespace
}  // namespace tollvane
