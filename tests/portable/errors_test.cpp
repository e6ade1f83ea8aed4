/*
 * Checks how a system error becomes the words a player reads. An error starts as a fixed message,
 * a kind, a wrapped text or an OS code, and errorText turns it into a string. Only the OS code
 * form goes through the system's text, where inserts are filled or elided and the code is appended
 * in brackets. The remaining tests cover the steps around that: decoding UTF-16 messages, sorting
 * codes into kinds, and the texts used when the lookup itself fails. Expected OS texts are
 * computed from osErrorText, so they hold whatever words the platform gives.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"

namespace tollvane {
namespace {

using namespace rules;

// Its words differ from the description of its kind, "entity not found", so a mix-up of the two
// forms shows in the result.
constexpr ErrorMessage kProgramNotFound{SystemErrorKind::NotFound, "program not found"};

TEST(ErrorText, EachFormShowsItsOwnTextAndNothingElse) {
  EXPECT_EQ(errorText(SystemError::fromMessage(kProgramNotFound)), "program not found");
  EXPECT_EQ(errorText(SystemError::fromKind(SystemErrorKind::OutOfMemory)), "out of memory");
  EXPECT_EQ(errorText(SystemError::wrap(SystemErrorKind::InvalidInput, "inner text")), "inner text");
}

// The code is shown as a signed 32-bit number: 0x80070005 is 2147942405, and less 4294967296 that
// gives -2147024891. 0x7FFFFFFF is the largest code that stays positive, and code 0 gets its
// suffix like the others.
TEST(ErrorText, OsErrorIsSystemTextThenSignedDecimalCode) {
  struct Case {
    std::uint32_t code;
    const char* suffix;
  };
  for (const Case& c : {Case{2, " (os error 2)"}, Case{0, " (os error 0)"},
                        Case{0x80070005, " (os error -2147024891)"},
                        Case{0xD0000034, " (os error -805306316)"},
                        Case{0x7FFFFFFF, " (os error 2147483647)"}}) {
    auto code = static_cast<std::int32_t>(c.code);
    EXPECT_EQ(errorText(SystemError::fromOsCode(c.code)), systemTextWithInserts(osErrorText(code), {}) + c.suffix)
        << c.code;
  }
}

// Windows' own texts that hold inserts, as FormatMessageW gives them with inserts ignored, and how
// a player reads them in a box about "Ashen Tide.exe".
TEST(SystemTextWithInserts, WindowsTextsNameTheProgramAndElideWhatTheLauncherCannotKnow) {
  // The source is only a label for a failing case; the function under test sees the text alone.
  struct Case {
    const char* source;
    std::string_view text;
    std::string_view shown;
  };
  // The program's name goes in only where %1 is the sole positional insert. With %2 beside it, %1
  // becomes an ellipsis too, since it may then mean a drive or a number. Inserts in the printf
  // style become an ellipsis even when they stand alone, and their flags, width and size letters
  // vanish with them.
  const Case cases[] = {
      {"193", "%1 is not a valid Win32 application.", "Ashen Tide.exe is not a valid Win32 application."},
      {"193, Wine", "Bad EXE format for %1.", "Bad EXE format for Ashen Tide.exe."},
      {"191", "Cannot run %1 in Win32 mode.", "Cannot run Ashen Tide.exe in Win32 mode."},
      {"129", "The %1 application cannot be run in Win32 mode.",
       "The Ashen Tide.exe application cannot be run in Win32 mode."},
      {"216",
       "This version of %1 is not compatible with the version of Windows you're running. Check your computer's "
       "system information and then contact the software publisher.",
       "This version of Ashen Tide.exe is not compatible with the version of Windows you're running. Check your "
       "computer's system information and then contact the software publisher."},
      // Several positional inserts: "%1" is a drive or a number here, not the program.
      {"34", "The wrong diskette is in the drive.\r\nInsert %2 (Volume Serial Number: %3) into drive %1.",
       "The wrong diskette is in the drive.\r\nInsert … (Volume Serial Number: …) into drive …."},
      {"317", "The system cannot find message text for message number 0x%1 in the message file for %2.",
       "The system cannot find message text for message number 0x… in the message file for …."},
      // Status texts from ntdll's table, in the printf style: their values are not the launcher's.
      {"0xC0000135",
       "The code execution cannot proceed because %hs was not found. Reinstalling the program may fix this problem.",
       "The code execution cannot proceed because … was not found. Reinstalling the program may fix this problem."},
      {"0xC0000139", "{Entry Point Not Found}\r\nThe procedure entry point %hs could not be located in the dynamic link "
                     "library %hs.",
       "{Entry Point Not Found}\r\nThe procedure entry point … could not be located in the dynamic link library …."},
      {"0xC000007B", "%hs is either not designed to run on Windows or it contains an error. Error status 0x%08lx.",
       "… is either not designed to run on Windows or it contains an error. Error status 0x…."},
      {"0xC0000005", "The instruction at 0x%p referenced memory at 0x%p. The memory could not be %s.",
       "The instruction at 0x… referenced memory at 0x…. The memory could not be …."},
      {"0x40000015", "{Fatal Application Exit}\r\n%hs", "{Fatal Application Exit}\r\n…"},
      {"0xC0000006 style", "status of 0x%x, %I64x, %ws, %wZ, %-5d, %.*s", "status of 0x…, …, …, …, …, …"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(systemTextWithInserts(c.text, "Ashen Tide.exe"), c.shown) << c.source;
  }
}

TEST(SystemTextWithInserts, EscapesBecomeTheirCharactersAndPercentZeroEndsTheText) {
  // Here the name for %1 varies by case, so that an empty name and one with percent signs of its
  // own can be tried.
  struct Case {
    std::string_view text;
    std::string_view first;
    std::string_view shown;
  };
  // Inserts are counted by number, not by occurrence: %1 twice is still one insert and both get
  // the name. At most two digits are read, so %100 is insert 10 followed by a "0". The name is put
  // in without being scanned again, which keeps "a%2b%%.exe" whole. An unknown escape, an unclosed
  // "!" and a lone percent at the end stay as written.
  const Case cases[] = {
      {"100%% done%. Really%!", "g.exe", "100% done. Really!"},
      {"one%ntwo%rthree%tfour% five", "g.exe", "one\r\ntwo\rthree\tfour five"},
      {"%1!s! and %1!d! are one", "g.exe", "g.exe and g.exe are one"},
      {"cut here%0 and not this %1", "g.exe", "cut here"},
      {"line%n%0", "g.exe", "line"},  // trailing line breaks go, as in the lookup
      {"%10 and %100 are inserts 10", "g.exe", "… and …0 are inserts 10"},
      {"%%1 is no insert", "g.exe", "%1 is no insert"},
      {"unknown %q and %1!unclosed, 50%", "g.exe", "unknown %q and g.exe!unclosed, 50%"},
      {"%1 missing", "", "… missing"},  // nothing to name: an ellipsis
      {"%1 copied as it is", "a%2b%%.exe", "a%2b%%.exe copied as it is"},
      {"no insert at all", "g.exe", "no insert at all"},
      {"", "g.exe", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(systemTextWithInserts(c.text, c.first), c.shown) << c.text;
  }
}

TEST(ErrorText, FirstInsertFillsTheSystemTextOnly) {
  // If fixed messages were searched for inserts as well, this one would come out as "g.exe stays
  // in a fixed message".
  const ErrorMessage withPercent{SystemErrorKind::InvalidInput, "%1 stays in a fixed message"};
  EXPECT_EQ(errorText(SystemError::fromMessage(withPercent), "g.exe"), "%1 stays in a fixed message");
  EXPECT_EQ(errorText(SystemError::wrap(SystemErrorKind::InvalidInput, "%1 inner"), "g.exe"), "%1 inner");
  for (std::int32_t code : {2, 193, 216}) {
    EXPECT_EQ(errorText(SystemError::fromOsCode(code), "g.exe"),
              systemTextWithInserts(osErrorText(code), "g.exe") + " (os error " + std::to_string(code) + ")");
  }
}

TEST(SystemError, OsErrorKeepsItsCodeAndOtherFormsHaveNone) {
  auto os = SystemError::fromOsCode(std::uint32_t{0x80070005});
  // This has to be an ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(os.osCode(), nullptr);
  EXPECT_EQ(*os.osCode(), -2147024891);
  EXPECT_EQ(SystemError::fromMessage(kProgramNotFound).osCode(), nullptr);
  // Signed and unsigned codes with the same bits make equal errors. The form counts as well: a
  // code never equals an error made from a kind, as the line below checks with code 5.
  EXPECT_EQ(SystemError::fromOsCode(std::int32_t{5}), SystemError::fromOsCode(std::uint32_t{5}));
  EXPECT_NE(SystemError::fromOsCode(std::int32_t{5}), SystemError::fromKind(SystemErrorKind::PermissionDenied));
}

TEST(OsErrorKind, OnlyTheThreePipeEndingsAreBrokenPipe) {
  for (std::int32_t code : {109, 232, 10058}) {
    EXPECT_EQ(osErrorKind(code), SystemErrorKind::BrokenPipe) << code;
  }
  // These include the direct neighbours of the three codes, which catches a range test in place of
  // exact matches, and -109, which catches a dropped sign.
  for (std::int32_t code : {0, 2, 5, 6, 108, 110, 231, 233, 10057, 10059, -109}) {
    EXPECT_NE(osErrorKind(code), SystemErrorKind::BrokenPipe) << code;
  }
}

TEST(DecodeSystemMessage, TrimsOnlyTrailingAsciiBlanks) {
  struct Case {
    std::u16string units;
    std::string text;
  };
  // Blank, tab, carriage return, line feed and form feed are trimmed. A vertical tab or a no-break
  // space ends the trimming and stays, and a line break inside the text is kept.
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
    // An empty string is a valid result and differs from no result, which is how broken UTF-16 is
    // reported.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(DecodeSystemMessage, RefusesUnpairedSurrogates) {
  for (std::u16string units : {std::u16string{u'a', char16_t(0xD800)}, std::u16string{char16_t(0xDC00), u'a'},
                               std::u16string{char16_t(0xD800), u'a'},
                               std::u16string{char16_t(0xDE00), char16_t(0xD83D)}}) {
    // One bad unit refuses the whole message; the good letters beside it are not returned.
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
