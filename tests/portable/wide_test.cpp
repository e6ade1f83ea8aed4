/*
 * Checks, table by table, how text moves between UTF-8 bytes and UTF-16 units, and which Windows
 * paths need the extended-length prefix. Text going to wide form must contain no U+0000, while
 * surrogates without a partner survive in both directions as three-byte sequences. The strict
 * UTF-8 check is a separate question: it rejects those same sequences. The path tests first ask
 * whether a path may stay as it is, then what form a full path takes, and both turn at the same
 * length.
 */
#include <gtest/gtest.h>

#include "platform/wide.h"

namespace tollvane {
namespace {

using namespace rules;

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

TEST(ToWide, MapsCodePointsToUnits) {
  struct Case {
    std::string text;
    std::u16string units;
  };
  // The four-byte case is U+1F600: less 0x10000 it leaves 0xF600, whose upper ten bits 0x3D give
  // 0xD83D and lower ten bits 0x200 give 0xDE00.
  const Case cases[] = {
      {"", u""},
      {"C:\\Games\\x.exe", u"C:\\Games\\x.exe"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
      {"\xED\xA0\x80", units({0xD800})},              // an unpaired high surrogate
      {"a\xED\xBF\xBF" "b", units({u'a', 0xDFFF, u'b'})},  // an unpaired low surrogate
      {"\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},  // U+10FFFF
  };
  for (const Case& c : cases) {
    auto wide = toWide(c.text);
    ASSERT_TRUE(wide.has_value()) << c.text;
    EXPECT_EQ(wide->units(), c.units) << c.text;
    // The size counts units, not bytes or code points, plus one for the zero that the next check
    // reads just past the text.
    EXPECT_EQ(wide->sizeWithTerminator(), c.units.size() + 1);
    EXPECT_EQ(wide->data()[c.units.size()], 0);
  }
}

TEST(ToWide, RefusesU0000AnywhereWithTheFixedMessage) {
  using namespace std::string_literals;
  // The s suffix keeps the length of each literal. Without it "\0" would become the empty string,
  // which toWide accepts.
  for (std::string text : {"\0"s, "\0abc"s, "ab\0c"s, "abc\0"s}) {
    auto wide = toWide(text);
    ASSERT_FALSE(wide.has_value());
    EXPECT_EQ(wide.error(), SystemError::fromMessage(kNulInWideString));
    EXPECT_EQ(errorText(wide.error()), "strings passed to WinAPI cannot contain NULs");
  }
  EXPECT_EQ(kNulInWideString.kind, SystemErrorKind::InvalidInput);
}

TEST(AppendWideUnits, KeepsU0000AndAddsNoTerminator) {
  std::u16string out = u"x";
  // The explicit length 3 carries the zero through; a view made from the bare literal would end
  // after the a.
  appendWideUnits(out, std::string_view("a\0b", 3));
  EXPECT_EQ(out, units({u'x', u'a', 0, u'b'}));
}

TEST(FromWide, WritesPairsAsOneCodePointAndKeepsLoneSurrogates) {
  struct Case {
    std::u16string units;
    std::string text;
  };
  // The literal before "A" is split because a hex escape swallows following hex digits, so \x80A
  // would be one escape. The last row takes both ends of the one-, two- and three-byte ranges:
  // 1+1+2+2+3+3 gives its 12 bytes.
  const Case cases[] = {
      {u"", ""},
      {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
      {units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
      {units({0xD800, 0x41}), "\xED\xA0\x80" "A"},
      {units({0xD800, 0xD83D, 0xDE00}), "\xED\xA0\x80\xF0\x9F\x98\x80"},  // next unit read afresh
      {units({0xDC00, 0xD800}), "\xED\xB0\x80\xED\xA0\x80"},             // reversed pair stays two
      {units({0xD800}), "\xED\xA0\x80"},
      {units({0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}),
       std::string("\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 12)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fromWide(c.units), c.text);
  }
}

// Zero is left out because toWide refuses it. The samples put lone surrogates at the end, side by
// side and right after a pair.
TEST(FromWide, ToWideGivesBackEveryUnitSequenceWithoutZero) {
  const std::u16string samples[] = {
      units({0xD800, 0x41}), units({0xDBFF}), units({0xDC00, 0xDC00}), units({0xD83D, 0xDE00, 0xD83D}),
      units({0xFFFF, 0xFFFE, 0xFEFF}), u"C:\\Spiele\\Ärger\\\U0001F3AE.exe",
  };
  for (const auto& sample : samples) {
    auto wide = toWide(fromWide(sample));
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->units(), sample);
  }
}

TEST(IsValidUtf8, FollowsTheStandardRules) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xEF\xBB\xBFwith BOM", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
      {"\xC0\xAF", false},                   // overlong '/'
      {"\xC1\xBF", false},                   // overlong
      {"\xE0\x9F\xBF", false},               // overlong three bytes
      {"\xF0\x8F\xBF\xBF", false},           // overlong four bytes
      {"\xED\xA0\x80", false},               // a surrogate code point
      {"\xED\x9F\xBF", true},                // U+D7FF
      {"\xF4\x90\x80\x80", false},           // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},                       // stray continuation
      {"abc\xE2\x82", false},                // cut off at the end
      {"\xE2\x28\xA1", false},               // bad continuation
      {std::string("a\0b", 3), true},
      {"\xFF\xFEh\0i\0", false},             // UTF-16 with its byte-order mark
  };
  for (const Case& c : cases) {
    // PrintToString escapes the bytes, since many cases are not printable text.
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  }
}

TEST(LongPathRules, ShortDriveAndDoubleSeparatorPathsAndExtendedPathsStay) {
  const std::u16string long247(247, u'a');
  struct Case {
    std::u16string path;
    bool unchanged;
  };
  // The length limit binds drive paths but not prefixed ones: seven units of prefix and drive plus
  // 247 make 254, and that path still stays.
  const Case cases[] = {
      {u"", true},
      {u"C:", true},
      {u"C:\\Games\\x.txt", true},
      {u"C:/Games/../x.txt", true},
      {u"\\\\server\\share\\x", true},
      {u"\\\\.\\NUL", true},
      {u"//host/x", true},
      {u"\\/host/x", true},
      {u"\\\\?\\C:\\x", true},
      {u"\\??\\C:\\x", true},
      {u"\\\\?\\C:\\" + long247, true},
      {u"\\??\\C:\\" + long247, true},
      {u"C:Games", false},
      {u"\\Games", false},
      {u"x.txt", false},
      {u"C", false},
      {u":\\x", false},
      {u"\\:\\x", false},
      {u"\\?\\x", false},
      {u"C:\\" + std::u16string(243, u'a'), true},   // 246 units, 247 with the terminator
      {u"C:\\" + std::u16string(244, u'a'), false},  // 247 units, 248 with the terminator
      {u"\\\\s\\" + std::u16string(243, u'a'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keepsPathUnchanged(c.path), c.unchanged) << fromWide(c.path);
  }
}

TEST(LongPathRules, PrefixFollowsTheFullPath) {
  const std::u16string tail(300, u'a');
  struct Case {
    std::u16string full;
    bool prefer;
    std::u16string result;
  };
  const Case cases[] = {
      {u"C:\\Games\\x.txt", true, u"\\\\?\\C:\\Games\\x.txt"},
      {u"C:\\Games\\x.txt", false, u"C:\\Games\\x.txt"},
      {u"\\\\server\\share\\dir\\x.txt", true, u"\\\\?\\UNC\\server\\share\\dir\\x.txt"},
      {u"\\\\.\\NUL", true, u"\\\\?\\NUL"},
      {u"\\\\?\\C:\\x", true, u"\\\\?\\C:\\x"},
      {u"\\?x", true, u"\\?x"},
      {u"C:", true, u"C:"},   // too short for the drive rule
      {u"C:\\", true, u"\\\\?\\C:\\"},
      {u"\\\\", true, u"\\\\?\\UNC\\"},
      {u"C:\\" + tail, false, u"\\\\?\\C:\\" + tail},
      {u"\\\\s\\h\\" + tail, false, u"\\\\?\\UNC\\s\\h\\" + tail},
      {u"\\\\.\\" + tail, false, u"\\\\?\\" + tail},
      {u"C:\\" + std::u16string(243, u'a'), false, u"C:\\" + std::u16string(243, u'a')},
      {u"C:\\" + std::u16string(244, u'a'), false, u"\\\\?\\C:\\" + std::u16string(244, u'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extendedPathForm(c.full, c.prefer), c.result) << fromWide(c.full) << " prefer " << c.prefer;
  }
}

}  // namespace
}  // namespace tollvane
