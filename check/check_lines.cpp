// Each line as the launcher's reader saw it: the format's traps (a byte-order mark, a carriage
// return, keys in other case, with blanks, misspelt or unknown, `;` comments, quotes), the
// tool's own directives in comments, and then the checks of each key's value.
#include <algorithm>

#include "check/checking.h"
#include "check/text.h"

namespace tollvane::check {
namespace {

// The keys the launcher knows, in the order the messages list them.
constexpr ManifestKey kKeys[] = {ManifestKey::Exe,      ManifestKey::Cwd,    ManifestKey::Arg,
                                 ManifestKey::Verbatim, ManifestKey::Env,    ManifestKey::Stdout,
                                 ManifestKey::Stderr,   ManifestKey::Forward, ManifestKey::Language,
                                 ManifestKey::Wait,     ManifestKey::Watch,  ManifestKey::Keep};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDirective = "tollvane-check:";

std::string keyList() {
  std::string list;
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    list += i == 0 ? "" : i + 1 == std::size(kKeys) ? " and " : ", ";
    list += manifestKeyName(kKeys[i]);
  }
  return list;
}

std::string lineWith(std::string_view key, std::string_view value) {
  return quoted(std::string(key) + "=" + std::string(trimLeadingBlanks(value)));
}

// A key that is a slip of the pen for a known one: one edit away, or two for a key of four or
// more characters (shorter keys are two edits from too many words).
bool isMisspelling(std::string_view typed, std::size_t distance) {
  return distance == 1 || (distance == 2 && typed.size() >= 4);
}

void checkByteOrderMark(Checking& checking, const ManifestLine& line) {
  ManifestLine hidden = readManifestLine(line.raw.substr(kByteOrderMark.size()), 1);
  if (hidden.kind == ManifestLineKind::Applied || hidden.kind == ManifestLineKind::EnvWithoutEquals) {
    checking.add("TV003", {1, 1},
                 "the file starts with a byte-order mark, which hides the first line's key " + quoted(hidden.keyText) +
                     ": the launcher ignores that line",
                 "save the file as UTF-8 without a BOM", Severity::Error);
  } else {
    checking.add("TV003", {1, 1}, "the file starts with a byte-order mark, which becomes part of the first line",
                 "save it as UTF-8 without a BOM");
  }
}

// `# tollvane-check: ignore TV030, TV031` leaves those findings of the next line out.
void readDirective(Checking& checking, const ManifestLine& line) {
  std::string_view text = trimLeadingBlanks(line.text.substr(1));
  if (!text.starts_with(kDirective)) return;
  text = trimLeadingBlanks(text.substr(kDirective.size()));
  const Place place{line.number, 1};
  const std::string fix = "write `# tollvane-check: ignore CODE[,CODE…]` on the line before the one it concerns";
  if (!text.starts_with("ignore") || (text.size() > 6 && !isBlank(text[6]))) {
    checking.add("TV027", place, "the directive " + quoted(line.text) + " is not `ignore`, so it does nothing", fix);
    return;
  }
  text.remove_prefix(6);
  std::vector<std::string>& codes = checking.directives[line.number + 1];
  std::string unknown;
  while (!(text = trimBlanks(text)).empty()) {
    std::size_t end = text.find_first_of(", \t");
    std::string_view code = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (code.empty()) continue;
    if (const FindingRule* rule = findingRule(code)) {
      codes.emplace_back(rule->code);
    } else {
      unknown += (unknown.empty() ? "" : ", ") + quoted(code);
    }
  }
  if (!unknown.empty()) {
    checking.add("TV027", place, "the directive names " + unknown + ", which is no finding code", fix);
  } else if (codes.empty()) {
    checking.add("TV027", place, "the directive names no code, so it ignores nothing", fix);
  }
}

void checkUnknownKey(Checking& checking, const ManifestLine& line) {
  if (line.number == 1 && line.keyText.starts_with(kByteOrderMark)) return;  // the byte-order mark's finding
  const Place place{line.number, 1};
  std::string_view bare = trimBlanks(line.keyText);
  for (ManifestKey key : kKeys) {
    if (equalFoldingAscii(bare, manifestKeyName(key))) {
      checking.add("TV020", place,
                   "the key " + quoted(line.keyText) + " is not " + quoted(manifestKeyName(key)) +
                       " (keys are compared byte for byte, without blanks or other case), so the launcher ignores the line",
                   "write " + lineWith(manifestKeyName(key), line.value));
      return;
    }
  }
  ManifestKey nearest = kKeys[0];
  std::size_t best = SIZE_MAX;
  for (ManifestKey key : kKeys) {
    std::size_t distance = editDistance(bare, manifestKeyName(key));
    if (distance < best) {
      best = distance;
      nearest = key;
    }
  }
  const std::string_view name = manifestKeyName(nearest);
  if (isMisspelling(bare, best)) {
    checking.add("TV025", place,
                 "the key " + quoted(line.keyText) + " is not a key, but surely meant " + quoted(name) +
                     ": the launcher ignores the line",
                 "write " + lineWith(name, line.value));
    return;
  }
  std::string hint = best <= 2 ? "did you mean " + quoted(name) + "?" : "the keys are " + keyList();
  checking.add("TV021", place, "unknown key " + quoted(line.keyText) + ": the launcher ignores the line", hint);
}

// `;` starts a comment in INI files, not here: the line is ignored only because `;…` is no key.
void checkSemicolonLine(Checking& checking, const ManifestLine& line) {
  checking.add("TV024", {line.number, 1},
               "a line starting with `;` is not a comment: the launcher ignores it only because " +
                   (line.kind == ManifestLineKind::NoEquals ? std::string("it has no `=`")
                                                            : "its key " + quoted(line.keyText) + " is unknown"),
               "start comments with `#`");
}

// Quotes are not syntax: `arg="C:\x y.cfg"` passes the quotes, `exe="game.exe"` names a file
// whose name starts with one.
void checkQuotes(Checking& checking, const ManifestLine& line, std::string_view key, std::string_view value,
                 std::size_t column) {
  std::string_view inner = trimLeadingBlanks(value);
  if (inner.size() < 2 || inner.front() != '"' || inner.back() != '"') return;
  inner = inner.substr(1, inner.size() - 2);
  const bool path = line.key != ManifestKey::Env && line.key != ManifestKey::Verbatim;
  checking.add("TV026", {line.number, column},
               "the value " + quoted(value) + " is in quotes, which are not syntax here: " +
                   (path ? "the path includes them" : "the game receives them"),
               "write " + quoted(std::string(key) + "=" + std::string(inner)));
}

// Any other value does nothing, with no sign of it: a slip of the pen (`Arguments`, `args`) is the
// likely cause, and the game then misses what the store passes.
void checkForward(Checking& checking, const ManifestLine& line) {
  if (line.value == kForwardArguments) return;
  std::string_view bare = trimBlanks(line.value);
  if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') bare = trimBlanks(bare.substr(1, bare.size() - 2));
  const bool meantArguments = editDistance(bare, kForwardArguments) <= 2 ||
                              (bare.size() >= 3 && equalFoldingAscii(bare.substr(0, 3), "arg"));
  const std::string why = meantArguments ? "surely meant `arguments`, but only that exact value counts"
                                         : "the only value that does something is `arguments`";
  checking.add("TV028", {line.number, valueColumn(line)},
               "the forward value " + quoted(line.value) + " is not `arguments` (" + why +
                   "), so the launcher ignores the line and passes none of its own arguments on",
               meantArguments ? "write " + lineWith("forward", kForwardArguments)
                              : "write " + lineWith("forward", kForwardArguments) + " to pass them on, or remove the line");
}

void checkAppliedLine(Checking& checking, const ManifestLine& line) {
  const ManifestKey key = *line.key;
  checking.keyLines[key].push_back(line.number);
  if (key == ManifestKey::Forward) {
    checkForward(checking, line);
    return;
  }
  if (key == ManifestKey::Language) return;  // the one that counts is checked with the box's language
  if (key == ManifestKey::Wait || key == ManifestKey::Watch || key == ManifestKey::Keep) {
    checkLifeLine(checking, line);
    return;
  }
  if (key == ManifestKey::Env) {
    checkQuotes(checking, line, "env=" + std::string(line.envName), line.envValue,
                valueColumn(line) + characterCount(line.envName) + 1);
    checkEnvironmentLine(checking, line);
    return;
  }
  checkQuotes(checking, line, manifestKeyName(key), line.value, valueColumn(line));
  // A path value that starts with the player's folder as a variable, or a verbatim value with one
  // where the launcher would read the folder's own name, gets the advice to write that name
  // instead (TV044).
  if (key == ManifestKey::Verbatim) {
    if (!checkPlayersFolderInValue(checking, line, "verbatim", line.value, valueColumn(line))) {
      checkUnexpandedReference(checking, line, line.value, valueColumn(line));
    }
  } else if (!playersFolderSpelling(line.value)) {
    checkUnexpandedReference(checking, line, line.value, valueColumn(line));
  }
  switch (key) {
    case ManifestKey::Arg: checkArgument(checking, line); return;
    case ManifestKey::Exe:
    case ManifestKey::Cwd:
    case ManifestKey::Stdout:
    case ManifestKey::Stderr: checkPathValue(checking, line); return;
    case ManifestKey::Verbatim: checkVerbatim(checking, line); return;
    case ManifestKey::Env:
    case ManifestKey::Forward:
    case ManifestKey::Language:
    case ManifestKey::Wait:
    case ManifestKey::Watch:
    case ManifestKey::Keep: return;
  }
}

}  // namespace

void checkLine(Checking& checking, const ManifestLine& line) {
  if (checking.linesUnreadable) {
    // Text in a wide encoding: its lines are noise, but an exe line, if any, is still counted.
    if (line.kind == ManifestLineKind::Applied) checking.keyLines[*line.key].push_back(line.number);
    return;
  }
  if (std::size_t at = line.text.find('\r'); at != std::string_view::npos) {
    checking.add("TV004", {line.number, characterCount(line.text.substr(0, at)) + 1},
                 "a carriage return inside the line: only a line feed ends a line, so CR-only line ends run lines together",
                 "save the file with LF or CR LF line ends");
  }
  const bool byteOrderMark = line.number == 1 && line.text.starts_with(kByteOrderMark);
  if (byteOrderMark) checkByteOrderMark(checking, line);
  if (line.text.starts_with(';')) {
    checkSemicolonLine(checking, line);
    return;
  }
  switch (line.kind) {
    case ManifestLineKind::Blank: return;
    case ManifestLineKind::Comment: readDirective(checking, line); return;
    case ManifestLineKind::NoEquals:
      if (byteOrderMark) return;
      checking.add("TV022", {line.number, 1}, "a line without `=` that is not a comment: the launcher ignores it",
                   "start it with `#` or write key=value");
      return;
    case ManifestLineKind::UnknownKey: checkUnknownKey(checking, line); return;
    case ManifestLineKind::EnvWithoutEquals:
      checking.add("TV040", {line.number, valueColumn(line)},
                   "the env value " + quoted(line.value) + " has no `=`, so the launcher ignores the line",
                   "write env=NAME=value (env=NAME= sets it empty)");
      return;
    case ManifestLineKind::Applied: checkAppliedLine(checking, line); return;
  }
}

void checkRepeatedKeys(Checking& checking) {
  for (ManifestKey key :
       {ManifestKey::Exe, ManifestKey::Cwd, ManifestKey::Stdout, ManifestKey::Stderr, ManifestKey::Language}) {
    auto lines = checking.keyLines.find(key);
    if (lines == checking.keyLines.end()) continue;
    for (std::size_t i = 0; i + 1 < lines->second.size(); ++i) {
      checking.add("TV023", {lines->second[i], 1},
                   quoted(manifestKeyName(key)) + " is given again on line " + std::to_string(lines->second.back()) +
                       ", which wins (the last one counts)",
                   "remove one of the lines");
    }
  }
}

}  // namespace tollvane::check
