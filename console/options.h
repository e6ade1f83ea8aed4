// A console tool's command line, read from one table of options: each row names an option, what
// value it takes, its help, and the function that applies it to the tool's own options struct.
// The reading and --help's list are made from that table, so a new option is one row.
//
// Options take their value as the next argument or after '=' (--format=json, --format json). A
// flag takes none. An alias stands for an option only as a whole argument ("-h" for "--help").
// A tool that takes operands (game folders) gets every argument that is no option as one, and
// "--" ends the options; a tool that takes none refuses them.
#pragma once

#include <algorithm>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane::console {

// Applies an option's value to the tool's options; gives the one-line reason when it is wrong.
template <typename Options>
using Apply = std::optional<std::string> (*)(Options& options, std::string_view value);

template <typename Options>
struct Option {
  std::string_view name;   // "--format"
  std::string_view value;  // what it takes, for --help ("FILE"); empty for a flag
  std::string_view help;   // empty: left out of --help (an option for the tool's own use)
  Apply<Options> apply;
};

struct Alias {
  std::string_view spelling;  // "-h", "/?"
  std::string_view option;    // the option it stands for: "--help"
};

template <typename Options>
struct CommandLine {
  std::span<const Option<Options>> options;
  std::span<const Alias> aliases;
  // Where the arguments that are no options go, in order; null: such an argument is refused.
  std::vector<std::string> Options::*operands = nullptr;
};

namespace detail {
template <typename>
struct MemberOf;
template <typename Owner, typename Type>
struct MemberOf<Type Owner::*> {
  using Class = Owner;
};
template <auto member>
using OwnerOf = typename MemberOf<decltype(member)>::Class;
}  // namespace detail

// The applications most options need, for a row of the table: `setFlag<&Options::strict>` sets a
// bool, `setText<&Options::junit>` stores the value (a string or an optional one),
// `addText<&Options::cases>` appends it to a list.
template <auto member>
std::optional<std::string> setFlag(detail::OwnerOf<member>& options, std::string_view) {
  options.*member = true;
  return std::nullopt;
}
template <auto member>
std::optional<std::string> setText(detail::OwnerOf<member>& options, std::string_view value) {
  options.*member = std::string(value);
  return std::nullopt;
}
template <auto member>
std::optional<std::string> addText(detail::OwnerOf<member>& options, std::string_view value) {
  (options.*member).emplace_back(value);
  return std::nullopt;
}

// The options of a command line (without the program name), each applied in turn to a
// default-made `Options`; the error is the one-line reason.
template <typename Options>
std::expected<Options, std::string> readOptions(const CommandLine<Options>& line,
                                                std::span<const std::string> arguments) {
  Options options{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!optionsEnded) {
      auto alias = std::find_if(line.aliases.begin(), line.aliases.end(),
                                       [&](const Alias& a) { return a.spelling == argument; });
      if (alias != line.aliases.end()) argument = alias->option;
    }
    bool isOption = !optionsEnded && argument.starts_with('-') && (argument != "-" || !line.operands);
    if (!isOption) {
      if (!line.operands) return std::unexpected("unexpected argument " + std::string(argument));
      (options.*line.operands).emplace_back(argument);
      continue;
    }
    if (argument == "--" && line.operands) {
      optionsEnded = true;
      continue;
    }
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    auto option = std::find_if(line.options.begin(), line.options.end(),
                                      [&](const Option<Options>& o) { return o.name == name; });
    if (option == line.options.end()) return std::unexpected("unknown option " + std::string(name));
    std::string_view value;
    if (option->value.empty()) {
      if (equals != std::string_view::npos) return std::unexpected(std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return std::unexpected(std::string(name) + " needs a value");
    }
    if (std::optional<std::string> wrong = option->apply(options, value)) return std::unexpected(std::move(*wrong));
  }
  return options;
}

// The text in lines of at most `width` characters (words are not split), each after `indent`;
// nothing for an empty text.
std::string wrapped(std::string_view text, std::string_view indent, std::size_t width = 100);

// One option's entry in --help: "  NAME VALUE" and its help wrapped below it.
std::string optionHelp(std::string_view name, std::string_view value, std::string_view help);

// --help's list of the table's options, in its order, without those that have no help.
template <typename Options>
std::string optionsHelp(std::span<const Option<Options>> options) {
  std::string text;
  for (const Option<Options>& option : options) {
    if (!option.help.empty()) text += optionHelp(option.name, option.value, option.help);
  }
  return text;
}

}  // namespace tollvane::console
