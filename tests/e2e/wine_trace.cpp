/*
 * Turns Wine's debug output back into strings and numbers that tests can compare. Both readers go
 * through the trace line by line, look for their marker and pass quoted text to parseTracedString,
 * which moves the shared position only when it succeeds. A line that does not parse is left out
 * without an error, so it shows only as a missing result.
 */
#include "tests/e2e/wine_trace.h"

#include <gtest/gtest.h>

#include "tests/support/probe_report.h"

namespace tollvane::e2e {
namespace {

// No digits give 0 and more than eight would push the first ones out, so callers must check the
// length: "20ac" gives 0x20AC.
std::optional<std::uint32_t> hexValue(std::string_view digits) {
  std::uint32_t value = 0;
  for (char h : digits) {
    value <<= 4;
    if (h >= '0' && h <= '9') {
      value |= static_cast<std::uint32_t>(h - '0');
    } else if (h >= 'a' && h <= 'f') {
      value |= static_cast<std::uint32_t>(h - 'a' + 10);
    } else if (h >= 'A' && h <= 'F') {
      value |= static_cast<std::uint32_t>(h - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line: "a\n"
// gives one line, "a\n\nb" three.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    result.push_back(text.substr(0, newline));
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return result;
}

}  // namespace

std::string TracedString::start() const {
  std::string text;
  probe::appendWtf8(text, units);
  return text;
}

std::string TracedString::utf8() const {
  std::string text = start();
  if (truncated) {
    // ADD_FAILURE does not stop the test, so the shortened text is still returned.
    ADD_FAILURE() << "Wine's trace cut this string after " << units.size()
                  << " characters, so it cannot be compared whole; it starts: " << text
                  << "\nKeep the strings a test reads from a trace short (the game folders lie under a short "
                     "root of the suite's own), or take the text from the program that receives it.";
  }
  return text;
}

std::optional<TracedString> parseTracedString(std::string_view text, std::size_t& position) {
  if (text.substr(position, 2) != "L\"") return std::nullopt;
  TracedString result;
  std::size_t i = position + 2;
  while (true) {
    if (i >= text.size()) return std::nullopt;
    char c = text[i];
    // An escaped quote is consumed together with its backslash further down, so a quote seen here
    // is the closing one.
    if (c == '"') {
      ++i;
      break;
    }
    if (c != '\\') {
      // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would be
      // extended to 0xFFE9.
      result.units += static_cast<char16_t>(static_cast<unsigned char>(c));
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    char e = text[i + 1];
    if (e == 'n' || e == 'r' || e == 't' || e == '"' || e == '\\') {
      result.units += e == 'n' ? u'\n' : e == 'r' ? u'\r' : e == 't' ? u'\t' : static_cast<char16_t>(e);
      i += 2;
      continue;
    }
    std::optional<std::uint32_t> unit = hexValue(text.substr(i + 1, 4));
    // At the end of the text substr gives fewer than four digits, which hexValue accepts, so the
    // length needs its own check.
    if (!unit || i + 5 > text.size()) return std::nullopt;
    result.units += static_cast<char16_t>(*unit);
    i += 5;
  }
  // Wine puts these dots after the closing quote, so dots within the string do not count as a cut.
  if (text.substr(i, 3) == "...") {
    result.truncated = true;
    i += 3;
  }
  position = i;
  return result;
}

std::vector<TracedString> messageBoxTexts(std::string_view trace) {
  constexpr std::string_view kMarker = "trace:msgbox:MSGBOX_OnInit ";
  std::vector<TracedString> texts;
  for (std::string_view line : lines(trace)) {
    std::size_t at = line.find(kMarker);
    if (at == std::string_view::npos) continue;
    std::size_t position = at + kMarker.size();
    if (std::optional<TracedString> text = parseTracedString(line, position)) texts.push_back(*text);
  }
  return texts;
}

std::vector<std::vector<RelayArgument>> relayCalls(std::string_view trace, std::string_view function) {
  // The bracket keeps a function whose name merely begins the same way from matching.
  std::string marker = ":Call " + std::string(function) + "(";
  std::vector<std::vector<RelayArgument>> calls;
  for (std::string_view line : lines(trace)) {
    std::size_t at = line.find(marker);
    if (at == std::string_view::npos) continue;
    std::size_t i = at + marker.size();
    std::vector<RelayArgument> arguments;
    bool complete = false;
    while (i < line.size()) {
      RelayArgument argument;
      std::size_t digits = i;
      while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) ++digits;
      std::uint64_t value = 0;
      for (std::size_t k = i; k < digits; ++k) {
        // The digits are added one at a time because an argument can fill 64 bits and hexValue
        // holds only 32. The isxdigit scan above ensures that each has a value.
        value = (value << 4) | *hexValue(line.substr(k, 1));
      }
      argument.value = value;
      i = digits;
      if (line.substr(i, 3) == " L\"") {
        // The parser expects to start at the L, so the blank is stepped over first. In `0011fe20
        // L"a.exe",00000000)` the first argument gets both number and text, the second a number
        // alone.
        ++i;
        argument.text = parseTracedString(line, i);
        if (!argument.text) break;
      }
      arguments.push_back(std::move(argument));
      if (i < line.size() && line[i] == ',') {
        ++i;
        continue;
      }
      // Only a closing bracket makes the call count, so a line that breaks off between arguments
      // is dropped whole.
      complete = i < line.size() && line[i] == ')';
      break;
    }
    if (complete) calls.push_back(std::move(arguments));
  }
  return calls;
}

}  // namespace tollvane::e2e
