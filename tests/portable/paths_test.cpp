/*
 * Checks the handling of Windows paths as WTF-8 text, from splitting off a prefix to walking
 * components, joining, taking the parent and changing the extension. Most tests are tables that
 * run one input through a function and compare the whole result, with the input as trace text. The
 * recurring theme is that extended paths (those starting with \\?\) follow stricter rules: only a
 * backslash separates, and "." is an ordinary component that is kept. The later tests cover
 * surrogates, which may be stored unpaired but must be merged when two halves meet and replaced
 * when shown.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace tollvane {
namespace {

using Kind = PathPrefixKind;

// One row of the prefix table. A kind of nullopt means that no prefix is expected; name, share,
// driveLetter and length are then not compared, but absolute still is.
struct PrefixCase {
  std::string_view path;
  std::optional<Kind> kind;
  std::string_view name;
  std::string_view share;
  char driveLetter;
  std::size_t length;
  bool absolute;
};

TEST(PathPrefix, KindsPartsAndAbsoluteness) {
  // The length counts the bytes of the prefix without the separator after it: \\server\share is 2
  // + 6 + 1 + 5 = 14, and \\?\UNC\server is 8 + 6 = 14 with or without a trailing backslash. A
  // drive alone is not absolute, since C:x.exe depends on that drive's current folder. Written
  // with forward slashes, //?/C:/x is no extended path but a share, with "?" as server and "C:" as
  // share.
  const PrefixCase cases[] = {
      {"C:\\Games\\x.exe", Kind::Drive, "", "", 'C', 2, true},
      {"c:/Games/x.exe", Kind::Drive, "", "", 'C', 2, true},
      {"C:x.exe", Kind::Drive, "", "", 'C', 2, false},
      {"C:", Kind::Drive, "", "", 'C', 2, false},
      {"1:\\x", std::nullopt, "", "", 0, 0, false},
      {"\\Games\\x.exe", std::nullopt, "", "", 0, 0, false},
      {"/x", std::nullopt, "", "", 0, 0, false},
      {"Games\\x.exe", std::nullopt, "", "", 0, 0, false},
      {"", std::nullopt, "", "", 0, 0, false},
      {"\\\\server\\share", Kind::UncShare, "server", "share", 0, 14, true},
      {"//server/share/x", Kind::UncShare, "server", "share", 0, 14, true},
      {"\\\\server", std::nullopt, "", "", 0, 0, false},
      {"\\\\server\\", std::nullopt, "", "", 0, 0, false},
      {"\\\\", std::nullopt, "", "", 0, 0, false},
      {"\\\\\\x", std::nullopt, "", "", 0, 0, false},
      {"\\\\.\\COM1", Kind::Device, "COM1", "", 0, 8, true},
      {"//./pipe/x", Kind::Device, "pipe", "", 0, 8, true},
      {"\\\\?\\C:\\x", Kind::ExtendedDrive, "", "", 'C', 6, true},
      {"\\\\?\\c:", Kind::ExtendedDrive, "", "", 'C', 6, true},
      {"\\\\?\\C:x", Kind::ExtendedName, "C:x", "", 0, 7, true},
      {"\\\\?\\UNC\\server\\share\\x", Kind::ExtendedUnc, "server", "share", 0, 20, true},
      {"\\\\?\\UNC\\server", Kind::ExtendedUnc, "server", "", 0, 14, true},
      {"\\\\?\\UNC\\server\\", Kind::ExtendedUnc, "server", "", 0, 14, true},
      {"\\\\?\\UNC/a/b\\c", Kind::ExtendedUnc, "a/b", "c", 0, 13, true},
      {"\\\\?\\unc\\server", Kind::ExtendedName, "unc", "", 0, 7, true},
      {"\\\\?\\", Kind::ExtendedName, "", "", 0, 4, true},
      {"\\\\?\\pipe/x\\y", Kind::ExtendedName, "pipe/x", "", 0, 10, true},
      {"//?/C:/x", Kind::UncShare, "?", "C:", 0, 6, true},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.path);
    auto prefix = parsePrefix(c.path);
    // This must be an ASSERT: once both sides agree on having a value, the dereference of c.kind
    // further down is valid.
    ASSERT_EQ(prefix.has_value(), c.kind.has_value());
    EXPECT_EQ(isAbsolute(c.path), c.absolute);
    if (!prefix) continue;
    EXPECT_EQ(prefix->kind, *c.kind);
    EXPECT_EQ(prefix->length, c.length);
    EXPECT_EQ(prefix->name, c.name);
    EXPECT_EQ(prefix->share, c.share);
    EXPECT_EQ(prefix->driveLetter, c.driveLetter);
  }
}

// A plain drive is the one prefix that needs a separator after it to have a root; \\?\C: counts as
// rooted even though it ends at the colon.
TEST(PathPrefix, RootComesFromASeparatorOrAnyPrefixButDrive) {
  EXPECT_TRUE(hasRoot("\\x"));
  EXPECT_TRUE(hasRoot("/x"));
  EXPECT_TRUE(hasRoot("C:/"));
  EXPECT_TRUE(hasRoot("\\\\server\\share"));
  EXPECT_TRUE(hasRoot("\\\\?\\C:"));
  EXPECT_FALSE(hasRoot("C:x"));
  EXPECT_FALSE(hasRoot("x\\y"));
  EXPECT_FALSE(hasRoot(""));
}

std::string describe(std::string_view path, bool fromBack) {
  PathComponents components = pathComponents(path);
  std::vector<std::string> parts;
  // Each call consumes a component from the chosen end, and an empty optional ends the loop.
  while (auto component = fromBack ? components.nextBack() : components.next()) {
    const char* kind = "";
    switch (component->kind) {
      case PathComponentKind::Prefix: kind = "P:"; break;
      case PathComponentKind::Root: kind = "R:"; break;
      case PathComponentKind::Current: kind = "C:"; break;
      case PathComponentKind::Parent: kind = "U:"; break;
      case PathComponentKind::Name: kind = "N:"; break;
    }
    parts.push_back(kind + std::string(component->text));
  }
  // Taken from the back, the components arrive last first. Turning them round lets both directions
  // be compared with the same expected text.
  if (fromBack) parts = std::vector<std::string>(parts.rbegin(), parts.rend());
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

TEST(PathComponents, FrontToBackAndBackToFrontAgree) {
  // In ordinary paths "." survives only at the start or straight after a bare drive, so ./a/./b
  // gives C:. N:a N:b, while an extended path keeps each one. There "/" is also part of a name,
  // hence N:a/b. A share or device prefix yields a root even when no separator was written, but
  // \\?\C: does not.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\Games\\X\\", "P:C: R:\\ N:Games N:X"},
      {"C:.\\a", "P:C: C:. N:a"},
      {".", "C:."},
      {"./a/./b//..", "C:. N:a N:b U:.."},
      {"a/.", "N:a"},
      {"..\\a", "U:.. N:a"},
      {"\\\\server\\share", "P:\\\\server\\share R:\\"},
      {"\\\\server\\share\\x", "P:\\\\server\\share R:\\ N:x"},
      {"\\\\.\\COM1", "P:\\\\.\\COM1 R:\\"},
      {"\\\\?\\C:", "P:\\\\?\\C:"},
      {"\\\\?\\C:\\a/b\\.\\..\\c", "P:\\\\?\\C: R:\\ N:a/b C:. U:.. N:c"},
      {"\\\\?\\UNC\\srv\\\\x", "P:\\\\?\\UNC\\srv R:\\ N:x"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(describe(path, false), expected);
    EXPECT_EQ(describe(path, true), expected);
  }
}

TEST(PathComponents, TheTwoEndsMeetWithoutGivingAComponentTwice) {
  // The path has five components: prefix, root, a, b and c. The calls alternate between the ends,
  // so both cursors must narrow the same remaining range.
  PathComponents components(std::string_view("C:\\a\\b\\c"));
  EXPECT_EQ(components.next()->kind, PathComponentKind::Prefix);
  EXPECT_EQ(components.nextBack()->text, "c");
  EXPECT_EQ(components.next()->kind, PathComponentKind::Root);
  EXPECT_EQ(components.next()->text, "a");
  EXPECT_EQ(components.nextBack()->text, "b");
  // After b is taken from the back nothing is left, and both ends have to notice it, whichever of
  // them took the last component.
  EXPECT_FALSE(components.next());
  EXPECT_FALSE(components.nextBack());
}

TEST(AppendPath, PlainAndExtendedBases) {
  // A piece with its own prefix replaces the base, and a piece that starts with a separator keeps
  // only the base's prefix: C:\Games\X plus \bin\x.exe gives C:\bin\x.exe. No separator goes
  // between a bare "C:" and the piece, as that would turn a drive-relative path into an absolute
  // one. Ordinary bases keep ".." as written; extended bases resolve it by dropping the last name,
  // and stop at the root.
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"C:\\Games\\X", "installer", "C:\\Games\\X\\installer"},
      {"C:\\", "installer", "C:\\installer"},
      {"C:\\Games\\X/", "bin", "C:\\Games\\X/bin"},
      {"C:", "x.exe", "C:x.exe"},
      {"", "installer", "installer"},
      {"C:\\Games\\X", "..\\bin\\x.exe", "C:\\Games\\X\\..\\bin\\x.exe"},
      {"C:\\Games\\X", "\\bin\\x.exe", "C:\\bin\\x.exe"},
      {"\\\\server\\share\\X", "\\bin", "\\\\server\\share\\bin"},
      {"Games\\X", "/bin", "/bin"},
      {"C:\\Games\\X", "D:x.exe", "D:x.exe"},
      {"C:\\Games\\X", "\\\\server\\share\\y", "\\\\server\\share\\y"},
      {"C:\\Games\\X", "", "C:\\Games\\X\\"},
      {"\\\\?\\C:\\Games\\X", "..", "\\\\?\\C:\\Games"},
      {"\\\\?\\C:\\Games\\X", "bin/./x.exe", "\\\\?\\C:\\Games\\X\\bin\\x.exe"},
      {"\\\\?\\C:\\Games\\X", "\\bin", "\\\\?\\C:\\bin"},
      {"\\\\?\\C:\\", "..", "\\\\?\\C:\\"},
      {"\\\\?\\UNC\\server\\share", "x", "\\\\?\\UNC\\server\\share\\x"},
      {"\\\\?\\C:", "x", "\\\\?\\C:\\x"},
      {"\\\\?\\C:\\a/b", "c", "\\\\?\\C:\\a/b\\c"},
      // The rebuild normalises the base's own separators and keeps its "." components.
      {"\\\\?\\C:\\a\\\\b\\", "c", "\\\\?\\C:\\a\\b\\c"},
      {"\\\\?\\C:\\.\\a", "..", "\\\\?\\C:\\."},
      // An empty piece is not a rebuild: the separator due is written.
      {"\\\\?\\C:\\a\\\\", "", "\\\\?\\C:\\a\\\\"},
      {"\\\\?\\C:\\a", "", "\\\\?\\C:\\a\\"},
  };
  for (const auto& [base, piece, expected] : cases) {
    SCOPED_TRACE(std::string(base) + " + " + std::string(piece));
    WinPath path(base);
    appendPath(path, piece);
    EXPECT_EQ(path.text(), expected);
    // joinPath has to agree with appendPath on every row, since it differs only in returning a new
    // path.
    EXPECT_EQ(joinPath(WinPath(base), piece).text(), expected);
  }
}

TEST(AppendPath, JoinLeavesTheBaseUnchanged) {
  WinPath base(std::string_view("C:\\Games"));
  // The inner join yields a temporary that the outer one extends, so base takes part only as
  // input.
  WinPath joined = joinPath(joinPath(base, "installer"), "launch.txt");
  EXPECT_EQ(joined.text(), "C:\\Games\\installer\\launch.txt");
  EXPECT_EQ(base.text(), "C:\\Games");
}

TEST(WinPathAppend, AHighAndALowSurrogateJoinIntoOneCodePoint) {
  // U+D83D then U+DE00 make U+1F600, whose UTF-8 form is F0 9F 98 80.
  WinPath path(std::string_view("a\xED\xA0\xBD"));
  // Both halves are stored as three bytes each. Plain concatenation would leave six bytes where
  // WTF-8 allows only the four-byte form, and the same path would then compare unequal to itself
  // written differently.
  path.append("\xED\xB8\x80z");
  EXPECT_EQ(path.text(), "a\xF0\x9F\x98\x80z");

  // A low surrogate first, or a high one after a high one, stays as it is.
  WinPath reversed(std::string_view("\xED\xB8\x80"));
  // Only high followed by low forms a pair, so here the six bytes must remain as two separate
  // surrogates.
  reversed.append("\xED\xA0\xBD");
  EXPECT_EQ(reversed.text(), "\xED\xB8\x80\xED\xA0\xBD");
  WinPath twoHigh(std::string_view("\xED\xA0\xBD"));
  twoHigh.append("\xED\xA0\xBD");
  EXPECT_EQ(twoHigh.text(), "\xED\xA0\xBD\xED\xA0\xBD");
}

TEST(ParentPath, LeadingPartOrNone) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"C:\\Games\\X\\launcher.exe", "C:\\Games\\X"},
      {"C:\\launcher.exe", "C:\\"},
      {"C:\\", std::nullopt},
      {"C:launcher.exe", "C:"},
      {"\\\\server\\share\\launcher.exe", "\\\\server\\share\\"},
      {"\\\\server\\share", std::nullopt},
      {"\\\\?\\C:\\Games\\launcher.exe", "\\\\?\\C:\\Games"},
      {"\\\\?\\C:", std::nullopt},
      {"launcher.exe", ""},
      {"a\\b\\..", "a\\b"},
      {"a\\b\\.\\", "a"},
      {"", std::nullopt},
      {"C:\\.\\x", "C:\\"},
      {".\\.\\x", "."},
      {"C:/Games//X//", "C:/Games"},
      {"\\\\?\\C:\\a\\.\\b", "\\\\?\\C:\\a\\."},
      {"\\\\?\\C:\\a/\\b", "\\\\?\\C:\\a/"},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(parentPath(path), expected);
  }
}

TEST(FileName, NameExtensionAndSetExtension) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> name;
    std::optional<std::string_view> extension;
    std::string_view withExe;
  };
  // A leading dot starts a name, not an extension, so .profile becomes .profile.exe. A final dot
  // gives an extension that is empty but present, which is why game. becomes game.exe and not
  // game..exe. Only the last extension is exchanged: a.b.c turns into a.b.exe.
  const Case cases[] = {
      {"C:\\Games\\game", "game", std::nullopt, "C:\\Games\\game.exe"},
      {"C:\\Games\\game.bin", "game.bin", "bin", "C:\\Games\\game.exe"},
      {"C:\\Games\\game\\", "game", std::nullopt, "C:\\Games\\game.exe"},
      {"C:\\Games\\.profile", ".profile", std::nullopt, "C:\\Games\\.profile.exe"},
      {"C:\\Games\\game.", "game.", "", "C:\\Games\\game.exe"},
      {"C:\\Games\\a.b.c", "a.b.c", "c", "C:\\Games\\a.b.exe"},
      {"C:\\Games\\game\\.", "game", std::nullopt, "C:\\Games\\game.exe"},
      {"C:\\Games\\..", std::nullopt, std::nullopt, "C:\\Games\\.."},
      {"C:\\", std::nullopt, std::nullopt, "C:\\"},
      {"", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileName(c.path), c.name);
    EXPECT_EQ(fileExtension(c.path), c.extension);
    WinPath path(c.path);
    EXPECT_EQ(setExtension(path, "exe"), c.name.has_value());
    EXPECT_EQ(path.text(), c.withExe);
  }
}

TEST(FileName, EmptyExtensionRemovesTheOldOne) {
  WinPath path(std::string_view("C:\\Games\\game.bin"));
  // The dot goes together with the extension; leaving it would name another file, game. instead of
  // game.
  EXPECT_TRUE(setExtension(path, ""));
  EXPECT_EQ(path.text(), "C:\\Games\\game");
}

TEST(DisplayPath, UnpairedSurrogatesBecomeReplacementCharacters) {
  // The replacement works per surrogate: a low one followed by a high one gives two U+FFFD, since
  // that order is no pair. U+D7FF begins with the same byte ED as the surrogates do, so the second
  // byte must decide: 9F is still a character, A0 and above are surrogates.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\Games\\X", "C:\\Games\\X"},
      {"C:\\\xC3\xA9\xF0\x9F\x98\x80", "C:\\\xC3\xA9\xF0\x9F\x98\x80"},
      {"C:\\a\xED\xA0\xBDz", "C:\\a\xEF\xBF\xBDz"},
      {"\xED\xB8\x80\xED\xA0\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"C:\\\xED\x9F\xBF", "C:\\\xED\x9F\xBF"},  // U+D7FF is no surrogate
  };
  for (const auto& [path, expected] : cases) {
    // The existing text shows that displayPath appends to its output and does not overwrite it.
    std::string out = "path: ";
    displayPath(path, out);
    EXPECT_EQ(out, "path: " + std::string(expected));
  }
}

}  // namespace
}  // namespace tollvane
