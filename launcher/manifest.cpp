#include "launcher/manifest.h"

#include <string_view>

#include "launcher/resolve.h"

namespace tollvane {
namespace {

// Bytes of the White_Space character that ends `line`, or 0 when it ends in anything else. Bytes
// that do not decode as UTF-8 are not white space.
std::size_t trailingWhiteSpaceLength(std::string_view line) {
  // Also what ends the loop in trimEnd once a line is used up.
  if (line.empty()) return 0;
  unsigned char last = static_cast<unsigned char>(line.back());
  if ((last >= 0x09 && last <= 0x0D) || last == 0x20) return 1;
  // U+0085 and U+00A0 are C2 85 and C2 A0 in UTF-8. The lead byte must be tested too: "à" is C3 A0
  // and would otherwise lose its second byte.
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

// Cuts one character per round, so mixed endings go too: "exe=game.exe \r" becomes "exe=game.exe".
// White space at the start of a line stays.
std::string_view trimEnd(std::string_view line) {
  while (std::size_t length = trailingWhiteSpaceLength(line)) line.remove_suffix(length);
  return line;
}

std::optional<ManifestKey> keyNamed(std::string_view key) {
  if (key == "exe") return ManifestKey::Exe;
  if (key == "cwd") return ManifestKey::Cwd;
  if (key == "arg") return ManifestKey::Arg;
  if (key == "env") return ManifestKey::Env;
  if (key == "stdout") return ManifestKey::Stdout;
  if (key == "stderr") return ManifestKey::Stderr;
  if (key == "verbatim") return ManifestKey::Verbatim;
  if (key == "forward") return ManifestKey::Forward;
  if (key == "language") return ManifestKey::Language;
  if (key == "wait") return ManifestKey::Wait;
  if (key == "watch") return ManifestKey::Watch;
  if (key == "keep") return ManifestKey::Keep;
  return std::nullopt;
}

}  // namespace

std::string_view manifestKeyName(ManifestKey key) {
  switch (key) {
    case ManifestKey::Exe: return "exe";
    case ManifestKey::Cwd: return "cwd";
    case ManifestKey::Arg: return "arg";
    case ManifestKey::Env: return "env";
    case ManifestKey::Stdout: return "stdout";
    case ManifestKey::Stderr: return "stderr";
    case ManifestKey::Verbatim: return "verbatim";
    case ManifestKey::Forward: return "forward";
    case ManifestKey::Language: return "language";
    case ManifestKey::Wait: return "wait";
    case ManifestKey::Watch: return "watch";
    case ManifestKey::Keep: return "keep";
  }
  return {};
}

std::optional<unsigned> manifestNumber(std::string_view value, ManifestNumberRange range) {
  if (value.empty()) return std::nullopt;
  unsigned number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
    if (number > range.high) return std::nullopt;  // also keeps a long value from overflowing
  }
  if (number < range.low) return std::nullopt;
  return number;
}

ManifestLine readManifestLine(std::string_view raw, std::size_t number) {
  ManifestLine line;
  line.number = number;
  line.raw = raw;
  line.text = trimEnd(raw);
  // The kind is still Blank, its default.
  if (line.text.empty()) return line;
  // Only the very first character counts: " # note" is not a comment but a line without '='.
  if (line.text.front() == '#') {
    line.kind = ManifestLineKind::Comment;
    return line;
  }
  // The first '=' splits the line, so values may hold more of them: "arg=--mode=fast" gives the
  // key "arg" and the value "--mode=fast".
  std::size_t equals = line.text.find('=');
  if (equals == std::string_view::npos) {
    line.kind = ManifestLineKind::NoEquals;
    return line;
  }
  line.keyText = line.text.substr(0, equals);
  line.value = line.text.substr(equals + 1);
  line.key = keyNamed(line.keyText);
  if (!line.key) {
    line.kind = ManifestLineKind::UnknownKey;
    return line;
  }
  line.kind = ManifestLineKind::Applied;
  if (*line.key == ManifestKey::Env) {
    // Split again at the value's first '=': "env=OPTS=a=b" gives the name "OPTS" and the value
    // "a=b".
    std::size_t nameEnd = line.value.find('=');
    if (nameEnd == std::string_view::npos) {
      line.kind = ManifestLineKind::EnvWithoutEquals;
      return line;
    }
    line.envName = line.value.substr(0, nameEnd);
    line.envValue = line.value.substr(nameEnd + 1);
  }
  return line;
}

const SystemError* folderErrorOf(const LaunchPlan& plan) {
  if (plan.exeFolderError) return &*plan.exeFolderError;
  if (plan.cwdFolderError) return &*plan.cwdFolderError;
  if (plan.argFolderError) return &*plan.argFolderError;
  if (plan.envFolderError) return &*plan.envFolderError;
  return nullptr;
}

namespace {

// The path of a value, or the value as written with the lookup's error when the player's folder
// it starts at cannot be had.
ResolvedPath resolveInto(const WinPath& gameFolder, std::string_view value, KnownFolders* folders,
                         std::optional<SystemError>& error, bool keepFirstError) {
  Result<ResolvedPath> resolved = resolvePathValue(gameFolder, std::nullopt, value, folders);
  if (resolved) {
    // With exe and cwd the last line wins, so a later value that resolves clears the error of the
    // one it replaces. Every arg stays in the plan, so there a later success must not hide an
    // earlier error.
    if (!keepFirstError) error.reset();
    return std::move(*resolved);
  }
  if (!keepFirstError || !error) error = resolved.error();
  return ResolvedPath{WinPath(value), std::nullopt};
}

// An env or verbatim value with the player's folder it names resolved, or as written with the
// lookup's error (the first one kept) when that folder cannot be had.
std::string resolveFolderInto(std::string_view value, KnownFolders* folders, std::optional<SystemError>& error) {
  Result<std::string> resolved = resolveFolderInValue(value, folders);
  if (resolved) return std::move(*resolved);
  if (!error) error = resolved.error();
  return std::string(value);
}

}  // namespace

void applyManifestLine(LaunchPlan& plan, const ManifestLine& line, const WinPath& gameFolder, KnownFolders* folders) {
  if (line.kind != ManifestLineKind::Applied) return;
  switch (*line.key) {
    case ManifestKey::Exe:
      plan.exe = resolveInto(gameFolder, line.value, folders, plan.exeFolderError, false).path;
      break;
    case ManifestKey::Cwd: {
      ResolvedPath cwd = resolveInto(gameFolder, line.value, folders, plan.cwdFolderError, false);
      plan.cwd = std::move(cwd.path);
      plan.cwdFolderLength = cwd.folderLength;
      break;
    }
    case ManifestKey::Arg:
      plan.args.push_back({resolveInto(gameFolder, line.value, folders, plan.argFolderError, true).path.text(), false});
      break;
    case ManifestKey::Verbatim:
      plan.args.push_back({resolveFolderInto(line.value, folders, plan.argFolderError), true});
      break;
    case ManifestKey::Forward:
      if (line.value == kForwardArguments) plan.forwardArguments = true;
      break;
    case ManifestKey::Env:
      plan.env.push_back({std::string(line.envName), resolveFolderInto(line.envValue, folders, plan.envFolderError)});
      break;
    case ManifestKey::Stdout: plan.standardOutput = std::string(line.value); break;
    case ManifestKey::Stderr: plan.standardError = std::string(line.value); break;
    case ManifestKey::Language: plan.language = std::string(line.value); break;
    case ManifestKey::Wait:
      if (line.value == kWaitGame) plan.waitForGame = true;
      break;
    case ManifestKey::Watch:
      if (std::optional<unsigned> seconds = manifestNumber(line.value, kWatchSecondsRange)) plan.watchSeconds = seconds;
      break;
    case ManifestKey::Keep:
      if (std::optional<unsigned> count = manifestNumber(line.value, kKeepLogsRange)) plan.keepLogs = *count;
      break;
  }
}

LaunchPlan parseLaunchManifest(std::string_view text, const WinPath& gameFolder, KnownFolders* folders) {
  LaunchPlan plan;
  forEachManifestLine(text, [&](const ManifestLine& line) { applyManifestLine(plan, line, gameFolder, folders); });
  return plan;
}

}  // namespace tollvane
