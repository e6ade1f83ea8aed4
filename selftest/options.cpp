/*
 * Turns the self-test's arguments into SelfTestOptions and answers from them which cases run and
 * how often the start-up is timed. One table drives both the parser and the option list in the
 * help, so a new entry there reaches both; an entry with empty help text is parsed but not listed.
 * The two query functions work on options already parsed and supply the defaults that depend on
 * whether cases were named.
 */
#include "selftest/options.h"

#include <algorithm>
#include <charconv>

#include "console/options.h"
#include "selftest/startup.h"

namespace tollvane::selftest {
namespace {

// An option without help is not listed: --control-box is the planted-DLL check's own.
constexpr console::Option<SelfTestOptions> kOptions[] = {
    {"--launcher", "FILE",
     "the launcher to test (default: the one launcher beside tollvane-selftest.exe, whatever its name, so that a "
     "studio's branded and signed build can be dropped in)",
     console::setText<&SelfTestOptions::launcher>},
    {"--junit", "FILE", "also write the results as JUnit XML, one test case per case, for a CI service",
     console::setText<&SelfTestOptions::junit>},
    {"--case", "NAME", "run only this case (batch.percent), or the cases of a group (batch); may be repeated",
     console::addText<&SelfTestOptions::cases>},
    {"--jobs", "N", "run N cases at the same time (default 4)",
     [](SelfTestOptions& o, std::string_view value) -> std::optional<std::string> {
       unsigned jobs = 0;
       auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
       // The whole value must be a number: 4x stops before the x and is refused, as are an empty
       // value, -1 and a number too large for unsigned. The option is set only after this check,
       // so a refused value leaves the default.
       if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 16) {
         return "--jobs takes a number from 1 to 16";
       }
       o.jobs = jobs;
       return std::nullopt;
     }},
    {"--startup-runs", "N",
     "time the launcher's start-up N times against the minimal starter, with a manifest that names none of the "
     "player's folders and with one that does, and show the medians under the table (default 21 when every case "
     "runs, 0 with --case; 0: not measured)",
     [](SelfTestOptions& o, std::string_view value) -> std::optional<std::string> {
       unsigned runs = 0;
       auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), runs);
       // Unlike --jobs, 0 is accepted here, since it turns the measurement off; the unsigned type
       // already rules out anything below it.
       if (error != std::errc() || end != value.data() + value.size() || runs > 99) {
         return "--startup-runs takes a number from 0 to 99";
       }
       o.startupRuns = runs;
       return std::nullopt;
     }},
    {"--keep", "", "leave the cases' folders under %TEMP% for a look afterwards",
     console::setFlag<&SelfTestOptions::keep>},
    {"--list", "", "list the cases, what each shows and what Wine does differently, and exit",
     console::setFlag<&SelfTestOptions::list>},
    {"--version", "", "print the self-test's version, and exit", console::setFlag<&SelfTestOptions::version>},
    {"--help", "", "print this help, and exit (also -h and /?)", console::setFlag<&SelfTestOptions::help>},
    {"--control-box", "", "", console::setFlag<&SelfTestOptions::controlBox>},
};

constexpr console::Alias kAliases[] = {{"-h", "--help"}, {"/?", "--help"}};

}  // namespace

std::expected<SelfTestOptions, std::string> parseSelfTestOptions(const std::vector<std::string>& arguments) {
  return console::readOptions(console::CommandLine<SelfTestOptions>{kOptions, kAliases}, arguments);
}

// With no --case at all, every case is selected. Otherwise one match among the wanted names is
// enough.
bool caseSelected(const SelfTestOptions& options, std::string_view caseName) {
  if (options.cases.empty()) return true;
  return std::any_of(options.cases.begin(), options.cases.end(), [caseName](std::string_view wanted) {
    if (caseName == wanted) return true;
    // batch. is taken as batch, so both name the group.
    if (wanted.ends_with('.')) wanted.remove_suffix(1);
    // The dot must follow the group's name directly: batch selects batch.percent but not
    // batches.percent. The size is compared first, so that the index stays inside the name.
    return caseName.size() > wanted.size() && caseName.starts_with(wanted) && caseName[wanted.size()] == '.';
  });
}

unsigned startupRunsOf(const SelfTestOptions& options) {
  // A given 0 differs from no value: it is returned as it is, even when every case runs, and a
  // given number also holds together with --case.
  if (options.startupRuns) return *options.startupRuns;
  return options.cases.empty() ? kStartupRuns : 0;
}

std::string helpText() {
  std::string text =
      "usage: tollvane-selftest [--launcher FILE] [--junit FILE] [--case NAME]... [--jobs N] [--startup-runs N]\n"
      "                         [--keep]\n"
      "       tollvane-selftest --list\n"
      "\n"
      "Runs real launches of the launcher on this machine, each in a fresh folder under %TEMP%, and compares\n"
      "what the probe game received, or what the failure box said, with what the launcher must do. Prints a\n"
      "table: case, result, what differed; then what the launcher's start-up costs on this machine.\n"
      "\nOptions:\n";
  text += console::optionsHelp<SelfTestOptions>(kOptions);
  // These numbers are a promise to scripts and CI services and have to agree with what the entry
  // point returns.
  text +=
      "\nExit status: 0 when every case passed (under Wine: or is a known Wine difference), 1 when a case\n"
      "failed, 2 when the self-test could not run (bad usage, no launcher or probe beside it).\n";
  return text;
}

}  // namespace tollvane::selftest
