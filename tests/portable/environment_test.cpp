/*
 * Checks how a child's environment block is put together and how its working directory is passed.
 * Overrides are collected under a name comparison that ignores case, laid over the inherited
 * strings, and written out as one NUL-separated block in name order. The comparison and the
 * full-path test are passed in as functions, so simple local versions take the place of the
 * system's and the rules run on any platform. NULs in the input must end in an error, not in a
 * cut-off string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wide.h"
#include "process/command_line.h"
#include "process/environment.h"
#include "process/start_process.h"

namespace tollvane {
namespace {

using namespace rules;

// Ordinal compare with ASCII letters folded to upper case, as CompareStringOrdinal with
// bIgnoreCase does for the names these tests use.
NameOrder asciiIgnoringCase(std::u16string_view left, std::u16string_view right) {
  // Folding to upper case, not lower, decides where '_' (0x5F) sorts: after 'B' (0x42) but before
  // 'b' (0x62). That is why the table below expects A, b, _X.
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (upper(left[i]) != upper(right[i])) return upper(left[i]) < upper(right[i]) ? NameOrder::Less : NameOrder::Greater;
  }
  // With a common prefix the shorter name comes first, so PATH sorts before PATHEXT and an empty
  // name before all others.
  if (left.size() == right.size()) return NameOrder::Equal;
  return left.size() < right.size() ? NameOrder::Less : NameOrder::Greater;
}

// The block as "NAME=VALUE" strings; checks the double NUL at its end.
std::vector<std::string> blockStrings(const std::u16string& block) {
  EXPECT_GE(block.size(), 1u);
  EXPECT_EQ(block.back(), u'\0');
  // A block of one unit is the empty environment and has no second NUL to check.
  if (block.size() >= 2) EXPECT_EQ(block[block.size() - 2], u'\0');
  std::vector<std::string> strings;
  // Leaves out the closing NUL, so each string that remains still ends in its own. For
  // "A=1\0B=2\0\0" the loop removes four units twice and is then done.
  std::u16string_view rest(block.data(), block.size() - 1);
  while (!rest.empty()) {
    std::size_t end = rest.find(u'\0');
    strings.push_back(fromWide(rest.substr(0, end)));
    rest.remove_prefix(end + 1);
  }
  return strings;
}

// The inherited strings go in first and the overrides after them, because a later entry with an
// equal name replaces the value but keeps the spelling: Path=C:\Windows with an override for PATH
// gives Path=C:\Tools.
std::vector<EnvironmentEntry> childEnvironment(std::u16string_view inherited, const EnvironmentOverrides& overrides) {
  std::vector<EnvironmentEntry> child;
  std::u16string block(inherited);
  // Together with the terminator that c_str() supplies, this ends the block in two NULs whether or
  // not the inherited text counts its last one. The 41-unit case below does not: 13 + 16 + 12
  // units stop right after C:\Temp.
  block += u'\0';
  insertEnvironmentBlock(child, block.c_str(), asciiIgnoringCase);
  for (const EnvironmentEntry& entry : overrides.entries) insertEnvironmentEntry(child, entry, asciiIgnoringCase);
  return child;
}

TEST(EnvironmentBlock, MergesOverridesIntoInheritedEnvironmentInNameOrder) {
  struct Case {
    const char* name;
    std::u16string inherited;  // NUL-separated strings, as GetEnvironmentStringsW gives them
    std::vector<std::pair<std::string, std::string>> overrides;
    std::vector<std::string> block;
  };
  // The search for '=' skips the first character, so "=C:=C:\Games" has the name "=C:" and A=1=2
  // splits into A and 1=2. An inherited "=" or NOEQUALS has no name and is dropped, yet an
  // override with an empty name is written as "=x".
  const Case cases[] = {
      {"inherited drive entry and case kept",
       std::u16string(u"=C:=C:\\Games\0Path=C:\\Windows\0TEMP=C:\\Temp\0", 41),
       {{"GAME_MODE", "1"}},
       {"=C:=C:\\Games", "GAME_MODE=1", "Path=C:\\Windows", "TEMP=C:\\Temp"}},
      {"override keeps inherited spelling", std::u16string(u"Path=C:\\Windows\0", 16), {{"PATH", "C:\\Tools"}},
       {"Path=C:\\Tools"}},
      {"overrides differing in case are one", u"", {{"FOO", "1"}, {"foo", "2"}}, {"FOO=2"}},
      {"case ignored in order", u"", {{"b", "1"}, {"_X", "2"}, {"A", "3"}}, {"A=3", "b=1", "_X=2"}},
      {"empty value and empty name", u"", {{"EMPTY", ""}, {"", "x"}}, {"=x", "EMPTY="}},
      {"strings without a name are skipped", std::u16string(u"=\0NOEQUALS\0A=1=2\0", 17), {{"B", "2"}},
       {"A=1=2", "B=2"}},
      {"non-ASCII and lone surrogates carried over", u"", {{"N\xC3\xA9", "\xED\xA0\x80\xF0\x9F\x98\x80"}},
       {"N\xC3\xA9=\xED\xA0\x80\xF0\x9F\x98\x80"}},
  };
  for (const Case& c : cases) {
    EnvironmentOverrides overrides;
    for (const auto& [name, value] : c.overrides) setEnvironmentOverride(overrides, name, value, asciiIgnoringCase);
    Result<std::u16string> block = buildEnvironmentBlock(childEnvironment(c.inherited, overrides));
    ASSERT_TRUE(block) << c.name;
    EXPECT_EQ(blockStrings(*block), c.block) << c.name;
  }
}

TEST(EnvironmentBlock, EmptyMapIsTheClosingNulAlone) {
  // One NUL, not two: there is no string whose own terminator would come before the closing one.
  EXPECT_EQ(*buildEnvironmentBlock({}), std::u16string(1, u'\0'));
}

TEST(EnvironmentBlock, RefusesNulInNameOrValue) {
  // One pair has the NUL inside the name, the other at the very end of the value. Both lengths
  // count it, so it reaches the entry.
  for (auto [name, value] : {std::pair{std::string("A\0B", 3), std::string("v")},
                             std::pair{std::string("A"), std::string("v\0", 2)}}) {
    EnvironmentOverrides overrides;
    setEnvironmentOverride(overrides, "OK", "1", asciiIgnoringCase);
    setEnvironmentOverride(overrides, name, value, asciiIgnoringCase);
    // Setting the override does not report the NUL; the error appears when the block is built.
    Result<std::u16string> block = buildEnvironmentBlock(overrides.entries);
    ASSERT_FALSE(block);
    EXPECT_EQ(block.error(), SystemError::fromMessage(kNulInProvidedData));
  }
}

TEST(EnvironmentOverrides, FirstSpellingStaysAndPathIsNoticedInAnyCase) {
  EnvironmentOverrides overrides;
  setEnvironmentOverride(overrides, "Game_Mode", "1", asciiIgnoringCase);
  EXPECT_FALSE(overrides.pathOverridden);
  setEnvironmentOverride(overrides, "GAME_MODE", "2", asciiIgnoringCase);
  setEnvironmentOverride(overrides, "pAtH", "C:\\Tools", asciiIgnoringCase);
  EXPECT_TRUE(overrides.pathOverridden);
  ASSERT_EQ(overrides.entries.size(), 2u);
  EXPECT_EQ(overrides.entries[0].name, "Game_Mode");
  EXPECT_EQ(overrides.entries[0].value, "2");
  // The second entry keeps the spelling it was set with, even though the name was recognised as
  // PATH.
  EXPECT_EQ(overrides.entries[1].nameUnits, u"pAtH");

  const EnvironmentEntry* path = findEnvironmentEntry(overrides.entries, u"PATH", asciiIgnoringCase);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->value, "C:\\Tools");
  EXPECT_EQ(findEnvironmentEntry(overrides.entries, u"PATHEXT", asciiIgnoringCase), nullptr);

  // A name that merely begins with PATH must not count as an override of it.
  EnvironmentOverrides pathPrefix;
  setEnvironmentOverride(pathPrefix, "PATHX", "1", asciiIgnoringCase);
  EXPECT_FALSE(pathPrefix.pathOverridden);
}

TEST(EnvironmentOverrides, ManyNamesStaySortedAndUnique) {
  EnvironmentOverrides overrides;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 300; ++i) {
      // 7919 leaves 119 modulo 300, which shares no factor with 300, so each round visits every
      // key once in scattered order: 0, 119, 238, 57 and so on. The second round repeats the names
      // in lower case.
      int key = (i * 7919) % 300;
      std::string name = (round ? "v" : "V") + std::to_string(key);
      setEnvironmentOverride(overrides, name, std::to_string(round), asciiIgnoringCase);
    }
  }
  ASSERT_EQ(overrides.entries.size(), 300u);
  for (std::size_t i = 1; i < overrides.entries.size(); ++i) {
    // Strictly Less between neighbours shows both the order and that no name occurs twice. The
    // capital V comes from the first round, the value "1" from the second.
    EXPECT_EQ(asciiIgnoringCase(overrides.entries[i - 1].nameUnits, overrides.entries[i].nameUnits), NameOrder::Less);
    EXPECT_EQ(overrides.entries[i].name.front(), 'V');
    EXPECT_EQ(overrides.entries[i].value, "1");
  }
}

// The full-path test as the system would answer it for a few fixed paths.
bool knownFullPaths(const char16_t* text, std::size_t unitsWithTerminator) {
  // The count includes the terminating NUL, which must not become part of the compared path.
  std::u16string_view path(text, unitsWithTerminator - 1);
  return path == u"C:\\Games\\X" || path == u"\\\\srv\\share\\game";
}

TEST(WorkingDirectory, DropsExtendedPrefixOnlyWhenThePathReadsTheSameWithout) {
  struct Case {
    std::string_view directory;
    std::u16string_view passed;
  };
  const Case cases[] = {
      {R"(\\?\C:\Games\X)", u"C:\\Games\\X"},
      {R"(\\?\UNC\srv\share\game)", u"\\\\srv\\share\\game"},
      {R"(\\?\C:\Games\X\..)", u"\\\\?\\C:\\Games\\X\\.."},
      {R"(\\?\UNC\srv\other)", u"\\\\?\\UNC\\srv\\other"},
      {R"(\\?\UNC\)", u"\\\\?\\UNC\\"},
      {R"(\\?\)", u"\\\\?\\"},
      {R"(C:\Games\X)", u"C:\\Games\\X"},
      {"relative/dir", u"relative/dir"},
  };
  for (const Case& c : cases) {
    Result<WorkingDirectoryArgument> argument = workingDirectoryArgument(c.directory, knownFullPaths);
    ASSERT_TRUE(argument) << c.directory;
    // Reading from data() up to the first NUL also checks that the argument is terminated.
    EXPECT_EQ(std::u16string_view(argument->data()), c.passed) << c.directory;
  }
}

TEST(WorkingDirectory, RefusesNul) {
  // Four characters and a NUL: even a NUL at the very end is refused.
  Result<WorkingDirectoryArgument> argument = workingDirectoryArgument(std::string("C:\\G\0", 5), knownFullPaths);
  ASSERT_FALSE(argument);
  EXPECT_EQ(argument.error(), SystemError::fromMessage(kNulInProvidedData));
}

}  // namespace
}  // namespace tollvane
