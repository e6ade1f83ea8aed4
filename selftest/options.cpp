/*
 * Parses the command line and writes the help text from one table, so an option added to kOptions
 * is accepted and listed without further code. The parser finds the rule by name, settles where
 * its value comes from, and hands that value to the rule's function, which checks it and stores it
 * in the options. The first error ends parsing, and its text is returned in place of the options.
 * Case selection is separate: it matches names later against the --case values gathered here.
 */
#include "selftest/options.h"

#include <algorithm>
#include <charconv>

#include "selftest/text.h"

namespace tollvane::selftest {
namespace {

using Apply = std::optional<std::string> (*)(SelfTestOptions& options, std::string_view value);

// The value field also steers the parser: when it is empty the option refuses a value, otherwise
// it requires one. The apply function returns nullopt on success, or the error text.
struct OptionRule {
  std::string_view name;
  std::string_view value;  // what it takes, for --help; empty for a flag
  std::string_view help;   // empty: not listed (the planted-DLL check's own)
  Apply apply;
};

// The lambdas capture nothing, which lets them convert to the plain function pointer Apply and
// keeps the table constexpr.
constexpr OptionRule kOptions[] = {
    {"--launcher", "FILE",
     "the launcher to test (default: the one launcher beside tollvane-selftest.exe, whatever its name, so that a "
     "studio's branded and signed build can be dropped in)",
     [](SelfTestOptions& o, std::string_view value) -> std::optional<std::string> {
       o.launcher = std::string(value);
       return std::nullopt;
     }},
    {"--junit", "FILE", "also write the results as JUnit XML, one test case per case, for a CI service",
     [](SelfTestOptions& o, std::string_view value) -> std::optional<std::string> {
       o.junit = std::string(value);
       return std::nullopt;
     }},
    {"--case", "NAME", "run only this case (batch.percent), or the cases of a group (batch); may be repeated",
     [](SelfTestOptions& o, std::string_view value) -> std::optional<std::string> {
       // Repeats add up here, while a repeated --launcher, --junit or --jobs replaces the earlier
       // value.
       o.cases.emplace_back(value);
       return std::nullopt;
     }},
    {"--jobs", "N", "run N cases at the same time (default 4)",
     [](SelfTestOptions& o, std::string_view value) -> std::optional<std::string> {
       unsigned jobs = 0;
       auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
       // from_chars stops at the first character that is not a digit, so the end check rejects
       // "8x"; a sign, an empty value and an overflow are errors too. The stored count changes
       // only after every check has passed, so 0 never reaches the code that starts the threads.
       if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 16) {
         return "--jobs takes a number from 1 to 16";
       }
       o.jobs = jobs;
       return std::nullopt;
     }},
    {"--keep", "", "leave the cases' folders under %TEMP% for a look afterwards",
     [](SelfTestOptions& o, std::string_view) -> std::optional<std::string> {
       o.keep = true;
       return std::nullopt;
     }},
    {"--list", "", "list the cases, what each shows and what Wine does differently, and exit",
     [](SelfTestOptions& o, std::string_view) -> std::optional<std::string> {
       o.list = true;
       return std::nullopt;
     }},
    {"--version", "", "print the self-test's version, and exit",
     [](SelfTestOptions& o, std::string_view) -> std::optional<std::string> {
       o.version = true;
       return std::nullopt;
     }},
    {"--help", "", "print this help, and exit (also -h and /?)",
     [](SelfTestOptions& o, std::string_view) -> std::optional<std::string> {
       o.help = true;
       return std::nullopt;
     }},
    {"--control-box", "", "",
     [](SelfTestOptions& o, std::string_view) -> std::optional<std::string> {
       o.controlBox = true;
       return std::nullopt;
     }},
};

}  // namespace

std::expected<SelfTestOptions, std::string> parseSelfTestOptions(const std::vector<std::string>& arguments) {
  SelfTestOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // These two spellings are not in the table, so they are caught before the lookup, which would
    // reject them.
    if (argument == "-h" || argument == "/?") {
      options.help = true;
      continue;
    }
    std::size_t equals = argument.find('=');
    // Without '=' the position is npos, and substr then takes the whole argument as the name.
    std::string_view name = argument.substr(0, equals);
    const auto* rule =
        std::find_if(std::begin(kOptions), std::end(kOptions), [&](const OptionRule& r) { return r.name == name; });
    if (rule == std::end(kOptions)) {
      return std::unexpected(argument.starts_with('-') ? "unknown option " + std::string(name)
                                                       : "unexpected argument " + std::string(argument));
    }
    std::string_view value;
    if (rule->value.empty()) {
      if (equals != std::string_view::npos) return std::unexpected(std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      // Only the first '=' splits: "--junit=a=b.xml" gives "a=b.xml", and "--junit=" gives an
      // empty value, not a missing one.
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The increment consumes the next argument, so the loop does not read it as an option. It is
      // taken as it stands, even when it starts with '-'.
      value = arguments[++i];
    } else {
      return std::unexpected(std::string(name) + " needs a value");
    }
    if (std::optional<std::string> wrong = rule->apply(options, value)) return std::unexpected(std::move(*wrong));
  }
  return options;
}

bool caseSelected(const SelfTestOptions& options, std::string_view caseName) {
  if (options.cases.empty()) return true;
  return std::any_of(options.cases.begin(), options.cases.end(), [caseName](std::string_view wanted) {
    if (caseName == wanted) return true;
    // A trailing dot is dropped, so "batch." selects the same group as "batch". The test for a dot
    // right after the prefix lets "batch" match "batch.percent" but not "batches.percent"; the
    // size test comes first to keep that index in range.
    if (wanted.ends_with('.')) wanted.remove_suffix(1);
    return caseName.size() > wanted.size() && caseName.starts_with(wanted) && caseName[wanted.size()] == '.';
  });
}

std::string helpText() {
  std::string text =
      "usage: tollvane-selftest [--launcher FILE] [--junit FILE] [--case NAME]... [--jobs N] [--keep]\n"
      "       tollvane-selftest --list\n"
      "\n"
      "Runs real launches of the launcher on this machine, each in a fresh folder under %TEMP%, and compares\n"
      "what the probe game received, or what the failure box said, with what the launcher must do. Prints a\n"
      "table: case, result, what differed.\n"
      "\nOptions:\n";
  for (const OptionRule& rule : kOptions) {
    if (rule.help.empty()) continue;
    text.append("  ").append(rule.name);
    if (!rule.value.empty()) text.append(" ").append(rule.value);
    text.append("\n").append(wrapped(rule.help, "      "));
  }
  text +=
      "\nExit status: 0 when every case passed (under Wine: or is a known Wine difference), 1 when a case\n"
      "failed, 2 when the self-test could not run (bad usage, no launcher or probe beside it).\n";
  return text;
}

}  // namespace tollvane::selftest
