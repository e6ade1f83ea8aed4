// The buffer-filling call and the long-path form, with Wine's GetFullPathNameW.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/fatal.h"
#include "platform/wide.h"

namespace tollvane {
namespace {

// A scripted Windows function: each attempt records the size it was offered and answers with the
// next count and last error of the script, writing that many units when they fit.
struct ScriptedCall {
  // A lastError of 0 means that the call leaves the thread's last error alone, as a successful
  // Windows function may.
  struct Answer {
    std::uint32_t count;
    DWORD lastError;
  };
  std::vector<Answer> answers;
  std::vector<std::uint32_t> sizes;
  char16_t fill = u'x';

  // The answer is looked up with at(), so one attempt more than scripted throws and fails the
  // test. Writing stops at the offered size even when the count is larger: an answer of 701 to a
  // size of 512 fills 512 units.
  std::uint32_t operator()(char16_t* buffer, std::uint32_t size) {
    sizes.push_back(size);
    Answer answer = answers.at(sizes.size() - 1);
    for (std::uint32_t i = 0; i < answer.count && i < size; ++i) buffer[i] = fill;
    if (answer.lastError) SetLastError(answer.lastError);
    return answer.count;
  }
};

TEST(FillWideBuffer, GrowsByTheFunctionsOwnAnswers) {
  struct Case {
    const char* name;
    std::vector<ScriptedCall::Answer> answers;
    std::vector<std::uint32_t> sizes;
    std::size_t length;
  };
  // A count below the size is the length of the result. A count equal to the size, with last error
  // 122, doubles the buffer; a count above it is the size to offer next. In the last case 512 is
  // answered with 701, the 701 units come back full and double to 1402, and 1000 then fits.
  const Case cases[] = {
      {"fits at once", {{10, 0}}, {512}, 10},
      {"511 units fit the stack buffer", {{511, 0}}, {512}, 511},
      {"too small, doubled", {{512, 122}, {600, 0}}, {512, 1024}, 600},
      {"doubled twice", {{512, 122}, {1024, 122}, {1500, 0}}, {512, 1024, 2048}, 1500},
      {"needed size reported", {{701, 0}, {700, 0}}, {512, 701}, 700},
      {"needed size, then too small", {{701, 0}, {701, 122}, {1000, 0}}, {512, 701, 1402}, 1000},
  };
  for (const Case& c : cases) {
    // The sizes are read from this object after the call, so fillWideBuffer must invoke it and not
    // a copy.
    ScriptedCall call{c.answers};
    auto units = fillWideBuffer(call);
    ASSERT_TRUE(units.has_value()) << c.name;
    EXPECT_EQ(call.sizes, c.sizes) << c.name;
    EXPECT_EQ(*units, std::u16string(c.length, u'x')) << c.name;
  }
}

TEST(FillWideBuffer, ZeroCountIsEmptyOrTheLastError) {
  ScriptedCall empty{{{0, 0}}};
  // The scripted call does not touch the last error, so the empty result is reached only if
  // fillWideBuffer clears this value before calling.
  SetLastError(5);  // left over from earlier calls; must not count
  auto units = fillWideBuffer(empty);
  ASSERT_TRUE(units.has_value());
  EXPECT_TRUE(units->empty());

  ScriptedCall failing{{{0, ERROR_MOD_NOT_FOUND}}};
  auto failed = fillWideBuffer(failing);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), SystemError::fromOsCode(std::int32_t{ERROR_MOD_NOT_FOUND}));
}

// A count equal to the size is neither a length nor a needed size unless the last error says that
// the buffer was too small. The death test runs the call in a child process, because the expected
// outcome is the end of the process.
TEST(FillWideBufferDeathTest, FullBufferWithAnotherErrorIsAnInternalError) {
  auto fillFullBuffer = [] {
    ScriptedCall call{{{512, ERROR_INVALID_PARAMETER}}};
    (void)fillWideBuffer(call);
  };
  EXPECT_EXIT(fillFullBuffer(), ::testing::ExitedWithCode(static_cast<int>(kInternalErrorExitStatus)), "");
}

// Returns an owned copy, which longPath can hand out after its WideString is gone.
std::u16string units(const WideString& wide) { return std::u16string(wide.units()); }

std::u16string currentDirectory() {
  wchar_t buffer[4096];
  DWORD length = GetCurrentDirectoryW(4096, buffer);
  return std::u16string(utf16Units(buffer), length);
}

// Gives an empty string on failure, after recording it, so the caller's comparison goes on without
// dereferencing an error.
std::u16string longPath(std::u16string path, bool prefer) {
  auto result = longPathForm(WideString(std::move(path)), prefer);
  EXPECT_TRUE(result.has_value());
  return result ? units(*result) : std::u16string();
}

TEST(LongPathForm, ShortAbsolutePathsReachWindowsAsWritten) {
  // Slashes and ".." stay in place here, since Windows resolves them itself in a short path. Paths
  // that already have an extended prefix are left alone too.
  for (std::u16string path : {u"C:\\Games\\x.txt", u"C:", u"C:/Games/../x.txt", u"\\\\server\\share\\x",
                              u"\\\\.\\NUL", u"", u"\\\\?\\C:\\a\\..\\b", u"\\??\\C:\\x"}) {
    EXPECT_EQ(longPath(path, true), path);
    EXPECT_EQ(longPath(path, false), path);
  }
}

TEST(LongPathForm, RelativePathsAreMadeFullAgainstTheCurrentDirectory) {
  std::u16string cwd = currentDirectory();  // the build's tests folder, on drive Z:
  // Only a drive's root ends in a backslash; without this the expected paths would have two in a
  // row.
  if (cwd.back() == u'\\') cwd.pop_back();
  EXPECT_EQ(longPath(u"x.txt", true), u"\\\\?\\" + cwd + u"\\x.txt");
  // Without the preference the prefix stays away only while the full path is below 247 units.
  // "\x.txt" adds 6, so this expects a current directory of at most 240.
  EXPECT_EQ(longPath(u"x.txt", false), cwd + u"\\x.txt");
  // The extended form switches off Windows' own handling of "/" and "..", so both must be resolved
  // before the prefix goes on.
  EXPECT_EQ(longPath(u"sub/../y.txt", true), u"\\\\?\\" + cwd + u"\\y.txt");
}

TEST(LongPathForm, RootedAndDriveRelativePathsAreMadeFull) {
  std::u16string cwd = currentDirectory();
  std::u16string drive = cwd.substr(0, 2);
  EXPECT_EQ(longPath(u"\\Games", true), u"\\\\?\\" + drive + u"\\Games");
  EXPECT_EQ(longPath(u"\\Games", false), drive + u"\\Games");
  // Another drive than the current one: its own current directory, its root here.
  std::u16string other = drive == u"C:" ? u"D:" : u"C:";
  EXPECT_EQ(longPath(other + u"Games", true), u"\\\\?\\" + other + u"\\Games");
}

TEST(LongPathForm, PathsOf248UnitsAndMoreGainThePrefixInBothModes) {
  // 3 units of "C:\" and 243 letters make 246; one more letter reaches the limit.
  std::u16string body246 = u"C:\\" + std::u16string(243, u'a');  // 247 units with the terminator
  std::u16string body247 = body246 + u"b";                         // 248
  EXPECT_EQ(longPath(body246, true), body246);
  EXPECT_EQ(longPath(body246, false), body246);
  EXPECT_EQ(longPath(body247, true), u"\\\\?\\" + body247);
  EXPECT_EQ(longPath(body247, false), u"\\\\?\\" + body247);

  // A share's two leading backslashes give way to the UNC form of the prefix, and a device path's
  // "\\.\" is replaced rather than kept behind it.
  std::u16string unc = u"\\\\server\\share\\" + std::u16string(300, u'u');
  EXPECT_EQ(longPath(unc, false), u"\\\\?\\UNC\\server\\share\\" + std::u16string(300, u'u'));
  std::u16string device = u"\\\\.\\" + std::u16string(300, u'v');
  EXPECT_EQ(longPath(device, false), u"\\\\?\\" + std::u16string(300, u'v'));
  // Long, and with a component that only GetFullPathNameW removes.
  EXPECT_EQ(longPath(u"C:\\x\\..\\" + std::u16string(300, u'w'), false), u"\\\\?\\C:\\" + std::u16string(300, u'w'));
}

TEST(LongPathForm, FullPathLongerThanTheStackBufferComesBackWhole) {
  // 700 units of relative path make GetFullPathNameW ask for more than 512 units.
  std::u16string relative;
  while (relative.size() < 700) relative += std::u16string(49, u'r') + u"\\";
  // 14 rounds of 50 units make 700, and the file name brings the relative path to 705. Components
  // of 49 letters stay within the file system's limit for a single name.
  relative += u"f.txt";
  std::u16string cwd = currentDirectory();
  if (cwd.back() == u'\\') cwd.pop_back();
  EXPECT_EQ(longPath(relative, false), u"\\\\?\\" + cwd + u"\\" + relative);
}

TEST(FileApiPath, ConvertsThenPrefersTheExtendedForm) {
  auto path = fileApiPath("C:\\short.txt");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(units(*path), u"C:\\short.txt");
  // The name is a character outside the basic plane: four UTF-8 bytes that must become a surrogate
  // pair. Being relative, the path also shows that fileApiPath asks for the extended form even
  // when the path is short.
  auto relative = fileApiPath("\xF0\x9F\x8E\xAE.txt");
  ASSERT_TRUE(relative.has_value());
  EXPECT_TRUE(units(*relative).starts_with(u"\\\\?\\"));
  EXPECT_TRUE(units(*relative).ends_with(u"\\\U0001F3AE.txt"));
  // The explicit length keeps the NUL inside the view. A Windows function would stop reading there
  // and open "a", so the conversion has to refuse it.
  auto nul = fileApiPath(std::string_view("a\0b", 3));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error(), SystemError::fromMessage(kNulInWideString));
}

}  // namespace
}  // namespace tollvane
