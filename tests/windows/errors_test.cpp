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
