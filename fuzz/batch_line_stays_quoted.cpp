// The command line that runs a batch script gives cmd.exe nothing to act on: outside quotes there
// is no character of its syntax, every `%` is followed by an expansion that gives nothing, the
// quotes balance so that the last `"` closes the one opened after /c, and line breaks are refused.
// The errors come as the rules order them: the script path first, then the first argument with
// CR or LF ("batch file arguments are invalid") or U+0000 ("nul byte found in provided data").
// Finally, once cmd.exe has expanded each escape, a program that the script passes its
// arguments on to (%*) reads them back exactly with the C runtime's parser.
//
// Input: texts as fuzz_support.h's nextText reads them; the first is the script path (without
// U+0000, which a path from the system cannot hold), the others the arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "process/command_line.h"

namespace tollvane::fuzzing {
namespace {

constexpr std::u16string_view kStart = u"cmd.exe /e:ON /v:OFF /d /c \"";
// What each `%` of an argument becomes: `%` alone before `%cd:~,%`, which expands to nothing.
constexpr std::u16string_view kPercentEscape = u"%%cd:~,%";

// Characters that cmd.exe acts on outside quotes: command separators and redirections, the
// escape, grouping, variable expansion (`!` only with delayed expansion, which /v:OFF turns off,
// but it costs nothing to keep it quoted too), and the delimiters that split a batch parameter.
bool isCmdSyntax(char16_t unit) {
  return std::u16string_view(u"&|<>^()%!,;=\t").find(unit) != std::u16string_view::npos ||
         unit < 0x20;
}

std::string describe(const std::vector<std::u16string>& list) {
  std::string out = "[";
  for (const std::u16string& units : list) out += "\"" + escaped(units) + "\" ";
  return out + "]";
}

// The C runtime's reading of one command line (Visual C++ 2008 and later): blanks outside
// quotes separate; 2n backslashes before a quote give n and the quote toggles quoting, 2n+1 give
// n and a literal quote; `""` inside quotes is a literal quote; argv[0] is read without escapes.
std::vector<std::u16string> splitLikeCRuntime(std::u16string_view line) {
  std::vector<std::u16string> argv;
  std::u16string current;
  bool quoted = false;
  bool inArgument = false;
  bool first = true;
  for (std::size_t i = 0; i < line.size();) {
    char16_t unit = line[i];
    if ((unit == u' ' || unit == u'\t') && !quoted) {
      if (inArgument) argv.push_back(current);
      current.clear();
      inArgument = first = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (first) {
      if (unit == u'"') {
        quoted = !quoted;
      } else {
        current += unit;
      }
      ++i;
    } else if (unit == u'\\') {
      std::size_t run = 0;
      while (i < line.size() && line[i] == u'\\') ++run, ++i;
      bool beforeQuote = i < line.size() && line[i] == u'"';
      current.append(beforeQuote ? run / 2 : run, u'\\');
      if (beforeQuote && run % 2 == 1) {
        current += u'"';
        ++i;
      }
    } else if (unit == u'"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
        current += u'"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      current += unit;
      ++i;
    }
  }
  if (inArgument) argv.push_back(current);
  return argv;
}

// `listed` is the script path, then the arguments.
void checkLine(const std::vector<std::u16string>& listed, std::u16string_view line) {
  std::u16string_view script = listed[0];
  auto context = [&] {
    return "script and arguments " + describe(listed) + "\n line \"" + escaped(line) + "\"";
  };
  FUZZ_CHECK(line.starts_with(kStart) && line.size() > kStart.size() && line.back() == u'"',
             context());
  // What cmd.exe /c runs: the line without its outer pair of quotes.
  std::u16string_view command = line.substr(kStart.size(), line.size() - kStart.size() - 1);
  const std::size_t scriptEnd = script.size() + 2;
  FUZZ_CHECK(command.size() >= scriptEnd && command[0] == u'"' &&
                 command.substr(1, script.size()) == script && command[scriptEnd - 1] == u'"',
             context());

  // The rest, as cmd.exe reads it: quotes toggle, nothing escapes them.
  std::u16string_view rest = command.substr(scriptEnd);
  std::u16string expanded(command.substr(0, scriptEnd));  // after cmd.exe's `%` expansion
  expanded.reserve(command.size());
  bool quoted = false;
  std::size_t separators = 0;
  for (std::size_t i = 0; i < rest.size();) {
    char16_t unit = rest[i];
    FUZZ_CHECK(unit != u'\r' && unit != u'\n' && unit != 0, context());
    if (unit == u'%') {
      FUZZ_CHECK(rest.substr(i).starts_with(kPercentEscape), context() + "\n a bare % at " + std::to_string(i));
      expanded += u'%';
      i += kPercentEscape.size();
      continue;
    }
    if (unit == u'"') {
      quoted = !quoted;
    } else if (!quoted) {
      FUZZ_CHECK(!isCmdSyntax(unit), context() + "\n unquoted syntax at " + std::to_string(i));
      if (unit == u' ') {
        FUZZ_CHECK(i + 1 < rest.size() && rest[i + 1] != u' ', context() + "\n empty argument");
        ++separators;
      }
    }
    expanded += unit;
    ++i;
  }
  FUZZ_CHECK(!quoted, context() + "\n the last quote does not close the outer one");
  FUZZ_CHECK(separators + 1 == listed.size(), context() + "\n not one blank per argument");

  std::vector<std::u16string> parsed = splitLikeCRuntime(expanded);
  FUZZ_CHECK(parsed == listed, context() + "\n passed on as " + describe(parsed));
}

}  // namespace
}  // namespace tollvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tollvane;
  using namespace tollvane::fuzzing;
  ByteReader in(data, size);
  std::u16string script;
  for (char16_t unit : nextText(in).value_or(u"")) {
    if (unit != 0) script += unit;
  }
  std::vector<std::u16string> listed{script};  // the script path, then the arguments
  std::vector<std::string> arguments;
  while (auto text = nextText(in)) {
    arguments.push_back(wtf8Of(*text));
    listed.push_back(std::move(*text));
  }

  // The error the rules give, if any: the script path first, then the arguments in order.
  const ErrorMessage* error = nullptr;
  if (script.find(u'"') != std::u16string::npos || (!script.empty() && script.back() == u'\\')) {
    error = &kInvalidBatchScriptPath;
  }
  for (std::size_t i = 1; i < listed.size() && !error; ++i) {
    if (listed[i].find_first_of(u"\r\n") != std::u16string::npos) {
      error = &kInvalidBatchArguments;
    } else if (listed[i].find(u'\0') != std::u16string::npos) {
      error = &kNulInProvidedData;
    }
  }

  Result<std::u16string> line = buildBatchCommandLine(script, arguments);
  if (error) {
    FUZZ_CHECK(!line && line.error() == SystemError::fromMessage(*error),
               "script and arguments " + describe(listed) + ": expected the error \"" +
                   std::string(error->text) + "\"");
    return 0;
  }
  FUZZ_CHECK(line.has_value(), "script and arguments " + describe(listed) + " were refused");
  checkLine(listed, *line);
  return 0;
}
