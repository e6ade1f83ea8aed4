/*
 * Checks what an error says and when two errors are equal. An error holds a fixed message, a bare
 * kind, a wrapped text or an OS code, and errorText turns each into the line a user sees. The
 * remaining tests cover the steps behind the OS form: sorting codes into kinds, cleaning the
 * system's message, and the texts used when no message can be had.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"

namespace tollvane {
namespace {

using namespace rules;

constexpr ErrorMessage kProgramNotFound{SystemErrorKind::NotFound, "program not found"};

TEST(ErrorText, EachFormShowsItsOwnTextAndNothingElse) {
  EXPECT_EQ(errorText(SystemError::fromMessage(kProgramNotFound)), "program not found");
  EXPECT_EQ(errorText(SystemError::fromKind(SystemErrorKind::OutOfMemory)), "out of memory");
  EXPECT_EQ(errorText(SystemError::wrap(SystemErrorKind::InvalidInput, "inner text")), "inner text");
}

TEST(ErrorText, OsErrorIsSystemTextThenSignedDecimalCode) {
  struct Case {
    std::uint32_t code;
    const char* suffix;
  };
  for (const Case& c : {Case{2, " (os error 2)"}, Case{0, " (os error 0)"},
                        Case{0x80070005, " (os error -2147024891)"},
                        Case{0xD0000034, " (os error -805306316)"},
                        Case{0x7FFFFFFF, " (os error 2147483647)"}}) {
    // Codes are shown signed, so one with its top bit set turns negative: 0x80070005 is
    // 2147942405, less 2^32 is -2147024891. The system's own text is fetched, not spelled out, as
    // it depends on the machine.
    auto code = static_cast<std::int32_t>(c.code);
    EXPECT_EQ(errorText(SystemError::fromOsCode(c.code)), osErrorText(code) + c.suffix) << c.code;
  }
}

TEST(SystemError, OsErrorKeepsItsCodeAndOtherFormsHaveNone) {
  auto os = SystemError::fromOsCode(std::uint32_t{0x80070005});
  ASSERT_NE(os.osCode(), nullptr);
  EXPECT_EQ(*os.osCode(), -2147024891);
  EXPECT_EQ(SystemError::fromMessage(kProgramNotFound).osCode(), nullptr);
  EXPECT_EQ(SystemError::fromOsCode(std::int32_t{5}), SystemError::fromOsCode(std::uint32_t{5}));
  // An error that holds a code never equals one that holds just a kind; equality compares the form
  // as well.
  EXPECT_NE(SystemError::fromOsCode(std::int32_t{5}), SystemError::fromKind(SystemErrorKind::PermissionDenied));
}

TEST(OsErrorKind, OnlyTheThreePipeEndingsAreBrokenPipe) {
  for (std::int32_t code : {109, 232, 10058}) {
    EXPECT_EQ(osErrorKind(code), SystemErrorKind::BrokenPipe) << code;
  }
  // Direct neighbours of the three codes guard against a range test, and -109 against dropping the
  // sign.
  for (std::int32_t code : {0, 2, 5, 6, 108, 110, 231, 233, 10057, 10059, -109}) {
    EXPECT_NE(osErrorKind(code), SystemErrorKind::BrokenPipe) << code;
  }
}

TEST(DecodeSystemMessage, TrimsOnlyTrailingAsciiBlanks) {
  struct Case {
    std::u16string units;
    std::string text;
  };
  // Space, tab, CR, LF and form feed are trimmed; vertical tab and no-break space are not. Breaks
  // inside the message stay, as does the %1 placeholder.
  const Case cases[] = {
      {u"File not found.\r\n", "File not found."},
      {u"Access denied. \r\n", "Access denied."},
      {u" \t\r\n\f ", ""},
      {u"", ""},
      {u"  leading stays", "  leading stays"},
      {u"Line one.\r\nLine two.\r\n", "Line one.\r\nLine two."},
      {u"vertical tab stops\v", "vertical tab stops\v"},
      {u"no-break space stops\u00A0\r\n", "no-break space stops\xC2\xA0"},
      {u"Bad EXE format for %1.\r\n", "Bad EXE format for %1."},
      {u"caf\u00E9 \U0001F600\n", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    auto text = decodeSystemMessage(c.units);
    // An all-blank or empty message is still a result, an empty text, and not a refusal.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(DecodeSystemMessage, RefusesUnpairedSurrogates) {
  // A high surrogate at the end, a low one at the start, a high one before a letter, and a pair in
  // reverse. The last holds the same two units that decode as the emoji above when in order.
  for (std::u16string units : {std::u16string{u'a', char16_t(0xD800)}, std::u16string{char16_t(0xDC00), u'a'},
                               std::u16string{char16_t(0xD800), u'a'},
                               std::u16string{char16_t(0xDE00), char16_t(0xD83D)}}) {
    EXPECT_FALSE(decodeSystemMessage(units).has_value());
  }
}

TEST(FallbackTexts, NameTheLookupCodeAndWhatWentWrong) {
  // The first number is the code that was looked up, the second the error of the lookup itself.
  EXPECT_EQ(formatMessageFailedText(-1073741772, 317),
            "OS Error -1073741772 (FormatMessageW() returned error 317)");
  EXPECT_EQ(formatMessageInvalidText(12345), "OS Error 12345 (FormatMessageW() returned invalid UTF-16)");
}

TEST(SystemErrorKind, DescriptionsOfTheKindsTheLauncherCreates) {
  EXPECT_EQ(kindDescription(SystemErrorKind::NotFound), "entity not found");
  EXPECT_EQ(kindDescription(SystemErrorKind::InvalidInput), "invalid input parameter");
  EXPECT_EQ(kindDescription(SystemErrorKind::InvalidData), "invalid data");
  EXPECT_EQ(kindDescription(SystemErrorKind::OutOfMemory), "out of memory");
  EXPECT_EQ(kindDescription(SystemErrorKind::BrokenPipe), "broken pipe");
}

}  // namespace
}  // namespace tollvane
