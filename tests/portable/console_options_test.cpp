// The console tools' option reader: both value forms, flags, operands and "--", aliases, and the
// one-line reasons both tools print for a command line they refuse.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/options.h"

namespace tollvane::console {
namespace {

// Plays the part of a tool's own settings. The option table reaches these fields through member
// pointers, so a field's type has to suit its setter: bool for setFlag, optional for setText,
// vector for addText. The optional keeps "not given" apart from an empty value.
struct Toy {
  bool flag = false;
  bool help = false;
  std::optional<std::string> text;
  std::vector<std::string> list;
  std::vector<std::string> operands;
};

// The order of the rows matters, because the help test expects the same order. The row --internal
// has no help words and is absent from the expected help.
constexpr Option<Toy> kToyOptions[] = {
    {"--flag", "", "a flag", setFlag<&Toy::flag>},
    {"--text", "T", "a text", setText<&Toy::text>},
    {"--list", "L", "a list", addText<&Toy::list>},
    {"--even", "N", "refuses odd lengths",
     [](Toy& toy, std::string_view value) -> std::optional<std::string> {
       // The length is tested before the value is stored, so a refused value leaves no trace in
       // the list: "ab" is added, "abc" with its 3 characters is not.
       if (value.size() % 2 != 0) return "--even takes an even length";
       toy.list.emplace_back(value);
       return std::nullopt;
     }},
    {"--help", "", "this help", setFlag<&Toy::help>},
    {"--internal", "", "", setFlag<&Toy::flag>},
};
constexpr Alias kToyAliases[] = {{"-h", "--help"}, {"/?", "--help"}};

// Flattens either outcome into one string for comparison. Fields come in a fixed order, not that
// of the command line: "folder - --flag other" shows the flag first. Each item ends in a blank, so
// an empty list value still appears as "list= ".
std::string shown(const std::expected<Toy, std::string>& read) {
  if (!read) return "refused: " + read.error();
  std::string out;
  if (read->flag) out += "flag ";
  if (read->help) out += "help ";
  if (read->text) out += "text=" + *read->text + " ";
  for (const std::string& item : read->list) out += "list=" + item + " ";
  for (const std::string& operand : read->operands) out += "operand=" + operand + " ";
  return out;
}

TEST(ConsoleOptions, ReadsAsBothToolsDocumentThem) {
  struct Case {
    std::vector<std::string> arguments;
    std::string withOperands;     // a tool that takes operands (tollvane-check's folders)
    std::string withoutOperands;  // one that takes none (tollvane-selftest)
  };
  // A value is split off at the first "=" only, and a repeated setText option keeps the last one:
  // "--text a --text=b=c" ends as "b=c". addText keeps both, the empty one included.
  const Case cases[] = {
      {{"--text", "a", "--text=b=c", "--list", "x", "--list=", "--flag"},
       "flag text=b=c list=x list= ",
       "flag text=b=c list=x list= "},
      // The next argument is the value, whatever it looks like.
      {{"--text", "--flag"}, "text=--flag ", "text=--flag "},
      {{"folder", "-", "--flag", "other"}, "flag operand=folder operand=- operand=other ",
       "refused: unexpected argument folder"},
      {{"name=value"}, "operand=name=value ", "refused: unexpected argument name=value"},
      // "--" ends the options of a tool with operands; for one without, it is no option of its own.
      {{"--", "--flag", "-h", "--"}, "operand=--flag operand=-h operand=-- ", "refused: unknown option --"},
      {{"-h"}, "help ", "help "},
      {{"/?", "--help"}, "help ", "help "},
      // An alias stands only for the whole argument.
      {{"-h=1"}, "refused: unknown option -h", "refused: unknown option -h"},
      {{"--flag=yes"}, "refused: --flag takes no value", "refused: --flag takes no value"},
      {{"--text"}, "refused: --text needs a value", "refused: --text needs a value"},
      {{"--texts=a"}, "refused: unknown option --texts", "refused: unknown option --texts"},
      {{"-"}, "operand=- ", "refused: unknown option -"},
      {{"--even", "ab", "--even=abc", "--flag"}, "refused: --even takes an even length",
       "refused: --even takes an even length"},
      // The first refusal is the one reported.
      {{"--nope", "--text"}, "refused: unknown option --nope", "refused: unknown option --nope"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // The member pointer to operands is what lets a bare word through; the call below leaves it
    // out, and the same word is refused.
    EXPECT_EQ(shown(readOptions(CommandLine<Toy>{kToyOptions, kToyAliases, &Toy::operands}, c.arguments)),
              c.withOperands);
    EXPECT_EQ(shown(readOptions(CommandLine<Toy>{kToyOptions, kToyAliases}, c.arguments)), c.withoutOperands);
  }
  EXPECT_EQ(shown(readOptions(CommandLine<Toy>{kToyOptions, {}, &Toy::operands}, std::vector<std::string>{"-h"})),
            "refused: unknown option -h")
      << "without the alias, -h is an unknown option";
}

TEST(ConsoleOptions, HelpListsTheTableInOrderAndWrapsItsWords) {
  EXPECT_EQ(optionsHelp<Toy>(kToyOptions),
            "  --flag\n      a flag\n  --text T\n      a text\n  --list L\n      a list\n"
            "  --even N\n      refuses odd lengths\n  --help\n      this help\n");

  // Two of these words and a blank take 81 columns, so a width of 81 holds both and a width of 80
  // puts each word on its own line. The width counts the last column as usable.
  std::string word(40, 'w');
  std::string text = word + " " + word + " " + word;
  EXPECT_EQ(wrapped(text, "    "), "    " + word + " " + word + "\n    " + word + "\n");
  EXPECT_EQ(wrapped(text, "", 81), word + " " + word + "\n" + word + "\n");
  EXPECT_EQ(wrapped(text, "", 80), word + "\n" + word + "\n" + word + "\n");
  EXPECT_EQ(wrapped(std::string(120, 'x'), "  "), "  " + std::string(120, 'x') + "\n") << "a word is never split";
  // Empty text gives no line at all, not even the indent.
  EXPECT_EQ(wrapped("", "  "), "");
}

}  // namespace
}  // namespace tollvane::console
