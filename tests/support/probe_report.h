// Reads the report that the probe game (tests/programs/probe.cpp) writes: UTF-8 lines of
// key=value, values escaped per UTF-16 unit (printable ASCII as is, "\\" for a backslash, "\uXXXX"
// for every other unit). Values come back as WTF-8, so unpaired surrogates survive.
// Portable and header-only: the Windows tests and the host end-to-end suite both use it.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane::probe {

// One standard handle as the probe saw it.
struct ProbeStream {
  std::string kind;  // disk, char, pipe, unknown or none
  std::string path;  // final path of a disk file, else empty
};

struct ProbeReport {
  std::string commandLine;
  std::size_t argc = 0;
  std::vector<std::string> argv;  // as CommandLineToArgvW reads the command line
  // As the C runtime (msvcrt.dll) reads it for a program's main; nothing from a probe that did not
  // report it.
  std::optional<std::vector<std::string>> crtArgv;
  std::string currentDirectory;
  std::vector<std::string> environment;  // "NAME=VALUE" strings in block order
  std::uint32_t startupFlags = 0;
  std::string consoleWindow;  // "none" or "shown"; empty when not reported
  ProbeStream standardInput;
  ProbeStream standardOutput;
  ProbeStream standardError;
  std::uint64_t stdinBytes = 0;
  // The process id of the child that a probe asked to (PROBE_CHILD_MS) started; 0 when it could
  // not start one, nothing when it was not asked to.
  std::optional<std::uint32_t> childPid;
  std::string stdoutWrite;  // "ok" or "error N"
  std::string stderrWrite;

  // The value of the first environment string whose name equals `name` ignoring ASCII case.
  std::optional<std::string> environmentValue(std::string_view name) const {
    for (const std::string& entry : environment) {
      std::size_t equals = entry.find('=', 1);
      if (equals == std::string::npos || equals != name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < equals && same; ++i) {
        same = asciiUpper(entry[i]) == asciiUpper(name[i]);
      }
      if (same) return entry.substr(equals + 1);
    }
    return std::nullopt;
  }

  static char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
};

// Appends one UTF-16 unit sequence as WTF-8: pairs join into one code point, lone surrogates keep
// their three-byte form.
inline void appendWtf8(std::string& out, std::u16string_view units) {
  auto put = [&out](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      put(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      put(unit);
    }
  }
}

// The UTF-16 units of an escaped value; nothing when the escaping is malformed.
inline std::optional<std::u16string> unescapeProbeUnits(std::string_view escaped) {
  std::u16string units;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c != '\\') {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
      units += static_cast<char16_t>(c);
      continue;
    }
    if (i + 1 < escaped.size() && escaped[i + 1] == '\\') {
      units += u'\\';
      ++i;
      continue;
    }
    if (i + 6 > escaped.size() || escaped[i + 1] != 'u') return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      char h = escaped[k];
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        value |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    units += static_cast<char16_t>(value);
    i += 5;
  }
  return units;
}

// An escaped value as WTF-8 text; nothing when the escaping is malformed.
inline std::optional<std::string> unescapeProbeValue(std::string_view escaped) {
  std::optional<std::u16string> units = unescapeProbeUnits(escaped);
  if (!units) return std::nullopt;
  std::string text;
  appendWtf8(text, *units);
  return text;
}

namespace detail {

inline std::optional<std::uint64_t> parseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

inline std::optional<ProbeStream> parseStream(std::string_view value) {
  std::size_t space = value.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::optional<std::string> path = unescapeProbeValue(value.substr(space + 1));
  if (!path) return std::nullopt;
  return ProbeStream{std::string(value.substr(0, space)), *path};
}

}  // namespace detail

// Parses a whole report. Nothing when a line is malformed, a key is out of order, repeated or
// missing, or the closing "end" line is absent (a report cut short). crt_argc with its crt_argv
// lines, console_window and child_pid may be absent.
inline std::optional<ProbeReport> parseProbeReport(std::string_view text) {
  struct Key {
    std::string_view name;
    bool repeats;   // any number of lines, none included
    bool optional;  // at most one line
  };
  // The keys in the order the probe writes them.
  static constexpr Key kOrder[] = {
      {"command_line", false, false}, {"argc", false, false},         {"argv", true, false},
      {"crt_argc", false, true},      {"crt_argv", true, false},      {"current_directory", false, false},
      {"environment", true, false},   {"startup_flags", false, false}, {"console_window", false, true},
      {"stdin", false, false},        {"stdout", false, false},       {"stderr", false, false},
      {"child_pid", false, true},     {"stdin_bytes", false, false},  {"stdout_write", false, false}, {"stderr_write", false, false}};
  constexpr std::size_t kKeys = sizeof kOrder / sizeof kOrder[0];
  ProbeReport report;
  std::size_t next = 0;  // index into kOrder of the first key that may still come
  std::optional<std::size_t> crtArgc;
  std::vector<std::string> crtArgv;
  bool ended = false;
  // Whether every key before `index` that must be there has been passed.
  auto nothingRequiredSkipped = [&next](std::size_t index) {
    for (std::size_t skipped = next; skipped < index; ++skipped) {
      if (!kOrder[skipped].repeats && !kOrder[skipped].optional) return false;
    }
    return true;
  };
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos || ended) return std::nullopt;
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (line == "end") {
      if (!nothingRequiredSkipped(kKeys)) return std::nullopt;
      ended = true;
      continue;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    std::size_t index = 0;
    while (index < kKeys && kOrder[index].name != key) ++index;
    if (index == kKeys) return std::nullopt;
    // A repeating key may follow itself; any other key only comes once, in its place.
    bool repeated = next > 0 && index == next - 1 && kOrder[index].repeats;
    if (!repeated && (index < next || !nothingRequiredSkipped(index))) return std::nullopt;
    next = index + 1;
    if (key == "crt_argv" && !crtArgc) return std::nullopt;

    if (key == "argc" || key == "crt_argc" || key == "stdin_bytes" || key == "child_pid") {
      std::optional<std::uint64_t> number = detail::parseDecimal(value);
      if (!number) return std::nullopt;
      if (key == "argc") {
        report.argc = static_cast<std::size_t>(*number);
      } else if (key == "child_pid") {
        report.childPid = static_cast<std::uint32_t>(*number);
      } else if (key == "crt_argc") {
        crtArgc = static_cast<std::size_t>(*number);
      } else {
        report.stdinBytes = *number;
      }
    } else if (key == "startup_flags") {
      if (value.size() != 10 || value.substr(0, 2) != "0x") return std::nullopt;
      std::uint32_t flags = 0;
      for (char h : value.substr(2)) {
        flags <<= 4;
        if (h >= '0' && h <= '9') {
          flags |= static_cast<std::uint32_t>(h - '0');
        } else if (h >= 'a' && h <= 'f') {
          flags |= static_cast<std::uint32_t>(h - 'a' + 10);
        } else {
          return std::nullopt;
        }
      }
      report.startupFlags = flags;
    } else if (key == "console_window") {
      if (value != "none" && value != "shown") return std::nullopt;
      report.consoleWindow = std::string(value);
    } else if (key == "stdin" || key == "stdout" || key == "stderr") {
      std::optional<ProbeStream> stream = detail::parseStream(value);
      if (!stream) return std::nullopt;
      (key == "stdin" ? report.standardInput : key == "stdout" ? report.standardOutput : report.standardError) =
          std::move(*stream);
    } else if (key == "stdout_write" || key == "stderr_write") {
      (key == "stdout_write" ? report.stdoutWrite : report.stderrWrite) = std::string(value);
    } else {
      std::optional<std::string> unescaped = unescapeProbeValue(value);
      if (!unescaped) return std::nullopt;
      if (key == "command_line") {
        report.commandLine = std::move(*unescaped);
      } else if (key == "argv") {
        report.argv.push_back(std::move(*unescaped));
      } else if (key == "crt_argv") {
        crtArgv.push_back(std::move(*unescaped));
      } else if (key == "current_directory") {
        report.currentDirectory = std::move(*unescaped);
      } else {
        report.environment.push_back(std::move(*unescaped));
      }
    }
  }
  if (!ended || report.argv.size() != report.argc) return std::nullopt;
  if (crtArgc) {
    if (crtArgv.size() != *crtArgc) return std::nullopt;
    report.crtArgv = std::move(crtArgv);
  }
  return report;
}

// Reads and parses a report file; nothing when it is missing or not a whole report.
inline std::optional<ProbeReport> readProbeReport(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  return parseProbeReport(content.str());
}

}  // namespace tollvane::probe
