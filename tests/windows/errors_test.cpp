// The system message lookup through Wine's own FormatMessageW.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace tollvane {
namespace {

TEST(OsErrorText, SystemTextLosesOnlyItsTrailingLineBreak) {
  // Wine's text for code 2 is "File not found." followed by CR LF.
  EXPECT_EQ(osErrorText(2), "File not found.");
  EXPECT_EQ(errorText(SystemError::fromOsCode(std::int32_t{2})), "File not found. (os error 2)");
  EXPECT_EQ(errorText(SystemError::fromOsCode(std::int32_t{3})), "Path not found. (os error 3)");
}

TEST(OsErrorText, NegativeCodesAreShownSigned) {
  std::string text = errorText(SystemError::fromOsCode(std::uint32_t{0x80070005}));
  EXPECT_TRUE(text.ends_with(" (os error -2147024891)")) << text;
  EXPECT_FALSE(text.starts_with(" ")) << text;
}

TEST(OsErrorText, NtStatusCodesAskNtdllWithBit28Cleared) {
  // Wine's ntdll carries no message table, so the lookup fails and the fallback names the code
  // without bit 28; on Windows the table's text for 0xC0000034 comes back instead.
  std::string looked = osErrorText(static_cast<std::int32_t>(0xD0000034));
  if (looked.starts_with("OS Error ")) {
    EXPECT_EQ(looked, "OS Error -1073741772 (FormatMessageW() returned error 317)");
  } else {
    EXPECT_FALSE(looked.ends_with("\n"));
  }
  EXPECT_EQ(errorText(SystemError::fromOsCode(std::uint32_t{0xD0000034})), looked + " (os error -805306316)");
}

TEST(OsErrorText, CodeWithoutTextGivesTheFailureFallback) {
  EXPECT_EQ(osErrorText(0x12345), "OS Error 74565 (FormatMessageW() returned error 317)");
}

// Wine's texts for the programs the system cannot run hold "%1" ("Bad EXE format for %1."): the
// lookup keeps it, and the error's text names the program there.
TEST(SystemTextWithInserts, WineTextsAboutAProgramNameIt) {
  for (std::int32_t code : {182, 188, 189, 190, 191, 192, 193, 194, 195, 198, 201, 202}) {
    std::string looked = osErrorText(code);
    const std::size_t insert = looked.find("%1");
    ASSERT_NE(insert, std::string::npos) << code << ": " << looked;
    std::string named = looked;
    named.replace(insert, 2, "Ashen Tide.exe");
    EXPECT_EQ(errorText(SystemError::fromOsCode(code), "Ashen Tide.exe"), named + " (os error " + std::to_string(code) + ")");
  }
  EXPECT_EQ(errorText(SystemError::fromOsCode(std::int32_t{193}), "Ashen Tide.exe"),
            "Bad EXE format for Ashen Tide.exe. (os error 193)");
  // Two inserts: neither is the program.
  EXPECT_EQ(errorText(SystemError::fromOsCode(std::int32_t{317}), "Ashen Tide.exe"),
            "Message 0x\xE2\x80\xA6 not found in file \xE2\x80\xA6. (os error 317)");
}

// FormatMessageW with the program's name as its argument is a second reading of the rule for texts
// whose one insert is "%1": the text looked up with inserts ignored, then put into words, must be
// what the system itself makes of it.
TEST(SystemTextWithInserts, ReadsEscapesAsFormatMessageDoes) {
  const wchar_t* const texts[] = {
      L"%1 is not a valid Win32 application.\r\n",
      L"a %1 b %%c %n d%. e%! f% g %t h %r i %1!s! j",
      L"100%% of %1%0 and nothing after",
      L"line one%nline two%n",
  };
  for (const wchar_t* text : texts) {
    wchar_t ignored[512];
    DWORD ignoredLength = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, text, 0, 0,
                                         ignored, 512, nullptr);
    ASSERT_NE(ignoredLength, 0u) << GetLastError();
    DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(L"Ashen Tide.exe")};
    wchar_t formatted[512];
    DWORD formattedLength = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, text, 0, 0,
                                           formatted, 512, reinterpret_cast<va_list*>(arguments));
    ASSERT_NE(formattedLength, 0u) << GetLastError();
    auto decoded = [](const wchar_t* units, DWORD length) {
      return *rules::decodeSystemMessage(std::u16string_view(reinterpret_cast<const char16_t*>(units), length));
    };
    EXPECT_EQ(systemTextWithInserts(decoded(ignored, ignoredLength), "Ashen Tide.exe"),
              decoded(formatted, formattedLength));
  }
}

TEST(LastOsError, CapturesTheThreadsLastError) {
  SetLastError(ERROR_SHARING_VIOLATION);
  SystemError error = lastOsError();
  ASSERT_NE(error.osCode(), nullptr);
  EXPECT_EQ(*error.osCode(), 32);
  SetLastError(0xC0000022);
  EXPECT_EQ(*lastOsError().osCode(), static_cast<std::int32_t>(0xC0000022));
}

}  // namespace
}  // namespace tollvane
