/*
 * Turns the starter's own command line into a request, and a line file's bytes into a UTF-16
 * command line. readStarterLine drops the starter's program token and passes on what follows, or
 * takes a file name from it; lineFromFile then checks the bytes read from that file. Both token
 * functions rely on one search for the token's end, so they agree on where the arguments begin.
 * The views they return point into the caller's line, while requests own copies.
 */
#include "start/start_line.h"

#include "platform/wide.h"

namespace tollvane::start {
namespace {

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

std::u16string_view withoutLeadingBlanks(std::u16string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Where the program token ends: after its closing quote, or at the first blank or tab.
std::size_t programTokenEnd(std::u16string_view line) {
  // A quoted token ends right after its closing quote, even with no blank behind it; without a
  // closing quote it takes the whole line.
  if (line.starts_with(u'"')) {
    std::size_t quote = line.find(u'"', 1);
    return quote == std::u16string_view::npos ? line.size() : quote + 1;
  }
  // A line that begins with a blank yields 0, so its program token is empty and the caller refuses
  // to start it.
  std::size_t at = 0;
  while (at < line.size() && !isBlank(line[at])) ++at;
  return at;
}

constexpr std::u16string_view kLineFileOption = u"--line-file";

}  // namespace

std::u16string_view programToken(std::u16string_view line) {
  std::u16string_view token = line.substr(0, programTokenEnd(line));
  if (token.starts_with(u'"')) {
    token.remove_prefix(1);
    if (token.ends_with(u'"')) token.remove_suffix(1);
  }
  return token;
}

std::u16string_view afterProgramToken(std::u16string_view line) {
  return withoutLeadingBlanks(line.substr(programTokenEnd(line)));
}

StarterRequest readStarterLine(std::u16string_view ownLine) {
  std::u16string_view rest = afterProgramToken(ownLine);
  // Trimmed only to recognise the options; a line to start keeps its trailing blanks.
  std::u16string_view trimmed = rest;
  while (!trimmed.empty() && isBlank(trimmed.back())) trimmed.remove_suffix(1);
  if (trimmed.empty()) return ShowUsage{};
  if (trimmed == u"--help" || trimmed == u"/?") return ShowUsage{.asked = true};
  // The option must end at a blank or at the line's end, so `--line-files x` is a program to
  // start.
  if (trimmed.starts_with(kLineFileOption) &&
      (trimmed.size() == kLineFileOption.size() || isBlank(trimmed[kLineFileOption.size()]))) {
    // The remainder is not split: `--line-file my file.txt` names `my file.txt`.
    std::u16string_view file = withoutLeadingBlanks(trimmed.substr(kLineFileOption.size()));
    // One file name, quoted when it holds a blank.
    if (file.size() >= 2 && file.starts_with(u'"') && file.ends_with(u'"')) file = file.substr(1, file.size() - 2);
    // Reached by a bare `--line-file` and by `--line-file ""`.
    if (file.empty()) return ShowUsage{};
    return StartLineFromFile{std::u16string(file)};
  }
  return StartLine{std::u16string(rest)};
}

std::expected<std::u16string, std::string> lineFromFile(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Only one line end goes: `game.exe\n\n` keeps a `\n` and is refused below as more than one
  // line.
  if (bytes.ends_with("\r\n")) {
    bytes.remove_suffix(2);
  } else if (bytes.ends_with("\n")) {
    bytes.remove_suffix(1);
  }
  std::size_t valid = validUtf8Length(bytes);
  if (valid != bytes.size()) {
    return std::unexpected("it is not UTF-8 text (byte " + std::to_string(valid + 1) + ")");
  }
  if (bytes.find_first_of(std::string_view("\r\n", 2)) != std::string_view::npos) {
    return std::unexpected("it holds more than one line");
  }
  if (bytes.find('\0') != std::string_view::npos) return std::unexpected("it holds a U+0000");
  if (bytes.empty()) return std::unexpected("it holds no command line");
  std::u16string line;
  appendWideUnits(line, bytes);
  // Windows refuses a longer one; Wine would cut it silently.
  if (line.size() > kLongestCommandLine) {
    return std::unexpected("its command line has " + std::to_string(line.size()) + " UTF-16 units, more than the " +
                           std::to_string(kLongestCommandLine) + " Windows allows");
  }
  return line;
}

}  // namespace tollvane::start
