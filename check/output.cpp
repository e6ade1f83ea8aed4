// The report as text for a person, as JSON for a program, and as GitHub workflow annotations.
#include <cstdio>

#include "check/output.h"
#include "platform/paths.h"

namespace tollvane::check {
namespace {

// Text for a terminal: unpaired surrogates as U+FFFD, and control characters other than the line
// feed written as escapes, so that a carriage return inside a value shows instead of acting.
std::string shown(std::string_view text, bool keepLineFeeds = false) {
  // displayPath deals with the surrogates first; the loop then handles single bytes. A backslash
  // gets no escape here, so Windows paths stay readable, but a typed "\n" and an escaped line feed
  // look alike: this form is for reading, not for parsing back.
  std::string display;
  displayPath(text, display);
  std::string out;
  out.reserve(display.size());
  for (char c : display) {
    // Where char is signed, bytes of multi-byte UTF-8 would be negative, pass the test below 0x20
    // and come out as escapes.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\n' && keepLineFeeds) {
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// The value has three states: nothing means the file system was not asked, which must not read as
// "no".
std::string yesNo(std::optional<bool> value, std::string_view yes, std::string_view no) {
  if (!value) return "not checked: outside the install root";
  return std::string(*value ? yes : no);
}

// No file means the stream goes to the null device; a file in a missing folder is still shown with
// its path, marked as discarded.
std::string outputLine(const std::optional<OutputFile>& file, std::string_view stream) {
  if (!file) return "null device (no " + std::string(stream) + " line)";
  return shown(file->path) + " (" + yesNo(file->folderExists, "folder exists", "folder missing: discarded") + ")";
}

// The JSON string of WTF-8 text: valid UTF-8 out, unpaired surrogates as \uD8xx escapes.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // WTF-8 writes a surrogate as ED followed by A0 to BF. ED with a lower second byte is an
    // ordinary character (up to U+D7FF) and passes through unchanged.
    if (byte == 0xED && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
      unsigned unit = 0xD000u | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                      (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", unit);
      out += escape;
      // With the loop's own increment this passes all three bytes.
      i += 2;
    } else if (text[i] == '"' || text[i] == '\\') {
      out += '\\';
      out += text[i];
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out += escape;
    } else {
      out += text[i];
    }
  }
  out += '"';
}

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

// A missing text is a bare null, while one that is present but empty is "", so a reader can tell
// them apart.
std::string jsonOptional(const std::optional<std::string>& text) { return text ? jsonString(*text) : "null"; }

// Keeps the third state: null for a check that was not made.
std::string jsonBool(std::optional<bool> value) { return value ? (*value ? "true" : "false") : "null"; }

std::string jsonOutputFile(const std::optional<OutputFile>& file) {
  if (!file) return "null";
  return "{\"path\": " + jsonString(file->path) + ", \"folderExists\": " + jsonBool(file->folderExists) + "}";
}

// GitHub's escapes: data loses %, CR and LF; property values also : and ,.
std::string githubEscaped(std::string_view text, bool property) {
  // One pass over the source, so the '%' of an escape is not escaped again: "50%" and a line feed
  // become "50%25%0A". Colon and comma separate parts of a command's property list, hence "a:b,c"
  // becomes "a%3Ab%2Cc" there but stays as it is in the message.
  std::string display;
  displayPath(text, display);
  std::string out;
  for (char c : display) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else if (property && c == ':') {
      out += "%3A";
    } else if (property && c == ',') {
      out += "%2C";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Launch and failure are optional and printed independently; the install root and the closing
// counts appear in every report. Values pass through shown(), so a control character in the
// manifest cannot break the layout.
std::string formatText(const CheckReport& report) {
  std::string out = "Install root:      " + shown(report.installRoot) + "\n";
  if (const std::optional<LaunchView>& launch = report.launch) {
    out += "Program:           " + shown(launch->program);
    // With a batch script the program is the interpreter, while the regular-file verdict concerns
    // the script, so it moves to the script's line below.
    if (!launch->batchScript) {
      out += " (" + yesNo(launch->exeIsRegularFile, "regular file", "not a regular file") + ")";
    }
    out += "\n";
    if (launch->batchScript) {
      out += "Batch script:      " + shown(*launch->batchScript) + " (" +
             yesNo(launch->exeIsRegularFile, "regular file", "not a regular file") + "), run by the interpreter above\n";
    }
    out += "Command line:      " + shown(launch->commandLine) + "\n";
    out += "Arguments:";
    if (launch->arguments.empty()) out += "         none";
    out += "\n";
    for (std::size_t i = 0; i < launch->arguments.size(); ++i) {
      out += "  " + std::to_string(i + 1) + ". " + shown(launch->arguments[i]) + "\n";
    }
    out += "Working directory: " + shown(launch->workingDirectory) + "\n";
    out += "Environment:";
    out += launch->environment.empty() ? "       inherited unchanged\n" : "\n";
    for (const EnvironmentOverride& entry : launch->environment) {
      out += "  " + shown(entry.name) + "=" + shown(entry.value);
      // Set when the variable already existed, with the value it had; a new variable gets no such
      // remark.
      if (entry.replaces) out += "  (replaces inherited " + shown(*entry.replaces) + ")";
      out += "\n";
    }
    out += "Standard output:   " + outputLine(launch->standardOutput, "stdout") + "\n";
    out += "Standard error:    " + outputLine(launch->standardError, "stderr") + "\n";
  }
  if (report.failure) {
    out += "The player would see this box (message " + std::to_string(report.failure->message);
    if (report.failure->caption) out += ", captioned \"" + shown(*report.failure->caption) + "\"";
    out += "):\n";
    // Line feeds survive here, since the loop below splits the box text at them; other control
    // characters are still escaped.
    std::string text = shown(report.failure->text, true);
    std::size_t start = 0;
    // `<=` rather than `<` gives a text that ends in a line feed its last empty row, and an empty
    // text one "  |" row. "a", an empty line and "b" print as "  | a", "  |" and "  | b".
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
      out += line.empty() ? "  |\n" : "  | " + std::string(line) + "\n";
      // Needed before the step below: npos + 1 wraps to 0 and would start the text over.
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (!report.findings.empty()) out += "\n";
  for (const Finding& finding : report.findings) {
    out += "launch.txt:";
    // A finding without a line prints as "launch.txt: " and its severity, with no number.
    if (finding.line) out += std::to_string(*finding.line) + ":";
    out += ' ';
    out += severityName(finding.severity);
    out += ' ';
    out += finding.code;
    out += ": ";
    out += shown(finding.message);
    out += '\n';
  }
  out += "\n" + std::to_string(report.count(Severity::Error)) + " error(s), " +
         std::to_string(report.count(Severity::Warning)) + " warning(s), " +
         std::to_string(report.count(Severity::Note)) + " note(s)\n";
  return out;
}

// Builds the object by hand in a fixed member order. Free text goes in through jsonString, which
// adds the quotes, so none are written around those calls.
std::string formatJson(const CheckReport& report) {
  std::string out = "{\n  \"format\": 1,\n  \"installRoot\": " + jsonString(report.installRoot) + ",\n  \"launch\": ";
  if (const std::optional<LaunchView>& launch = report.launch) {
    out += "{\n    \"exe\": " + jsonString(launch->exe) + ",\n    \"exeIsRegularFile\": " +
           jsonBool(launch->exeIsRegularFile) + ",\n    \"program\": " + jsonString(launch->program) +
           ",\n    \"batchScript\": " + jsonOptional(launch->batchScript) + ",\n    \"commandLine\": " +
           jsonString(launch->commandLine) + ",\n    \"arguments\": [";
    for (std::size_t i = 0; i < launch->arguments.size(); ++i) {
      out += (i ? ", " : "") + jsonString(launch->arguments[i]);
    }
    out += "],\n    \"workingDirectory\": " + jsonString(launch->workingDirectory) + ",\n    \"environment\": [";
    for (std::size_t i = 0; i < launch->environment.size(); ++i) {
      const EnvironmentOverride& entry = launch->environment[i];
      // std::string is needed because two character pointers cannot be added; in the arguments
      // loop above, jsonString's result already supplies a string.
      out += std::string(i ? ", " : "") + "{\"name\": " + jsonString(entry.name) + ", \"value\": " +
             jsonString(entry.value) + ", \"replaces\": " + jsonOptional(entry.replaces) + "}";
    }
    out += "],\n    \"stdout\": " + jsonOutputFile(launch->standardOutput) + ",\n    \"stderr\": " +
           jsonOutputFile(launch->standardError) + "\n  }";
  } else {
    out += "null";
  }
  out += ",\n  \"failure\": ";
  if (report.failure) {
    out += "{\"message\": " + std::to_string(report.failure->message) + ", \"text\": " +
           jsonString(report.failure->text);
    // The caption is left out when there is none, not written as null, unlike `launch` and
    // `failure`.
    if (report.failure->caption) out += ", \"caption\": " + jsonString(*report.failure->caption);
    out += "}";
  } else {
    out += "null";
  }
  out += ",\n  \"findings\": [";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& finding = report.findings[i];
    out += std::string(i ? "," : "") + "\n    {\"code\": " + jsonString(finding.code) + ", \"severity\": " +
           jsonString(severityName(finding.severity)) + ", \"line\": " +
           (finding.line ? std::to_string(*finding.line) : "null") + ", \"message\": " + jsonString(finding.message) +
           "}";
  }
  // Without findings the bracket closes at once, as "[]"; otherwise it goes on a line of its own
  // below the last entry.
  out += report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

std::string formatGithub(const CheckReport& report) {
  std::string out;
  for (const Finding& finding : report.findings) {
    // A severity that is neither error nor warning falls through to "notice".
    std::string_view command = finding.severity == Severity::Error     ? "error"
                               : finding.severity == Severity::Warning ? "warning"
                                                                       : "notice";
    out += "::" + std::string(command) + " file=" + githubEscaped(report.manifestPath, true);
    if (finding.line) out += ",line=" + std::to_string(*finding.line);
    // A command ends with its line, so a raw line feed in the message would cut it short;
    // githubEscaped turns it into %0A.
    out += ",title=" + std::string(finding.code) + "::" + githubEscaped(finding.message, false) + "\n";
  }
  return out;
}

}  // namespace tollvane::check
