// The game's life after the start: wait=, watch= and keep= as the launcher reads them (a value it
// ignores, a line given again), what they do on the batch route, and a keep= with no log to keep.
#include <algorithm>

#include "check/case_fold.h"
#include "check/checking.h"
#include "check/text.h"
#include "launcher/output_files.h"
#include "platform/win32_constants.h"

namespace tollvane::check {
namespace {

// Empty text counts as no digits, so an empty value such as `watch=` falls through to the last
// advice in numberAdvice instead of being called a number out of range.
bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why a watch or keep value is ignored, and the line to write instead.
struct NumberAdvice {
  // Ends up in parentheses inside the TV090 message, so it is worded as a clause without a full
  // stop.
  std::string why;
  std::string fix;
};

// Called only once manifestNumber has refused the value, so nothing here asks whether it is good.
// The three answers go from the most specific to the most general.
NumberAdvice numberAdvice(std::string_view key, std::string_view value, ManifestNumberRange range,
                          std::string_view unit) {
  const std::string span = "from " + std::to_string(range.low) + " to " + std::to_string(range.high);
  const std::string write = "write " + std::string(key) + "= with a number " + span + std::string(unit);
  if (isDigits(value)) return {"the number is not " + span, write};
  // `10s`, ` 10`, `+5`: the number meant, with something around it that makes it none.
  std::string_view bare = trimBlanks(value);
  // Only one plus is dropped. `++5` and `-5` then start with no digit and get the general advice
  // at the end.
  if (bare.starts_with('+')) bare.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < bare.size() && bare[digits] >= '0' && bare[digits] <= '9') ++digits;
  // The leading digits are read again under the same range, so the line proposed is one the
  // launcher would accept. For `watch=10s` the digits are `10`, and if 10 is in range the advice
  // is `watch=10`; if not, the general advice follows.
  if (std::optional<unsigned> meant = digits ? manifestNumber(bare.substr(0, digits), range) : std::nullopt) {
    return {"only decimal digits count, with nothing before or after them",
            "write " + quoted(std::string(key) + "=" + std::to_string(*meant))};
  }
  return {"it is no number " + span + " in decimal digits", write};
}

// The value's own check: whether the launcher reads it, and if not, why.
std::optional<NumberAdvice> ignoredLifeValue(ManifestKey key, std::string_view value) {
  // An empty result means the launcher reads the value; checkLifeLine takes it as exactly that.
  // Keys without a case here count as read.
  switch (key) {
    case ManifestKey::Wait: {
      if (value == kWaitGame) return std::nullopt;
      // Reached only when the exact comparison failed, so a match here, as with `Game` or `game`
      // followed by a blank, differs only in letter case or surrounding blanks.
      const bool meant = equalFoldingAscii(trimBlanks(value), kWaitGame);
      return NumberAdvice{meant ? "surely meant `game`, but only that exact value counts"
                                : "the only value that does something is `game`, and none turns waiting off",
                          meant ? std::string("write `wait=game`")
                                : std::string("write `wait=game` to wait for the game, or remove the line")};
    }
    case ManifestKey::Watch:
      if (manifestNumber(value, kWatchSecondsRange)) return std::nullopt;
      return numberAdvice("watch", value, kWatchSecondsRange, " (seconds)");
    case ManifestKey::Keep:
      if (manifestNumber(value, kKeepLogsRange)) return std::nullopt;
      return numberAdvice("keep", value, kKeepLogsRange, " (earlier logs to keep)");
    default: return std::nullopt;
  }
}

// What the ignored line leaves in force.
std::string inForce(const LaunchPlan& plan, ManifestKey key) {
  // The plan holds what the launcher took from the lines it read. The line asked about was
  // ignored, so whatever is set here must come from another line.
  switch (key) {
    case ManifestKey::Wait:
      return plan.waitForGame ? "another line's wait=game counts" : "the launcher does not wait for the game";
    case ManifestKey::Watch:
      return plan.watchSeconds ? "another line's watch=" + std::to_string(*plan.watchSeconds) + " counts"
                               : "the launcher does not watch the game";
    case ManifestKey::Keep:
      return plan.keepLogs ? "another line's keep=" + std::to_string(plan.keepLogs) + " counts"
                           : "the launcher keeps no earlier session's log";
    default: return {};
  }
}

// No lookup or a failed one counts as no folder, so a log that does not exist yet is still treated
// as a file that can be kept.
bool isFolder(const std::optional<Result<FileMetadata>>& metadata) {
  return metadata && *metadata && ((*metadata)->attributes & win32::kFileAttributeDirectory);
}

}  // namespace

// Runs for one line at a time and only records; checkLifeValues turns the records into findings.
// The line must have its key set, as it is dereferenced unchecked.
void checkLifeLine(Checking& checking, const ManifestLine& line) {
  const ManifestKey key = *line.key;
  std::optional<NumberAdvice> ignored = ignoredLifeValue(key, line.value);
  // Ignored lines are recorded too, marked as not read, so that they can neither win nor be
  // reported as given again.
  checking.lifeLines[key].push_back({line.number, !ignored});
  if (!ignored) return;
  checking.ignoredLifeLines.push_back({line.number, key, std::string(line.value), ignored->why, ignored->fix});
}

// Must run after checkLifeLine has seen the last line and the plan is complete.
void checkLifeValues(Checking& checking) {
  // Reported once the whole manifest is read: what stays in force depends on the other lines.
  for (const IgnoredLifeLine& line : checking.ignoredLifeLines) {
    const std::string key(manifestKeyName(line.key));
    // The column of the value's first character, counted from 1: `watch=` takes columns 1 to 6, so
    // 5 + 2 gives 7.
    checking.add("TV090", {line.number, key.size() + 2},
                 "the " + key + " value " + quoted(line.value) + " is one the launcher ignores (" + line.why + "), so " +
                     inForce(checking.plan, line.key),
                 line.fix);
  }
  // Given again: the last line the launcher reads counts; an ignored line changes nothing.
  for (const auto& [key, lines] : checking.lifeLines) {
    std::optional<std::size_t> winner;
    for (const LifeLine& line : lines) {
      if (line.read) winner = line.number;
    }
    if (!winner) continue;
    for (const LifeLine& line : lines) {
      if (!line.read || line.number == *winner) continue;
      checking.add("TV023", {line.number, 1},
                   quoted(manifestKeyName(key)) + " is given again on line " + std::to_string(*winner) +
                       ", which wins (the last line with a value the launcher reads counts)",
                   "remove one of the lines");
    }
  }
}

void checkRunningLogs(Checking& checking, LaunchView& view) {
  std::string writtenPath;  // one file for both streams is said once
  // The pairs hold pointers into the view, so the `written` answer set below stays there after
  // this function returns.
  for (const auto& [key, file] : {std::pair{ManifestKey::Stdout, &view.standardOutput},
                                  std::pair{ManifestKey::Stderr, &view.standardError}}) {
    if (!*file || !isCheckedOutputPath((*file)->path)) continue;
    std::optional<std::string> local = localPathOf(checking.machine, (*file)->path);
    if (!local) continue;
    (*file)->written = machineFileIsWritten(*local);
    if ((*file)->written != true) continue;
    const std::string full = placeOf(checking.machine, (*file)->path).fullPath;
    // Tested after `written` is set, so both streams carry the answer even when only one finding
    // is made. Stdout comes first, so a shared file is reported on its line.
    if (!writtenPath.empty() && equalIgnoringCase(full, writtenPath)) continue;
    writtenPath = full;
    const std::optional<std::size_t> line = checking.lastLine(key);
    const std::string name(manifestKeyName(key));
    checking.add("TV093", {line, line ? std::optional<std::size_t>(name.size() + 2) : std::nullopt},
                 name + " " + quoted((*file)->path) +
                     " is open for writing in another process now, as a game still running has its log: a start now "
                     "leaves that file as it is" +
                     (checking.plan.keepLogs ? std::string(", keeps no earlier log of it,") : std::string()) +
                     " and sends this start's " + (key == ManifestKey::Stdout ? "output" : "errors") +
                     " to the null device",
                 "");
  }
}

// Besides reporting, this fills `keptAs` of each output with the names its earlier logs would
// take.
void checkLifeOfStart(Checking& checking, LaunchView& view) {
  const LaunchPlan& plan = checking.plan;
  if (view.batchScript && (plan.waitForGame || plan.watchSeconds)) {
    // With both wait= and watch= in force, the finding goes on the wait line, and the message
    // below makes the same choice.
    const std::optional<std::size_t> line =
        plan.waitForGame ? checking.lastLine(ManifestKey::Wait) : checking.lastLine(ManifestKey::Watch);
    checking.add("TV091", {line, line ? std::optional<std::size_t>(1) : std::nullopt},
                 std::string("the exe is a batch script: the launcher ") +
                     (plan.waitForGame ? "waits for the command interpreter and passes on its exit status" : "watches the command interpreter") +
                     ", which is the script's (that of its last command, 9009 when the program it starts is missing), "
                     "not necessarily the game's",
                 "name the game's program as the exe, or end the script with the game's own status (start it without "
                 "`start`, then `exit /b %errorlevel%`)");
  }
  // Everything below concerns keep= alone; zero means that no earlier log is kept.
  if (plan.keepLogs == 0) return;
  const std::optional<std::size_t> keepLine = checking.lastLine(ManifestKey::Keep);
  const Place place{keepLine, keepLine ? std::optional<std::size_t>(6) : std::nullopt};
  const std::string keep = "keep=" + std::to_string(plan.keepLogs);
  if (!view.standardOutput && !view.standardError) {
    checking.add("TV092", place, keep + " keeps nothing: there is no stdout or stderr line, so the game's output goes "
                                        "to the null device and no log is written",
                 "add stdout= (and stderr=) naming the log, or remove the line");
    return;
  }
  // Stays empty without a stdout line, which switches off the shared-file test below, so stderr is
  // then handled by itself.
  const std::string outputPath = view.standardOutput ? placeOf(checking.machine, view.standardOutput->path).fullPath : "";
  for (const auto& [stream, file] : {std::pair{"stdout", &view.standardOutput}, std::pair{"stderr", &view.standardError}}) {
    if (!*file) continue;
    OutputFile& output = **file;
    std::optional<std::string_view> name = fileName(output.path);
    // A device path the launcher does not look at; a device name in a folder (NUL) it cannot rename.
    const bool device = !isCheckedOutputPath(output.path) || (name && isDeviceName(*name));
    // The order matters: the metadata is looked up only for a path that has a file name and is no
    // device.
    if (!name || device || isFolder(metadataOf(checking.machine, output.path))) {
      checking.add("TV092", place,
                   keep + " keeps nothing of " + std::string(stream) + " " + quoted(output.path) +
                       ": it is no file in a folder, so there is no log to rename",
                   "name a log file for " + std::string(stream) + ", or remove the line");
      continue;
    }
    // Both streams on one file: it is kept once, with stdout.
    if (std::string_view(stream) == "stderr" && !outputPath.empty() &&
        equalIgnoringCase(placeOf(checking.machine, output.path).fullPath, outputPath)) {
      // The stderr entry's `keptAs` stays empty here, so the same renames are not listed twice.
      continue;
    }
    // Counts from 1, so `keep=3` asks for the names numbered 1, 2 and 3 in that order. A number
    // for which no name can be formed is skipped, so the list may be shorter than the count.
    for (unsigned number = 1; number <= plan.keepLogs; ++number) {
      if (std::optional<WinPath> kept = keptLogPath(output.path, number)) output.keptAs.push_back(kept->text());
    }
  }
}

}  // namespace tollvane::check
