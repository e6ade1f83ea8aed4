// The report for a person: the plan, the box the player would see, then the findings a line each.
#include "check/output.h"
#include "check/report_text.h"

namespace tollvane::check {
namespace {

// Three states, not two: a value that is not set gets its own words, so that a path nobody looked
// at is not reported as a missing file or folder.
std::string yesNo(std::optional<bool> value, std::string_view yes, std::string_view no) {
  if (!value) return "not checked: outside the install root";
  return std::string(*value ? yes : no);
}

// A file below the player's own folders is shown as the player will have it; the folders it lacks
// the launcher creates at start.
std::string playersFolderText(std::optional<bool> folderExists) {
  // Unknown and missing both end in "created at start", since the launcher makes the folder in
  // either case; only a folder known to exist is reported differently.
  if (!folderExists) return "the player's folder: created at start";
  return *folderExists ? "folder exists" : "folder missing: created at start";
}

// The launcher makes no folder below the player's folder for a value that is no plain path.
constexpr std::string_view kNothingCreated = "the launcher makes no folder for this value";

// The order of the cases decides the text: no file at all, then a log held by another process,
// then the player's folder without creation, the player's folder with it, and last an ordinary
// folder. A log being written therefore says nothing of its folder, because this start's stream
// goes to the null device whatever the folder's state.
std::string outputLine(const std::optional<OutputFile>& file, std::string_view stream) {
  if (!file) return "null device (no " + std::string(stream) + " line)";
  if (file->written == true) {
    return shownText(file->path) + " (written by another process now: left as it is, this start's stream to the null device)";
  }
  if (file->playersFolder && !file->createdAtStart) {
    // The inner test reads a value, so the unset case has to come first. With folderExists set to
    // false the brackets hold "folder missing: discarded; the launcher makes no folder for this
    // value".
    const std::string_view folder = !file->folderExists   ? "the player's folder"
                                    : *file->folderExists ? "folder exists"
                                                          : "folder missing: discarded";
    return shownText(file->path) + " (" + std::string(folder) + "; " + std::string(kNothingCreated) + ")";
  }
  if (file->playersFolder) return shownText(file->path) + " (" + playersFolderText(file->folderExists) + ")";
  // Outside the player's folder nothing is created at start, so a missing folder means the output
  // is lost, and an unset value means the folder was not checked.
  return shownText(file->path) + " (" + yesNo(file->folderExists, "folder exists", "folder missing: discarded") + ")";
}

// Where the launcher's own arguments go, on a line of its own so that the command line above stays
// the exact one, ready to copy; nothing when the launcher neither is given nor passes on any.
std::string forwardedText(const LaunchView& launch) {
  // launcherArguments has three states here: not set (the arguments are not known), set but empty
  // (the launcher is known to get none) and set with text. Only the last counts as given.
  const bool given = launch.launcherArguments && !launch.launcherArguments->empty();
  if (!launch.forwardsArguments) {
    // The empty string is a signal to planText, which then leaves out the whole "Forwarded:" line.
    return given ? "nothing: without a forward=arguments line the launcher drops its own arguments" : "";
  }
  if (launch.launcherArguments && !given) return "nothing: the launcher is given no arguments (forward=arguments)";
  if (given) {
    return shownText(*launch.launcherArguments) +
           (launch.batchScript ? " (the launcher's own arguments, split and quoted in the line above)"
                               : " (the launcher's own arguments, at the end of the line above)");
  }
  // Reached only with forwarding on and the arguments unknown, so the text describes where they
  // would go instead of showing them.
  return launch.batchScript
             ? "the launcher's own arguments, split and each quoted, before the last quote of the line above "
               "(forward=arguments)"
             : "the launcher's own arguments, unchanged, after one blank at the end of the line above "
               "(forward=arguments)";
}

// Labels are padded so that values start at column 19: "Program:" takes 11 blanks, "Working
// directory:" takes one. A new label has to fit that width.
std::string planText(const LaunchView& launch) {
  std::string out = "Program:           " + shownText(launch.program);
  // exeIsRegularFile speaks of the file the manifest starts. With a batch script that is the
  // script, not the interpreter named as the program, so the check is printed on the script's line
  // instead.
  if (!launch.batchScript) out += " (" + yesNo(launch.exeIsRegularFile, "regular file", "not a regular file") + ")";
  out += "\n";
  if (launch.batchScript) {
    out += "Batch script:      " + shownText(*launch.batchScript) + " (" +
           yesNo(launch.exeIsRegularFile, "regular file", "not a regular file") + "), run by the interpreter above\n";
  }
  out += "Command line:      " + shownText(launch.commandLine) + "\n";
  if (std::string forwarded = forwardedText(launch); !forwarded.empty()) out += "Forwarded:         " + forwarded + "\n";
  out += "Arguments:";
  if (launch.arguments.empty()) out += "         none";
  out += "\n";
  for (std::size_t i = 0; i < launch.arguments.size(); ++i) {
    out += "  " + std::to_string(i + 1) + ". " + shownText(launch.arguments[i].text);
    // verbatimFolders may be shorter than arguments; an index past its end counts as no folder. A
    // resolved folder takes precedence over the plain verbatim note, which would wrongly say that
    // the whole argument is passed as written.
    const std::optional<KnownFolder> folder = i < launch.verbatimFolders.size() ? launch.verbatimFolders[i] : std::nullopt;
    if (folder) {
      out += " (verbatim: the player's folder " + std::string(knownFolderPiece(*folder)) + " resolved, the rest as written)";
    } else if (launch.arguments[i].verbatim) {
      out += " (verbatim: passed as written)";
    }
    out += "\n";
  }
  out += "Working directory: " + shownText(launch.workingDirectory);
  if (launch.workingDirectoryCreatedAtStart) {
    out += " (the player's folder: created at start)";
  } else if (launch.workingDirectoryInPlayersFolder) {
    out += " (the player's folder; " + std::string(kNothingCreated) + ")";
  }
  out += "\n";
  out += "Environment:";
  out += launch.environment.empty() ? "       inherited unchanged\n" : "\n";
  for (const EnvironmentOverride& entry : launch.environment) {
    out += "  " + shownText(entry.name) + "=" + shownText(entry.value);
    // The two notes are independent, so one variable can carry both.
    if (entry.playersFolder) out += "  (the player's folder " + std::string(knownFolderPiece(*entry.playersFolder)) + ")";
    if (entry.replaces) out += "  (replaces inherited " + shownText(*entry.replaces) + ")";
    out += "\n";
  }
  out += "Standard output:   " + outputLine(launch.standardOutput, "stdout") + "\n";
  out += "Standard error:    " + outputLine(launch.standardError, "stderr") + "\n";
  // Only a manifest that says something of the game's life has these lines.
  if (launch.hasLifeLines) {
    for (const LifeMember& member : lifeMembers()) {
      std::string label(member.label);
      // Pads the label to the common column: "Waits:" has 6 characters and gets 13 blanks. A label
      // of more than 19 would be cut.
      label.resize(19, ' ');
      const std::vector<std::string> lines = member.text(launch);
      // The label stands before the first line only; further ones, such as the renames under
      // "Keeps:", are indented by two blanks.
      for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? label : "  ") + shownText(lines[i]) + "\n";
    }
  }
  return out;
}

std::string failureText(const PredictedFailure& failure) {
  std::string out = "The player would see this box (message " + std::to_string(failure.message);
  if (failure.caption) out += ", captioned \"" + shownText(*failure.caption) + "\"";
  out += "):\n";
  std::string text = shownText(failure.text, true);
  std::size_t start = 0;
  // The comparison includes the end, so an empty text still gives one bar and a final line break
  // gives a last empty one: "a\n" prints "  | a" and then "  |". The break below ends the loop
  // once no further '\n' is found.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    out += line.empty() ? "  |\n" : "  | " + std::string(line) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

// Plan and box are printed independently of each other: a report may hold both, one or neither.
// Findings keep the order they have in the report.
std::string formatText(const CheckReport& report) {
  std::string out = "Install root:      " + shownText(report.installRoot) + "\n";
  if (report.boxLanguage) {
    const BoxLanguageView& box = *report.boxLanguage;
    out += "Box language:      " + (box.tag ? *box.tag + " (" + shownText(box.reason) + ")" : shownText(box.reason)) + "\n";
  }
  if (report.launch) out += planText(*report.launch);
  if (report.failure) out += failureText(*report.failure);
  if (!report.findings.empty()) out += "\n";
  for (const Finding& finding : report.findings) {
    out += "launch.txt:";
    if (finding.line) out += std::to_string(*finding.line) + ":";
    out += ' ';
    out += severityName(finding.severity);
    out += ' ';
    out += finding.code;
    out += ": ";
    out += shownText(finding.message());
    out += '\n';
  }
  // The totals are printed even when there are no findings, as three zeros.
  out += "\n" + std::to_string(report.count(Severity::Error)) + " error(s), " +
         std::to_string(report.count(Severity::Warning)) + " warning(s), " +
         std::to_string(report.count(Severity::Note)) + " note(s)\n";
  return out;
}

}  // namespace tollvane::check
