// The ordinary command line reads back as exactly the program and the argument list it was built
// from, under a model of CommandLineToArgvW and under a model of the C runtime's parser (the
// runtime that a game built with Visual C++ 2008 or later uses on its own command line); an
// argument holding U+0000 fails the whole line with "nul byte found in provided data".
//
// The list is a launch manifest's: "arg" values, resolved against the game folder, and "verbatim"
// values in any order, then the launcher's own arguments passed on. Those are taken from a
// launcher command line as the system hands it over, and must reach the end of the game's line
// unchanged, so that either parser reads them there as it would have read them on the launcher's.
//
// Input: texts as fuzz_support.h's nextText reads them. The first is the program (without `"`
// and U+0000, which a Windows file name cannot hold); the second what follows the launcher's
// quoted path on its own command line (without U+0000, which no command line holds); the others
// are the manifest's arguments: a text that starts with 'v' is the verbatim value after it, any
// other an arg value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launcher/launcher.h"
#include "launcher/resolve.h"
#include "platform/wide.h"
#include "process/command_line.h"

namespace tollvane::fuzzing {
namespace {

enum class Parser {
  // CommandLineToArgvW (shell32).
  CommandLineToArgvW,
  // The C runtime of Visual C++ 2008 and later (msvcrt before 2008 behaved as CommandLineToArgvW).
  CRuntime,
};

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// How the two parsers split a command line. Common to both:
//  - blanks (space, tab) outside quotes end an argument; a run of them counts as one, and blanks
//    at the end start no argument; any other unit starts one, so `""` alone is an empty argument;
//  - 2n backslashes before a quote give n backslashes, and the quote opens or closes quoting;
//    2n+1 backslashes before a quote give n backslashes and a literal quote; backslashes before
//    anything else stand for themselves.
// Where they differ:
//  - argv[0]: CommandLineToArgvW takes everything after an opening quote up to the next quote
//    (or, without an opening quote, up to the first blank), backslashes as they stand; the C
//    runtime reads up to a blank outside quotes, each quote toggling quoting, no escapes.
//  - quotes in a row: CommandLineToArgvW counts them on top of the quoting state (0 outside,
//    1 inside): each quote that is not a literal adds one, reaching 3 writes a literal quote and
//    goes back to 0, and a run that ends on 2 goes back to 0; so `""` inside quotes is a literal
//    quote that also ends quoting, and `"""` outside quotes is a literal quote. The C runtime
//    reads `""` inside quotes as a literal quote and stays inside.
std::vector<std::u16string> splitCommandLine(std::u16string_view line, Parser parser) {
  std::vector<std::u16string> argv;
  std::size_t i = 0;
  const std::size_t n = line.size();

  std::u16string program;
  if (parser == Parser::CommandLineToArgvW) {
    if (n > 0 && line[0] == u'"') {
      for (i = 1; i < n && line[i] != u'"'; ++i) program += line[i];
      if (i < n) ++i;
    } else {
      for (; i < n && !isBlank(line[i]); ++i) program += line[i];
    }
  } else {
    bool quoted = false;
    for (; i < n && (quoted || !isBlank(line[i])); ++i) {
      if (line[i] == u'"') {
        quoted = !quoted;
      } else {
        program += line[i];
      }
    }
  }
  argv.push_back(program);

  std::u16string argument;
  bool inArgument = false;
  int quoteState = 0;  // 0 outside quotes, 1 inside; CommandLineToArgvW counts runs on top of it

  // Reads the quotes at `i` that are not literals, and any run of them, by the parser's rule.
  auto readQuotes = [&] {
    if (parser == Parser::CommandLineToArgvW) {
      for (; i < n && line[i] == u'"'; ++i) {
        if (++quoteState == 3) {
          argument += u'"';
          quoteState = 0;
        }
      }
      if (quoteState == 2) quoteState = 0;
    } else if (quoteState == 1 && i + 1 < n && line[i + 1] == u'"') {
      argument += u'"';
      i += 2;
    } else {
      quoteState = 1 - quoteState;
      ++i;
    }
  };

  while (i < n) {
    char16_t unit = line[i];
    if (isBlank(unit) && quoteState == 0) {
      if (inArgument) argv.push_back(argument);
      argument.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (unit == u'\\') {
      std::size_t run = 0;
      while (i < n && line[i] == u'\\') ++run, ++i;
      if (i < n && line[i] == u'"') {
        argument.append(run / 2, u'\\');
        if (run % 2 == 1) {
          argument += u'"';
          ++i;
          // CommandLineToArgvW goes on counting quotes that follow a literal one.
          if (parser == Parser::CommandLineToArgvW && i < n && line[i] == u'"') readQuotes();
        } else {
          readQuotes();
        }
      } else {
        argument.append(run, u'\\');
      }
    } else if (unit == u'"') {
      readQuotes();
    } else {
      argument += unit;
      ++i;
    }
  }
  if (inArgument) argv.push_back(argument);
  return argv;
}

std::string describe(const std::vector<std::u16string>& list) {
  std::string out = "[";
  for (const std::u16string& units : list) out += "\"" + escaped(units) + "\" ";
  return out + "]";
}

}  // namespace
}  // namespace tollvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tollvane;
  using namespace tollvane::fuzzing;
  ByteReader in(data, size);
  std::u16string program;
  for (char16_t unit : nextText(in).value_or(u"")) {
    if (unit != u'"' && unit != 0) program += unit;
  }
  constexpr std::u16string_view kLauncherPath = u"\"C:\\Games\\X\\tollvane.exe\"";
  std::u16string launcherLine(kLauncherPath);
  for (char16_t unit : nextText(in).value_or(u"")) {
    if (unit != 0) launcherLine += unit;
  }

  const WinPath gameFolder(std::string("C:\\Games\\X"));
  LaunchPlan plan;
  plan.exe = WinPath(wtf8Of(program));
  plan.forwardArguments = true;
  std::vector<std::u16string> expected{program};
  bool holdsNul = false;
  while (auto text = nextText(in)) {
    const bool verbatim = !text->empty() && text->front() == u'v';
    if (verbatim) {
      plan.args.push_back({wtf8Of(text->substr(1)), true});
    } else {
      plan.args.push_back({resolveManifestPath(gameFolder, wtf8Of(*text)).text(), false});
    }
    std::u16string units;
    appendWideUnits(units, plan.args.back().text);
    // Checked on the resolved text: a later piece with a drive starts the path over, dropping
    // what came before it.
    holdsNul = holdsNul || units.find(u'\0') != std::u16string::npos;
    expected.push_back(std::move(units));
  }

  // What the launcher passes on: its line after the program name and the blanks that follow it.
  const std::u16string_view forwarded = argumentsAfterProgramName(launcherLine);
  FUZZ_CHECK(launcherLine.ends_with(forwarded) && (forwarded.empty() || (forwarded[0] != u' ' && forwarded[0] != u'\t')),
             "\"" + escaped(forwarded) + "\" is not the tail of \"" + escaped(launcherLine) + "\"");
  const std::u16string_view between(launcherLine.data() + kLauncherPath.size(),
                                    launcherLine.size() - kLauncherPath.size() - forwarded.size());
  FUZZ_CHECK(between.find_first_not_of(u" \t") == std::u16string_view::npos,
             "more than blanks between the launcher's path and its arguments in \"" + escaped(launcherLine) + "\"");

  StartCommand command = rules::startCommandFor(plan, gameFolder, [](std::u16string_view, std::u16string_view) { return rules::NameOrder::Equal; },
                                                forwarded);
  Result<std::u16string> line = buildCommandLine(command.program, command.arguments, command.forwardedArguments);
  if (holdsNul) {
    FUZZ_CHECK(!line && line.error() == SystemError::fromMessage(kNulInProvidedData),
               "arguments " + describe(expected) + " hold U+0000 but gave no NUL error");
    return 0;
  }
  FUZZ_CHECK(line.has_value(), "arguments " + describe(expected) + " were refused");
  if (!forwarded.empty()) {
    FUZZ_CHECK(line->ends_with(u" " + std::u16string(forwarded)),
               "\"" + escaped(*line) + "\" does not end with the launcher's arguments \"" + escaped(forwarded) + "\"");
  }
  for (Parser parser : {Parser::CommandLineToArgvW, Parser::CRuntime}) {
    const std::string name = parser == Parser::CRuntime ? "C runtime" : "CommandLineToArgvW";
    std::vector<std::u16string> forwardedArgv = splitCommandLine(u"\"x\" " + std::u16string(forwarded), parser);
    forwardedArgv.erase(forwardedArgv.begin());
    // The game reads the passed-on arguments where the launcher would have read them. The C
    // runtime alone reads on after the closing quote of a program name: `"a.exe"b` names a.exeb.
    if (parser == Parser::CommandLineToArgvW || !between.empty() || forwarded.empty()) {
      std::vector<std::u16string> launcherArgv = splitCommandLine(launcherLine, parser);
      launcherArgv.erase(launcherArgv.begin());
      FUZZ_CHECK(launcherArgv == forwardedArgv, name + " reads the launcher's \"" + escaped(launcherLine) + "\" as " +
                                                    describe(launcherArgv) + ", its passed-on part as " +
                                                    describe(forwardedArgv));
    }
    std::vector<std::u16string> whole = expected;
    whole.insert(whole.end(), forwardedArgv.begin(), forwardedArgv.end());
    std::vector<std::u16string> parsed = splitCommandLine(*line, parser);
    FUZZ_CHECK(parsed == whole, name + " reads \"" + escaped(*line) + "\"\n as " + describe(parsed) +
                                    "\n built from " + describe(whole));
  }
  return 0;
}
