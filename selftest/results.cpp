#include "selftest/results.h"

#include <algorithm>
#include <cstdio>

namespace tollvane::selftest {
namespace {

std::string_view outcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Passed: return "pass";
    case Outcome::Failed: return "FAIL";
    case Outcome::KnownWineDifference: return "known Wine difference";
  }
  return "";
}

// Characters, not bytes, for the columns.
std::size_t width(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts each character once, so
  // a two-byte "é" has width 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(std::string_view text, std::size_t columns) {
  std::string out(text);
  // The comparison comes first because the subtraction is unsigned and would wrap for text wider
  // than the column. Such text is kept whole.
  out.append(columns > width(text) ? columns - width(text) : 0, ' ');
  return out;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::size_t count(std::span<const CaseResult> results, Outcome outcome) {
  return static_cast<std::size_t>(
      std::count_if(results.begin(), results.end(), [outcome](const CaseResult& r) { return r.outcome == outcome; }));
}

// The code point of the UTF-8 sequence at the start of `text` and its length; nothing for a
// sequence that is not valid UTF-8 (surrogates, overlong forms and values beyond U+10FFFF included).
std::optional<std::pair<char32_t, std::size_t>> decodeOne(std::string_view text) {
  // The text must not be empty; xmlText's loop ensures that.
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
  // Continuation bytes and the leads 0xC0 and 0xC1 get length 0. Leads above 0xF4 fall into the
  // three-byte branch here and are turned away by the next line.
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return std::nullopt;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2 82
  // AC the value goes from 0x2 to 0x82 to 0x20AC.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  // Indexed by length: a value below its entry would have fitted a shorter sequence. E0 80 80
  // decodes to 0, which is below 0x800, so it is refused.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return std::pair{value, length};
}

}  // namespace

Outcome outcomeOf(bool differed, bool knownWineDifference, bool underWine) {
  if (!differed) return Outcome::Passed;
  // A listed difference is excused only under Wine; on Windows the same case fails.
  return knownWineDifference && underWine ? Outcome::KnownWineDifference : Outcome::Failed;
}

std::string summaryLine(std::span<const CaseResult> results, const RunFacts& facts) {
  std::string line = std::to_string(results.size()) + " cases: " + std::to_string(count(results, Outcome::Passed)) +
                     " passed, " + std::to_string(count(results, Outcome::Failed)) + " failed";
  // Outside Wine outcomeOf never gives this outcome, so the count is left out.
  if (facts.wine) {
    line += ", " + std::to_string(count(results, Outcome::KnownWineDifference)) + " known Wine differences";
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.1f", facts.seconds);
  return line + ", in " + time + " s";
}

std::string consoleTable(std::span<const CaseResult> results, const RunFacts& facts) {
  std::size_t nameColumn = width("case");
  for (const CaseResult& result : results) nameColumn = std::max(nameColumn, width(result.name));
  std::size_t resultColumn = width(outcomeText(Outcome::KnownWineDifference));
  std::string table = padded("case", nameColumn) + "  " + padded("result", resultColumn) + "  what differed\n";
  table += std::string(nameColumn, '-') + "  " + std::string(resultColumn, '-') + "  " + std::string(13, '-') + "\n";
  const std::string indent(nameColumn + resultColumn + 4, ' ');
  for (const CaseResult& result : results) {
    std::string line = padded(result.name, nameColumn) + "  " + padded(outcomeText(result.outcome), resultColumn);
    if (result.differences.empty()) {
      if (!result.wineReason.empty() && facts.wine) line += "  (listed as a known Wine difference, but none was seen)";
    } else {
      line += "  " + result.differences.front();
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
    for (std::size_t i = 1; i < result.differences.size(); ++i) table += indent + result.differences[i] + "\n";
  }
  table += summaryLine(results, facts) + "\n";
  if (!facts.startup.empty()) {
    table += startupText(facts.startup, std::string_view(facts.launcher).substr(facts.launcher.rfind('\\') + 1));
  }
  return table;
}

std::string xmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::optional<std::pair<char32_t, std::size_t>> decoded = decodeOne(text);
    // An invalid byte is shown as text such as \xFF and only that byte is skipped, so decoding can
    // pick up again at the next one.
    if (!decoded) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[0]));
      out += hex;
      text.remove_prefix(1);
      continue;
    }
    auto [c, length] = *decoded;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // XML parsers turn a raw tab or line break in an attribute into a space; as character
      // references they survive, and the same text serves attributes and element content.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
          char hex[12];
          std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
          out += hex;
        } else {
          out += text.substr(0, length);
        }
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string junitXml(std::span<const CaseResult> results, const RunFacts& facts) {
  std::string counts = "tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                       std::to_string(count(results, Outcome::Failed)) + "\" errors=\"0\" skipped=\"" +
                       std::to_string(count(results, Outcome::KnownWineDifference)) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"tollvane-selftest\" " + counts + " time=\"" + seconds(facts.seconds) + "\">\n";
  xml += "  <testsuite name=\"tollvane-selftest\" " + counts + " time=\"" + seconds(facts.seconds) + "\" timestamp=\"" +
         xmlText(facts.timestamp) + "\">\n";
  xml += "    <properties>\n";
  auto property = [&xml](std::string_view name, std::string_view value) {
    xml += "      <property name=\"" + std::string(name) + "\" value=\"" + xmlText(value) + "\"/>\n";
  };
  property("launcher", facts.launcher);
  property("system", facts.system);
  property("wine", facts.wine.value_or(""));
  property("long_paths", facts.longPaths);
  for (const auto& [name, value] : startupProperties(facts.startup)) property(name, value);
  xml += "    </properties>\n";
  for (const CaseResult& result : results) {
    std::size_t dot = result.name.find('.');
    std::string group = dot == std::string::npos ? result.name : result.name.substr(0, dot);
    xml += "    <testcase classname=\"tollvane." + xmlText(group) + "\" name=\"" + xmlText(result.name) + "\" time=\"" +
           seconds(result.seconds) + "\">\n";
    std::string details = xmlText(result.covers) + "&#10;";
    for (const std::string& difference : result.differences) details += xmlText(difference) + "&#10;";
    if (result.outcome == Outcome::Failed) {
      xml += "      <failure message=\"" + xmlText(result.differences.front()) + "\" type=\"difference\">" + details +
             "</failure>\n";
    } else if (result.outcome == Outcome::KnownWineDifference) {
      xml += "      <skipped message=\"known Wine difference: " + xmlText(result.wineReason) + "\"/>\n";
      xml += "      <system-out>" + details + "</system-out>\n";
    } else {
      xml += "      <system-out>" + details + "</system-out>\n";
    }
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

int exitStatus(std::span<const CaseResult> results) {
  // Known Wine differences do not affect the status, and an empty list of results gives 0.
  return count(results, Outcome::Failed) == 0 ? 0 : 1;
}

}  // namespace tollvane::selftest
