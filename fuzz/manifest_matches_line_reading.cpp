// The manifest reader never crashes, and its plan is the plan of a plain line-by-line reading of
// the same text, written here as simply as the format allows; once with the values taken as they
// always were, once with a player whose own folders ({LocalAppData}/... and the others) are known,
// in path values and at the start of env and verbatim values or right after their first '='.
//
// Input: the first byte picks the game folder, the rest is the manifest text (any bytes; the
// launcher only hands over valid UTF-8, but the reader must hold up to anything).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launcher/known_folders.h"
#include "launcher/manifest.h"
#include "launcher/resolve.h"

namespace tollvane::fuzzing {
namespace {

constexpr std::string_view kGameFolders[] = {
    "C:\\Games\\X",
    "\\\\?\\C:\\Games\\X",
    "\\\\server\\share\\Games",
    "\\\\?\\UNC\\server\\share\\X",
    "C:",
    "",
    "C:\\Games\\X/",
    "D:\\Spiele\\\xED\xA0\x80",
};

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The line without the White_Space characters at its end. The line is read front to back; a byte
// that starts no valid UTF-8 sequence is a character of its own and never white space.
std::string_view trimmed(std::string_view line) {
  std::size_t keep = 0;  // end of the last character that is not white space
  std::size_t at = 0;
  while (at < line.size()) {
    auto one = decodeOne(line.substr(at));
    bool valid = one && !isSurrogate(one->codePoint);
    std::size_t length = valid ? one->length : 1;
    at += length;
    if (!valid || !isWhiteSpace(one->codePoint)) keep = at;
  }
  return line.substr(0, keep);
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The player's folders of the second reading, one with an extended prefix.
constexpr std::pair<std::string_view, std::string_view> kPlayersFolders[] = {
    {"{localappdata}", "C:\\Users\\Ada\\AppData\\Local"},
    {"{roamingappdata}", "\\\\?\\C:\\Users\\Ada\\AppData\\Roaming"},
    {"{savedgames}", "D:\\Profiles\\Ada\\Saved Games"},
    {"{documents}", "\\\\server\\home\\Ada\\Documents"},
};

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A path value: against the game folder, or, with the player's folders, against the folder its
// first piece (up to a '/' or '\\') names, with the rest after that one separator.
WinPath resolveValue(const WinPath& gameFolder, std::string_view value, bool withPlayersFolders) {
  if (withPlayersFolders) {
    std::size_t end = value.find_first_of("/\\");
    std::string first = lowerAscii(value.substr(0, end));
    for (const auto& [name, folder] : kPlayersFolders) {
      if (first != name) continue;
      std::string_view rest = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
      return resolveManifestPath(WinPath(folder), rest);
    }
  }
  return resolveManifestPath(gameFolder, value);
}

// Whether a value's first piece (up to a '/' or '\\') names one of the player's folders.
bool startsAtPlayersFolder(std::string_view value) {
  const std::string first = lowerAscii(value.substr(0, value.find_first_of("/\\")));
  for (const auto& [name, folder] : kPlayersFolders) {
    if (first == name) return true;
  }
  return false;
}

// An env or verbatim value: with the player's folders, the whole value when it starts at one of
// them, else the text after its first '=' when that does, is resolved as a path value; the text
// before it stays as written, and so does every other value.
std::string resolveInValue(std::string_view value, bool withPlayersFolders) {
  if (!withPlayersFolders) return std::string(value);
  const WinPath neverUsed(std::string_view("U:\\never used"));
  if (startsAtPlayersFolder(value)) return resolveValue(neverUsed, value, true).text();
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos || !startsAtPlayersFolder(value.substr(equals + 1))) return std::string(value);
  return std::string(value.substr(0, equals + 1)) + resolveValue(neverUsed, value.substr(equals + 1), true).text();
}

// A "watch" or "keep" number read another way: digits only, leading zeros dropped, then at most
// two digits left, compared with the range.
std::optional<unsigned> numberIn(std::string_view value, unsigned low, unsigned high) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::string_view significant = value.substr(std::min(value.find_first_not_of('0'), value.size()));
  if (significant.size() > 2) return std::nullopt;
  unsigned number = significant.empty() ? 0u : static_cast<unsigned>(std::stoul(std::string(significant)));
  if (number < low || number > high) return std::nullopt;
  return number;
}

LaunchPlan readLineByLine(std::string_view text, const WinPath& gameFolder, bool withPlayersFolders) {
  LaunchPlan plan;
  for (std::string_view line : linesOf(text)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    if (key == "exe") plan.exe = resolveValue(gameFolder, value, withPlayersFolders);
    if (key == "cwd") plan.cwd = resolveValue(gameFolder, value, withPlayersFolders);
    if (key == "arg") plan.args.push_back({resolveValue(gameFolder, value, withPlayersFolders).text(), false});
    if (key == "verbatim") plan.args.push_back({resolveInValue(value, withPlayersFolders), true});
    if (key == "forward" && value == "arguments") plan.forwardArguments = true;
    if (key == "stdout") plan.standardOutput = std::string(value);
    if (key == "stderr") plan.standardError = std::string(value);
    if (key == "language") plan.language = std::string(value);
    if (key == "wait" && value == "game") plan.waitForGame = true;
    if (key == "watch" && numberIn(value, 1, 60)) plan.watchSeconds = numberIn(value, 1, 60);
    if (key == "keep" && numberIn(value, 0, 9)) plan.keepLogs = *numberIn(value, 0, 9);
    if (key == "env") {
      std::size_t split = value.find('=');
      if (split != std::string_view::npos) {
        plan.env.push_back({std::string(value.substr(0, split)), resolveInValue(value.substr(split + 1), withPlayersFolders)});
      }
    }
  }
  return plan;
}

std::string describe(const std::optional<WinPath>& path) {
  return path ? "\"" + escaped(path->view()) + "\"" : "none";
}

std::string describe(const std::optional<std::string>& text) {
  return text ? "\"" + escaped(*text) + "\"" : "none";
}

std::string describe(const LaunchPlan& plan) {
  std::string out = "exe " + describe(plan.exe) + ", cwd " + describe(plan.cwd) + ", args [";
  for (const LaunchArgument& arg : plan.args) out += (arg.verbatim ? "verbatim \"" : "\"") + escaped(arg.text) + "\" ";
  out += "], env [";
  for (const EnvironmentPair& pair : plan.env) {
    out += "\"" + escaped(pair.name) + "\"=\"" + escaped(pair.value) + "\" ";
  }
  out += "], stdout " + describe(plan.standardOutput) + ", stderr " + describe(plan.standardError);
  out += plan.forwardArguments ? ", forwards arguments" : "";
  out += ", language " + describe(plan.language);
  out += plan.waitForGame ? ", waits for the game" : "";
  out += ", watch " + (plan.watchSeconds ? std::to_string(*plan.watchSeconds) : std::string("none"));
  out += ", keep " + std::to_string(plan.keepLogs);
  return out;
}

bool samePlan(const LaunchPlan& a, const LaunchPlan& b) {
  return a.exe == b.exe && a.cwd == b.cwd && a.args == b.args && a.env == b.env &&
         a.standardOutput == b.standardOutput && a.standardError == b.standardError &&
         a.forwardArguments == b.forwardArguments && a.language == b.language && a.waitForGame == b.waitForGame &&
         a.watchSeconds == b.watchSeconds && a.keepLogs == b.keepLogs;
}

}  // namespace
}  // namespace tollvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tollvane;
  using namespace tollvane::fuzzing;
  ByteReader in(data, size);
  constexpr std::size_t folders = sizeof kGameFolders / sizeof kGameFolders[0];
  const WinPath gameFolder(kGameFolders[in.nextOr(0) % folders]);
  std::string_view text = in.rest();

  LaunchPlan parsed = parseLaunchManifest(text, gameFolder);
  LaunchPlan expected = readLineByLine(text, gameFolder, false);
  FUZZ_CHECK(samePlan(parsed, expected),
             "game folder \"" + escaped(gameFolder.view()) + "\", manifest \"" + escaped(text) +
                 "\"\n parsed:   " + describe(parsed) + "\n expected: " + describe(expected));

  KnownFolders players([](KnownFolder folder) -> Result<WinPath> {
    return WinPath(kPlayersFolders[static_cast<std::size_t>(folder)].second);
  });
  LaunchPlan withFolders = parseLaunchManifest(text, gameFolder, &players);
  LaunchPlan expectedWithFolders = readLineByLine(text, gameFolder, true);
  FUZZ_CHECK(samePlan(withFolders, expectedWithFolders),
             "with the player's folders, game folder \"" + escaped(gameFolder.view()) + "\", manifest \"" +
                 escaped(text) + "\"\n parsed:   " + describe(withFolders) + "\n expected: " + describe(expectedWithFolders));
  return 0;
}
