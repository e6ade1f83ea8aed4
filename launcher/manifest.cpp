#include "launcher/manifest.h"

#include <string_view>

#include "launcher/resolve.h"

namespace tollvane {
namespace {

// Bytes of the White_Space character that ends `line`, or 0 when it ends in anything else. Bytes
// that do not decode as UTF-8 are not white space.
std::size_t trailingWhiteSpaceLength(std::string_view line) {
  if (line.empty()) return 0;
  unsigned char last = static_cast<unsigned char>(line.back());
  if ((last >= 0x09 && last <= 0x0D) || last == 0x20) return 1;
  if (line.size() >= 2 && static_cast<unsigned char>(line[line.size() - 2]) == 0xC2 &&
      (last == 0x85 || last == 0xA0))
    return 2;
  if (line.size() < 3) return 0;
  std::string_view end = line.substr(line.size() - 3);
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(end[i]); };
  if (byte(0) == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
  if (byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
  if (byte(0) == 0xE2 && byte(1) == 0x80) {
    // U+2000 to U+200A, U+2028, U+2029, U+202F
    if ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 ||
        byte(2) == 0xAF)
      return 3;
  }
  if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
  return 0;
}

std::string_view trimEnd(std::string_view line) {
  while (std::size_t length = trailingWhiteSpaceLength(line)) line.remove_suffix(length);
  return line;
}

void applyEntry(LaunchPlan& plan, std::string_view key, std::string_view value,
                const WinPath& gameFolder) {
  if (key == "exe") {
    plan.exe = resolveManifestPath(gameFolder, value);
  } else if (key == "cwd") {
    plan.cwd = resolveManifestPath(gameFolder, value);
  } else if (key == "arg") {
    plan.args.push_back(resolveManifestPath(gameFolder, value));
  } else if (key == "env") {
    std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) return;
    plan.env.push_back(
        {std::string(value.substr(0, equals)), std::string(value.substr(equals + 1))});
  } else if (key == "stdout") {
    plan.standardOutput = std::string(value);
  } else if (key == "stderr") {
    plan.standardError = std::string(value);
  }
}

}  // namespace

LaunchPlan parseLaunchManifest(std::string_view text, const WinPath& gameFolder) {
  LaunchPlan plan;
  while (!text.empty()) {
    std::size_t lineFeed = text.find('\n');
    std::string_view line = text.substr(0, lineFeed);
    text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);

    line = trimEnd(line);
    if (line.empty() || line.front() == '#') continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    applyEntry(plan, line.substr(0, equals), line.substr(equals + 1), gameFolder);
  }
  return plan;
}

}  // namespace tollvane
