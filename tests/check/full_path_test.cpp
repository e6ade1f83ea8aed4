// The Linux tool's model of GetFullPathNameW, held to the expected full paths; the Windows build
// holds the real GetFullPathNameW (under Wine) to the same table.
#include <gtest/gtest.h>

#include "check/full_path.h"
#include "platform/wide.h"

namespace tollvane::rules {
namespace {

struct FullPathCase {
  std::u16string_view path;
  std::u16string_view full;
  // Where Wine 8 departs from Windows' documented rule: its answer, checked so that the difference
  // stays known. The launcher never asks GetFullPathNameW about an extended path.
  std::u16string_view wine = {};
};

const FullPathCase kCases[] = {
    {u"C:\\Games\\X", u"C:\\Games\\X"},
    {u"c:\\games\\x", u"c:\\games\\x"},
    {u"C:/Games/X/bin", u"C:\\Games\\X\\bin"},
    {u"C:\\Games\\\\X\\\\\\bin", u"C:\\Games\\X\\bin"},
    {u"C:\\Games\\X\\.\\bin", u"C:\\Games\\X\\bin"},
    {u"C:\\Games\\X\\..\\Other", u"C:\\Games\\Other"},
    {u"C:\\Games\\X\\bin\\..", u"C:\\Games\\X"},
    {u"C:\\Games\\X\\bin\\.", u"C:\\Games\\X\\bin"},
    {u"C:\\..\\..\\x", u"C:\\x"},
    {u"C:\\", u"C:\\"},
    {u"C:\\Games\\X\\bin\\", u"C:\\Games\\X\\bin\\"},
    {u"C:\\Games\\X\\game.exe.", u"C:\\Games\\X\\game.exe"},
    {u"C:\\Games\\X\\game.exe . .", u"C:\\Games\\X\\game.exe"},
    {u"C:\\Games\\X\\a  ", u"C:\\Games\\X\\a"},
    {u"C:\\Games\\X\\save.\\slot", u"C:\\Games\\X\\save\\slot"},
    {u"C:\\Games\\X\\...\\slot", u"C:\\Games\\X\\...\\slot", u"C:\\Games\\X\\..\\slot"},
    {u"C:\\Games\\X\\bin .\\", u"C:\\Games\\X\\bin \\"},
    {u"\\\\server\\share\\x\\..\\y", u"\\\\server\\share\\y"},
    {u"\\\\server\\share\\..\\..\\y", u"\\\\server\\share\\y"},
    {u"//server/share/x", u"\\\\server\\share\\x"},
    {u"\\\\server\\share\\x.", u"\\\\server\\share\\x"},
    {u"\\\\?\\C:\\Games\\..\\x", u"\\\\?\\C:\\Games\\..\\x", u"\\\\?\\C:\\x"},
};

TEST(FullPathModel, FollowsTheDocumentedNormalisation) {
  for (const FullPathCase& c : kCases) {
    std::optional<std::u16string> full = modelFullPathName(c.path);
    ASSERT_TRUE(full) << fromWide(c.path);
    EXPECT_EQ(fromWide(*full), fromWide(c.full)) << fromWide(c.path);
  }
  EXPECT_FALSE(modelFullPathName(u"relative\\x"));
}

#ifdef _WIN32
TEST(FullPathModel, AgreesWithTheSystem) {
  for (const FullPathCase& c : kCases) {
    std::u16string path(c.path);
    Result<std::u16string> real = fullPathName(path.c_str());
    ASSERT_TRUE(real) << fromWide(c.path);
    EXPECT_EQ(fromWide(*real), fromWide(c.wine.empty() ? c.full : c.wine)) << fromWide(c.path);
  }
}
#endif

}  // namespace
}  // namespace tollvane::rules
