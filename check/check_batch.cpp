// A batch script as the exe: it runs through cmd.exe, which reads the script's path as written,
// and the launcher refuses a batch start that cmd.exe would misread or could not run.
#include "check/checking.h"
#include "check/text.h"
#include "platform/win32_constants.h"
#include "platform/wide.h"
#include "process/command_line.h"

namespace tollvane::check {
namespace {

std::optional<std::size_t> lineOfArgument(const Checking& checking, const std::string& argument) {
  for (std::size_t i = 0; i < checking.plan.args.size(); ++i) {
    if (checking.plan.args[i].text == argument) return checking.argLines[i];
  }
  return std::nullopt;
}

// The arguments as CommandLineToArgvW splits a line without a program name: backslashes before a
// quote as the C runtime reads them, but within quotes "" gives one quote and ends the quotes.
std::vector<std::u16string> splitAsCommandLineToArgvW(std::u16string_view text) {
  std::vector<std::u16string> arguments;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  for (;;) {
    while (i < n && blank(text[i])) ++i;
    if (i == n) return arguments;
    std::u16string argument;
    int quotes = 0;  // quotes counted since the quoting last began; odd: within quotes
    while (i < n && (quotes % 2 == 1 || !blank(text[i]))) {
      std::size_t backslashes = 0;
      while (i < n && text[i] == u'\\') {
        ++backslashes;
        ++i;
      }
      if (i < n && text[i] == u'"') {
        argument.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          argument += u'"';
          ++i;
          continue;
        }
        ++quotes;
        for (++i; i < n && text[i] == u'"'; ++i) {
          if (++quotes == 3) {
            argument += u'"';
            quotes = 0;
          }
        }
        if (quotes == 2) quotes = 0;
      } else {
        argument.append(backslashes, u'\\');
        if (i < n && (quotes % 2 == 1 || !blank(text[i]))) argument += text[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
}

std::string listed(const std::vector<std::u16string>& arguments) {
  std::string list;
  for (const std::u16string& argument : arguments) list += (list.empty() ? "[" : " [") + fromWide(argument) + "]";
  return list.empty() ? "nothing" : list;
}

// An argument the batch route carries, and the manifest line it comes from (none: forwarded).
struct BatchArgument {
  std::string text;
  std::optional<std::size_t> line;
};

std::vector<BatchArgument> batchArguments(const Checking& checking, const LaunchView& view) {
  std::vector<BatchArgument> arguments;
  for (std::size_t i = 0; i < checking.plan.args.size(); ++i) {
    arguments.push_back({checking.plan.args[i].text, checking.argLines[i]});
  }
  if (view.forwardsArguments && view.launcherArguments) {
    std::u16string forwarded;
    appendWideUnits(forwarded, *view.launcherArguments);
    for (const std::u16string& argument : splitArguments(forwarded)) arguments.push_back({fromWide(argument), {}});
  }
  return arguments;
}

std::string whose(const BatchArgument& argument) {
  return argument.line ? "the batch script argument " + quoted(argument.text)
                       : "the argument " + quoted(argument.text) + " that the launcher passes on from its own command line";
}

constexpr std::string_view kDirectStart = "start the game's program directly (an exe line that names it)";

// A `"` is doubled within quotes for cmd.exe. The script hands the line on (`%*`); the C runtime
// reads "" within quotes as one quote and stays within them, CommandLineToArgvW ends the quotes
// there, so the two see other arguments.
void checkQuotesInBatchArguments(Checking& checking, const std::vector<BatchArgument>& arguments) {
  std::u16string line;
  for (const BatchArgument& argument : arguments) {
    std::u16string quotedArgument;
    if (!appendBatchArgument(quotedArgument, argument.text)) return;
    // What Windows' cmd.exe makes of the escape that keeps a `%` from being expanded.
    for (std::size_t at = quotedArgument.find(u"%%cd:~,%"); at != std::u16string::npos; at = quotedArgument.find(u"%%cd:~,%", at + 1)) {
      quotedArgument.replace(at, 8, u"%");
    }
    line += (line.empty() ? u"" : u" ") + quotedArgument;
  }
  const std::string runtime = listed(splitArguments(line));
  const std::string shell = listed(splitAsCommandLineToArgvW(line));
  for (const BatchArgument& argument : arguments) {
    if (argument.text.find('"') == std::string::npos) continue;
    checking.add("TV066", {argument.line},
                 whose(argument) + " holds `\"`, which cmd.exe gets doubled within quotes; the script hands on " +
                     quoted(fromWide(line)) + ", which a game reading its arguments with the C runtime gets as " +
                     runtime + (runtime == shell ? ", and one using CommandLineToArgvW as well here"
                                                 : ", but one using CommandLineToArgvW as " + shell),
                 std::string(kDirectStart) + ", which passes each argument whole to either, or leave `\"` out");
  }
}

// Windows' cmd.exe reads the launcher's `%%cd:~,%` as a `%`; the command interpreter of Wine does
// not know the escape.
void checkPercentInBatchArguments(Checking& checking, const std::vector<BatchArgument>& arguments) {
  for (const BatchArgument& argument : arguments) {
    if (argument.text.find('%') == std::string::npos) continue;
    checking.add("TV067", {argument.line},
                 whose(argument) + " holds `%`: Windows' cmd.exe passes it on, but the command interpreter of Wine, "
                 "which runs Windows games on Linux and handheld PCs, does not read the escape the launcher writes "
                 "for it, so there the `%` and what follows it are lost or taken for a variable (`100%` arrives as "
                 "`100`, `a%b c%d` as `ad`)",
                 std::string(kDirectStart) + ", or leave `%` out");
  }
}

}  // namespace

void checkBatchScript(Checking& checking, const LaunchView& view) {
  const Place place{checking.lastLine(ManifestKey::Exe), std::nullopt};
  checking.add("TV060", place,
               "the exe is a batch script: it runs through " + view.program +
                   ", which reads the script's path as written, so a `%` in it would be expanded",
               "prefer a program");
  if (view.batchScript->find('%') != std::string::npos) {
    checking.add("TV062", place,
                 "the batch script's path " + quoted(*view.batchScript) +
                     " holds `%`, which cmd.exe expands, so another file may run",
                 "rename the folder or script");
  }
  const std::vector<BatchArgument> arguments = batchArguments(checking, view);
  checkQuotesInBatchArguments(checking, arguments);
  checkPercentInBatchArguments(checking, arguments);
}

bool reportBatchRefusal(Checking& checking, const SystemError& error, const StartCommand& command,
                        bool byLauncherArguments) {
  if (error == SystemError::fromMessage(kInvalidBatchArguments)) {
    // The manifest's arguments come first; a break found in none of them is in the launcher's own.
    for (const std::string& argument : command.arguments) {
      if (argument.find_first_of("\r\n") != std::string::npos) {
        checking.add("TV061", {lineOfArgument(checking, argument)},
                     "a batch script argument holds a line break, which the launcher refuses", "remove the carriage return");
        return true;
      }
    }
    checking.add("TV061", {},
                 "an argument the launcher passes on from its own command line (--launcher-arguments) holds a line "
                 "break, which the launcher refuses for a batch script",
                 "start a program instead of a batch script if the launcher's arguments may hold line breaks");
    return true;
  }
  if (error.osCode() && *error.osCode() == win32::kErrorFilenameExcedRange) {
    checking.add("TV063", {checking.lastLine(ManifestKey::Exe)},
                 std::string(byLauncherArguments ? "with the launcher's own arguments passed on, " : "") +
                     "the command interpreter's line would pass 8191 characters, which cmd.exe refuses",
                 "use fewer or shorter arguments, or a program instead of a batch script");
    return true;
  }
  return false;
}

}  // namespace tollvane::check
