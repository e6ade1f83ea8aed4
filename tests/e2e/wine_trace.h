// Reading Wine's debug traces: the message-box trace and +relay call lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane::e2e {

// A string as Wine's debugstr writes it: L"..." with \n \r \t \" \\ and \XXXX escapes, followed by
// "..." when Wine cut it short (after 289 characters as written in the trace, an escape counting
// as its characters).
struct TracedString {
  std::u16string units;
  bool truncated = false;
  // The whole string as UTF-8, surrogate pairs joined. A string Wine cut short fails the current
  // test, saying so, instead of being compared as if it were whole: such a comparison would pass
  // or fail by how deep the test's folder lies.
  std::string utf8() const;
  // What the trace kept, cut or not: for a test that only looks at the start.
  std::string start() const;
};

// Parses a traced string that starts at `text[position]` (at the L); advances `position` past it.
std::optional<TracedString> parseTracedString(std::string_view text, std::size_t& position);

// The texts of every message box opened, from `trace:msgbox:MSGBOX_OnInit` lines, in order.
std::vector<TracedString> messageBoxTexts(std::string_view trace);

// One argument of a relay call line: its raw number, and the string Wine decoded when there is one.
struct RelayArgument {
  std::uint64_t value = 0;
  std::optional<TracedString> text;
};

// Every "Call <function>(...)" relay line of `function` (such as "KERNEL32.CreateProcessW").
std::vector<std::vector<RelayArgument>> relayCalls(std::string_view trace, std::string_view function);

}  // namespace tollvane::e2e
