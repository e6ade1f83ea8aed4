// What a case saw, and how it compares with what the case expects: a list of differences, each a
// line a person can act on. Empty means the launcher behaved as it must.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/box_texts.h"
#include "process/environment.h"
#include "selftest/cases.h"
#include "tests/support/probe_report.h"

namespace tollvane::selftest {

// One box, read with the ordinary window calls.
struct SeenBox {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // the buttons' texts, in order
  bool okButton = false;             // a button with the id of OK
  bool icon = false;                 // an icon beside the text
};

// The planted-DLL check: which of the planted names left a marker.
struct PlantedDllRun {
  std::optional<std::string> controlError;  // the control program could not show its box: why
  std::vector<std::string> loadedByControl;
  std::vector<std::string> loadedByLauncher;
};

// Everything the runner saw of one case.
struct Observation {
  // The case could not be laid out, or the launcher not started: why. Nothing else then counts.
  std::optional<std::string> runError;
  std::optional<int> launcherExit;  // nothing: still running when the wait ended
  std::vector<SeenBox> boxes;
  std::optional<probe::ProbeReport> report;
  bool reportUnreadable = false;  // a report file that is not a whole report
  // NAME=VALUE strings the launcher was started with, in the order given.
  std::vector<std::string> launcherEnvironment;
  // The expected files' contents (nothing: no such file), and whether each absent path exists.
  std::vector<std::optional<std::string>> files;
  std::vector<bool> absentPresent;
  // Box cases: files created, removed or changed in the game folder, apart from those expected.
  std::vector<std::string> folderChanges;
  // Extra::GameOutlivesLauncher: whether the game had ended when the launcher exited, and whether
  // it ended at all.
  bool gameEndedBeforeLauncher = false;
  bool gameEnded = true;
  // What the launcher started still ran when the case's time was up: the self-test ended it.
  bool gameStillRan = false;
  // Extra::LauncherOutlivesChild: whether the game's child had ended when the launcher exited.
  bool childEndedBeforeLauncher = false;
  // A case of several starts: what went wrong with a start before the last one.
  std::vector<std::string> startProblems;
  std::optional<PlantedDllRun> planted;
};

// What the box of a case must say: the launcher's caption and its words for the failure (the
// player's language, the studio's words), with the case's folders and the system's error text.
SeenBox expectedBox(const BoxExpectation& box, const CaseFolders& folders, const BoxTexts& texts);

// The differences between what the case expects and what was seen. `compare` is the environment's
// name order (CompareStringOrdinal ignoring case on Windows).
std::vector<std::string> differences(const Case& row, const CaseFolders& folders, const BoxTexts& texts,
                                     const Observation& seen, rules::NameCompare compare);

// A text for a difference line: in double quotes, control characters escaped (\n, \r, \t, \xNN),
// cut to its start and end beyond `limit` characters.
std::string shown(std::string_view text, std::size_t limit = 160);

// "label: expected X, got Y", and for long texts where they first differ.
std::string mismatchLine(std::string_view label, std::string_view expected, std::string_view actual);

}  // namespace tollvane::selftest
