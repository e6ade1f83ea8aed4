// The self-test's verdicts: a launch seen exactly as a case expects gives no difference, and each
// way a launcher can go wrong gives the difference that names it. The observations are made up
// here, written out literally, so that a verdict that lets a fault through fails.
#include "selftest/verdict.h"

#include <gtest/gtest.h>

#include <functional>

namespace tollvane::selftest {
namespace {

// A %TEMP% with a blank in it, as a player's profile may have.
const CaseFolders kFolders{.game = "C:\\Users\\Ann Lee\\Temp\\1\\Game", .shortFolder = "C:\\Users\\Ann Lee\\Temp\\1\\short"};

// Looks the case up instead of making one up, so the observations below have to agree with what
// the case table expects: a change to a row there may need one here. The name must be that of a
// case in the table.
const Case& row(std::string_view name) {
  const Case* found = findCase(name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// The order of names handed to the verdict. It takes ASCII capitals and small letters as equal,
// which is what lets `tollvane_twice` count as a second `TOLLVANE_TWICE` below.
rules::NameOrder compare(std::u16string_view left, std::u16string_view right) {
  return rules::compareNamesFoldingAscii(left, right);
}

// Holds the folders, the words and the order of names fixed, so that a test varies only the case
// and what was seen.
std::vector<std::string> differencesOf(const Case& row, const Observation& seen) {
  return differences(row, kFolders, builtInBoxTexts(), seen, compare);
}

// What a launch of paths.relative that went as it must looks like.
Observation relativeLaunch() {
  probe::ProbeReport report;
  // The folder's name has a blank (`Ann Lee`), so both paths in it have to be quoted, as does `x
  // y.cfg`; `-windowed` has none and stands bare.
  report.commandLine =
      "\"C:\\Users\\Ann Lee\\Temp\\1\\Game\\bin\\probe.exe\" \"C:\\Users\\Ann Lee\\Temp\\1\\Game\\save\\slot1\" "
      "\"C:\\Tools\\x y.cfg\" -windowed";
  report.argv = {"C:\\Users\\Ann Lee\\Temp\\1\\Game\\bin\\probe.exe", "C:\\Users\\Ann Lee\\Temp\\1\\Game\\save\\slot1",
                 "C:\\Tools\\x y.cfg", "-windowed"};
  // Counted once, here. A test that puts in another `argv` has to set `argc` as well, or the two
  // disagree.
  report.argc = report.argv.size();
  // The arguments as the C runtime read them, kept apart from the reading by CommandLineToArgvW
  // because the two can differ; for this launch they agree.
  report.crtArgv = report.argv;
  report.currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game\\data";
  report.environment = {"PATH=C:\\Windows", "TEMP=C:\\Users\\Ann Lee\\Temp"};
  // 0x100 is STARTF_USESTDHANDLES, the flag by which a started program learns that its standard
  // handles were passed to it.
  report.startupFlags = 0x100;
  report.consoleWindow = "none";
  // `char` with no path is how the null device looks in a report; a file shows as `disk` and a
  // pipe as `pipe`.
  report.standardInput = {"char", ""};
  report.standardOutput = {"char", ""};
  report.standardError = {"char", ""};
  report.stdoutWrite = "ok";
  report.stderrWrite = "ok";
  Observation seen;
  seen.launcherExit = 0;
  seen.report = report;
  // The same variables as in the game's report, since this case's manifest leaves the environment
  // alone. A test that changes one side must think of the other.
  seen.launcherEnvironment = {"PATH=C:\\Windows", "TEMP=C:\\Users\\Ann Lee\\Temp"};
  return seen;
}

// One way to spoil a good observation. The function edits the observation in place, and the tests
// compare only the first difference found, and only its start, so the rest of a long message can
// change without touching the table.
struct GameFault {
  const char* name;
  std::function<void(Observation&)> fault;
  const char* difference;  // the start of the one difference it must give
};

// The check on the starting point: if the unspoiled launch already gave a difference, the faults
// below would prove little.
TEST(Verdict, AGameLaunchAsExpectedHasNoDifference) {
  EXPECT_EQ(differencesOf(row("paths.relative"), relativeLaunch()), std::vector<std::string>{});
}

TEST(Verdict, EachFaultOfAGameLaunchIsNamed) {
  // Reaches into the optional report, so it fits only faults that leave the report there. The rows
  // capture it by reference, which holds because they are called before this test returns.
  auto report = [](Observation& seen) -> probe::ProbeReport& { return *seen.report; };
  const GameFault faults[] = {
      {"exit status 1", [](Observation& s) { s.launcherExit = 1; }, "launcher exit status: expected 0, got 1"},
      {"launcher never ended", [](Observation& s) { s.launcherExit.reset(); }, "the launcher did not exit"},
      {"a box as well",
       [](Observation& s) { s.boxes.push_back(SeenBox{.caption = "Tollvane", .text = "oops"}); },
       "a box was shown: \"oops\""},
      {"no report", [](Observation& s) { s.report.reset(); }, "the game did not start (no report)"},
      {"report cut short",
       [](Observation& s) {
         // Without the flag below, the same empty report would read as a game that never started,
         // as in the row above.
         s.report.reset();
         s.reportUnreadable = true;
       },
       "the game's report is not whole"},
      {"path argument unquoted in the line",
       [&](Observation& s) {
         // Only the line loses its quotes; both argument lists stay right. The fault can thus be
         // found only by comparing the command line itself.
         report(s).commandLine =
             "\"C:\\Users\\Ann Lee\\Temp\\1\\Game\\bin\\probe.exe\" C:\\Users\\Ann Lee\\Temp\\1\\Game\\save\\slot1 "
             "\"C:\\Tools\\x y.cfg\" -windowed";
       },
       "command line: expected"},
      {"the C runtime reads another argument",
       [&](Observation& s) { (*report(s).crtArgv)[3] = "-window"; },
       "argv[3] (C runtime): expected \"-windowed\", got \"-window\""},
      {"CommandLineToArgvW reads one argument fewer",
       [&](Observation& s) {
         // The list and its count change together, from 4 to 3, so that this is a shorter reading
         // and not a report that contradicts itself.
         report(s).argv.pop_back();
         report(s).argc = 3;
       },
       "argv (CommandLineToArgvW): expected 4 arguments, got 3"},
      {"no C runtime reading reported", [&](Observation& s) { report(s).crtArgv.reset(); },
       "the probe did not report the C runtime's arguments"},
      {"working directory the game folder",
       [&](Observation& s) { report(s).currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game"; },
       "working directory: expected"},
      {"handles not passed", [&](Observation& s) { report(s).startupFlags = 0; },
       "startup flags: the standard handles were not passed"},
      {"a console window", [&](Observation& s) { report(s).consoleWindow = "shown"; }, "the game has a console window"},
      {"standard input a file", [&](Observation& s) { report(s).standardInput.kind = "disk"; },
       "standard input: expected the null device, got a file"},
      {"standard input not empty", [&](Observation& s) { report(s).stdinBytes = 12; }, "standard input gave 12 bytes"},
      {"standard output a pipe", [&](Observation& s) { report(s).standardOutput.kind = "pipe"; },
       "standard output: expected the null device, got pipe"},
      {"standard error not writable", [&](Observation& s) { report(s).stderrWrite = "error 6"; },
       "standard error: the game's write failed (error 6)"},
      {"the launcher could not start", [](Observation& s) { s.runError = "the launcher could not be started: x"; },
       "the launcher could not be started: x"},
  };
  for (const GameFault& fault : faults) {
    // A fresh launch for each fault, so that none carries over into the next.
    Observation seen = relativeLaunch();
    fault.fault(seen);
    std::vector<std::string> found = differencesOf(row("paths.relative"), seen);
    // Has to stop the test here, because `front()` on an empty vector is undefined.
    ASSERT_FALSE(found.empty()) << fault.name << ": no difference found";
    EXPECT_TRUE(found.front().starts_with(fault.difference)) << fault.name << ": " << found.front();
  }
}

// environment.values: the manifest's variables set once each, spelled as the inherited ones are.
Observation environmentLaunch() {
  // Starts from the launch of `paths.relative` and replaces what this case has otherwise: no
  // arguments, and the game folder as working directory. The command line stays that of the other
  // case, and the tests below still expect no difference, so these cases do not judge it.
  Observation seen = relativeLaunch();
  probe::ProbeReport& report = *seen.report;
  report.argv = {"C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe"};
  report.argc = 1;
  report.crtArgv = report.argv;
  report.currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game";
  // `TOLLVANE_CASE` is here with another value, so the manifest must override it; `PATH` and
  // `TOLLVANE_KEPT` must come through unchanged; the other names are new in the game.
  seen.launcherEnvironment = {"PATH=C:\\Windows", "TOLLVANE_CASE=inherited", "TOLLVANE_KEPT=kept"};
  // In the order of names, which the order test needs, and faults reach entries by position.
  // `TOLLVANE_MODE` has a second `=`, so a name ends at the first one and the value is `demo=1`.
  // `%PATH%` in `TOLLVANE_TEXT` arrives as written, not expanded.
  report.environment = {"PATH=C:\\Windows",         "TOLLVANE_CASE=manifest", "TOLLVANE_EMPTY=",
                        "TOLLVANE_KEPT=kept",       "TOLLVANE_MODE=demo=1",   "TOLLVANE_TEXT=Höhe 遊戲 %PATH%",
                        "TOLLVANE_TWICE=2"};
  return seen;
}

TEST(Verdict, EnvironmentFaultsAreNamed) {
  EXPECT_EQ(differencesOf(row("environment.values"), environmentLaunch()), std::vector<std::string>{});
  // The positions are those of `environmentLaunch`: 0 is `PATH`, 1 `TOLLVANE_CASE`, 2
  // `TOLLVANE_EMPTY`. A name in small letters is still found as the same variable, so its fault is
  // reported as a wrong spelling and not as a missing variable.
  const GameFault faults[] = {
      {"override lost", [](Observation& s) { s.report->environment[1] = "TOLLVANE_CASE=inherited"; },
       "environment: TOLLVANE_CASE: expected \"manifest\", got \"inherited\""},
      {"inherited spelling lost", [](Observation& s) { s.report->environment[1] = "tollvane_case=manifest"; },
       "environment: the name of TOLLVANE_CASE: expected \"TOLLVANE_CASE\", got \"tollvane_case\""},
      {"a name twice", [](Observation& s) { s.report->environment.push_back("tollvane_twice=1"); },
       "environment: TOLLVANE_TWICE is there 2 times"},
      {"an empty value dropped", [](Observation& s) { s.report->environment.erase(s.report->environment.begin() + 2); },
       "environment: TOLLVANE_EMPTY is missing"},
      {"an inherited value changed", [](Observation& s) { s.report->environment[0] = "PATH=C:\\Other"; },
       "environment: the launcher's PATH: expected"},
      {"an inherited variable dropped", [](Observation& s) { s.report->environment.erase(s.report->environment.begin()); },
       "environment: the launcher's PATH is missing"},
  };
  for (const GameFault& fault : faults) {
    Observation seen = environmentLaunch();
    fault.fault(seen);
    std::vector<std::string> found = differencesOf(row("environment.values"), seen);
    ASSERT_FALSE(found.empty()) << fault.name;
    EXPECT_TRUE(found.front().starts_with(fault.difference)) << fault.name << ": " << found.front();
  }

  // The same launch judged by another case, one that also looks at the order of the block.
  Observation unsorted = environmentLaunch();
  EXPECT_EQ(differencesOf(row("environment.block_order"), unsorted), std::vector<std::string>{});
  // Puts `TOLLVANE_KEPT` before `TOLLVANE_EMPTY` without changing a name or a value, so nothing
  // but the order can be at fault.
  std::swap(unsorted.report->environment[2], unsorted.report->environment[3]);
  EXPECT_EQ(differencesOf(row("environment.block_order"), unsorted),
            std::vector<std::string>{"environment: not in the order of names: \"TOLLVANE_KEPT\" before \"TOLLVANE_EMPTY\""});

  // For a manifest that sets no variables the comparison runs the other way too: a variable the
  // game has and the launcher had not is a difference.
  Observation extra = environmentLaunch();
  extra.launcherEnvironment = {"PATH=C:\\Windows", "TOLLVANE_KEPT=kept"};
  extra.report->environment = {"PATH=C:\\Windows", "TOLLVANE_KEPT=kept", "TOLLVANE_EXTRA=1"};
  EXPECT_EQ(differencesOf(row("environment.unchanged"), extra),
            std::vector<std::string>{"environment: TOLLVANE_EXTRA was not in the launcher's environment"});
}

TEST(Verdict, ABatchLaunchIsJudgedByTheCRuntimesReadingAndByWhatRan) {
  Observation seen = relativeLaunch();
  probe::ProbeReport& report = *seen.report;
  // Values that are hard to carry through a batch file: quotes around a word, two in a row, one
  // alone, and a backslash at the end, which could swallow a closing quote.
  const std::vector<std::string> expected = {"C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe", "say \"hi\"", "a\"\"b", "\"",
                                             "C:\\dir\\"};
  report.crtArgv = expected;
  // CommandLineToArgvW reads the doubled quotes its own way, and cmd.exe passed its own handles.
  report.argv = {"C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe", "say \"hi\" a\"\"b \" C:\\dir\\"};
  // The program and one long argument, against the five entries of the C runtime's reading. For a
  // batch file neither this nor the missing handle flag may count, since cmd.exe stands between
  // the launcher and the game.
  report.argc = 2;
  report.startupFlags = 0;
  report.currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game";
  EXPECT_EQ(differencesOf(row("batch.doubled_quote"), seen), std::vector<std::string>{});

  (*report.crtArgv)[1] = "say hi";
  // The message puts quotes around a value without escaping those inside it, hence the doubled
  // ones.
  EXPECT_EQ(differencesOf(row("batch.doubled_quote"), seen),
            std::vector<std::string>{"argv[1] (C runtime): expected \"say \"hi\"\", got \"say hi\""});

  Observation injected = relativeLaunch();
  // The arguments arrive letter for letter, so the reading of them is faultless. Only a file left
  // behind can show that cmd.exe also ran one of them as a command.
  injected.report->crtArgv = {"C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe", "&echo INJECTED>pwned1.txt",
                              "|echo INJECTED>pwned2.txt", ")&echo INJECTED>pwned3.txt", "^&echo INJECTED>pwned4.txt",
                              "a\"&echo INJECTED>pwned5.txt&\""};
  injected.report->currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game";
  // One entry for each file the case says must not exist, in the case's order: the third is
  // `pwned3.txt`.
  injected.absentPresent = {false, false, true, false, false};
  EXPECT_EQ(differencesOf(row("batch.no_injection"), injected),
            std::vector<std::string>{"C:\\Users\\Ann Lee\\Temp\\1\\Game\\pwned3.txt exists, and must not"});
}

TEST(Verdict, OutputFilesAreJudgedByTheirBytes) {
  Observation seen = relativeLaunch();
  probe::ProbeReport& report = *seen.report;
  // `emplace` returns the new list, so one statement gives both readings the same single argument.
  report.argv = report.crtArgv.emplace(std::vector<std::string>{"C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe"});
  report.argc = 1;
  // Both outputs are a file. The path is a made-up one and still gives no difference: this case is
  // judged by what the file holds, not by the name the handle reports.
  report.standardOutput = report.standardError = {"disk", "\\\\?\\C:\\whatever"};
  // One entry for each file the case names, with its bytes. The order of the two lines counts, as
  // output and error share the file.
  seen.files = {"probe stdout\nprobe stderr\n"};
  report.currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game";
  EXPECT_EQ(differencesOf(row("outputs.shared_file"), seen), std::vector<std::string>{});
  // The error written over the output, as two handles each at offset 0 would leave it.
  seen.files = {"probe stderr\n"};
  // The whole message is compared here: line breaks appear as `\n`, so the two texts stay on one
  // line.
  EXPECT_EQ(differencesOf(row("outputs.shared_file"), seen),
            std::vector<std::string>{"file C:\\Users\\Ann Lee\\Temp\\1\\Game\\log.txt: expected \"probe stdout\\nprobe "
                                     "stderr\\n\", got \"probe stderr\\n\""});
  // No value means that the file is not there, which is told apart from a file that is there with
  // the wrong bytes.
  seen.files = {std::nullopt};
  EXPECT_EQ(differencesOf(row("outputs.shared_file"), seen),
            std::vector<std::string>{"file C:\\Users\\Ann Lee\\Temp\\1\\Game\\log.txt is missing"});
}

// failure.missing seen as it must be: one box, its words, OK alone, status 1, nothing changed.
Observation missingBox() {
  // The report stays unset, as no game ran. The folder changes stay empty, which is how an
  // untouched game folder looks.
  Observation seen;
  seen.launcherExit = 1;
  seen.boxes.push_back(SeenBox{.caption = "Tollvane",
                               .text = "C:\\Users\\Ann Lee\\Temp\\1\\Game\\game.exe is missing.\n\nRun Tollvane Setup "
                                       "again to rebuild the game.",
                               .buttons = {"OK"},
                               .okButton = true,
                               .icon = true});
  return seen;
}

TEST(Verdict, EachFaultOfAFailureBoxIsNamed) {
  EXPECT_EQ(differencesOf(row("failure.missing"), missingBox()), std::vector<std::string>{});
  // Each row spoils one property of the box or of what surrounds it. For the cut path, the first 8
  // characters, `C:\Users`, give way to `C:\...`, as a box that shortens long paths would show
  // them. A changed file is reported in the words the observation brings, after `game folder: `.
  const GameFault faults[] = {
      {"no box", [](Observation& s) { s.boxes.clear(); }, "no box was shown (the game did not start)"},
      {"two boxes", [](Observation& s) { s.boxes.push_back(s.boxes.front()); }, "2 boxes were shown, not one"},
      {"another caption", [](Observation& s) { s.boxes[0].caption = "Error"; },
       "caption: expected \"Tollvane\", got \"Error\""},
      {"the path cut", [](Observation& s) { s.boxes[0].text.replace(0, 8, "C:\\..."); }, "text: expected"},
      {"OK and Cancel", [](Observation& s) { s.boxes[0].buttons.push_back("Cancel"); },
       "buttons: expected OK alone, got [\"OK\", \"Cancel\"]"},
      {"no icon", [](Observation& s) { s.boxes[0].icon = false; }, "the box shows no icon"},
      {"exit status 0", [](Observation& s) { s.launcherExit = 0; }, "launcher exit status: expected 1, got 0"},
      {"a file written", [](Observation& s) { s.folderChanges = {"save.dat was made"}; }, "game folder: save.dat was made"},
  };
  for (const GameFault& fault : faults) {
    Observation seen = missingBox();
    fault.fault(seen);
    std::vector<std::string> found = differencesOf(row("failure.missing"), seen);
    ASSERT_FALSE(found.empty()) << fault.name;
    EXPECT_TRUE(found.front().starts_with(fault.difference)) << fault.name << ": " << found.front();
  }
}

TEST(Verdict, TheBoxOfAStartFailureHoldsTheSystemsTextAndTheOutputFileMadeEmpty) {
  // Asks for the box the case expects and compares it with words written out here. The verdicts
  // build on the same function, so a slip in it would otherwise go unseen.
  SeenBox expected = expectedBox(*row("failure.cannot_start").box, kFolders, builtInBoxTexts());
  // The end of the sentence is the system's own text for error 267, so it is asked for here and
  // not written out.
  EXPECT_EQ(expected.text, "Could not start C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe: " +
                               errorText(SystemError::fromOsCode(267)));
  // The reason given here is a fixed sentence, not a system error's text, so it can be written out
  // in full.
  SeenBox batch = expectedBox(*row("failure.batch_line_break").box, kFolders, builtInBoxTexts());
  EXPECT_EQ(batch.text, "Could not start C:\\Users\\Ann Lee\\Temp\\1\\Game\\start.bat: batch file arguments are invalid");

  Observation seen;
  seen.launcherExit = 1;
  // Only the caption and the text are taken from the expected box; the buttons and the icon, which
  // the verdict also looks at, are set by hand below.
  seen.boxes.push_back(expected);
  seen.boxes[0].buttons = {"OK"};
  seen.boxes[0].okButton = seen.boxes[0].icon = true;
  // The file for the output is opened before the game is started, so a start that fails leaves it
  // there, empty.
  seen.files = {""};
  EXPECT_EQ(differencesOf(row("failure.cannot_start"), seen), std::vector<std::string>{});
  // A file that is not there is reported as not created, in other words than for a game that ran,
  // where it is missing.
  seen.files = {std::nullopt};
  EXPECT_EQ(differencesOf(row("failure.cannot_start"), seen),
            std::vector<std::string>{"file C:\\Users\\Ann Lee\\Temp\\1\\Game\\out.txt was not created"});
}

TEST(Verdict, APlantedDllCountsOnlyWhereABoxWithoutProtectionLoadsOne) {
  Observation seen = missingBox();
  // The control is a box shown without protection. That it loaded the planted DLL shows that the
  // trap works here, and the launcher's empty list then means something.
  seen.planted = PlantedDllRun{.loadedByControl = {"uxtheme.dll"}};
  EXPECT_EQ(differencesOf(row("box.planted_dll"), seen), std::vector<std::string>{});
  // The control's list is still filled, so the only change is that the launcher fell for the same
  // DLL.
  seen.planted->loadedByLauncher = {"uxtheme.dll"};
  EXPECT_EQ(differencesOf(row("box.planted_dll"), seen), std::vector<std::string>{"the launcher loaded the planted uxtheme.dll"});
  // Neither loaded anything. This must not pass: with a trap that never springs, a launcher
  // without protection would look just as good.
  seen.planted = PlantedDllRun{};
  EXPECT_EQ(differencesOf(row("box.planted_dll"), seen),
            std::vector<std::string>{"a box shown without protection loaded none of the planted DLLs either, so the check "
                                     "proves nothing on this system"});
}

TEST(Verdict, TheLauncherMustNotWaitForTheGame) {
  Observation seen = relativeLaunch();
  probe::ProbeReport& report = *seen.report;
  report.argv = report.crtArgv.emplace(std::vector<std::string>{"C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe"});
  report.argc = 1;
  report.currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game";
  EXPECT_EQ(differencesOf(row("start.no_wait"), seen), std::vector<std::string>{});
  // Nothing but the order of the two exits changes; the launcher's status and the game's report
  // remain right.
  seen.gameEndedBeforeLauncher = true;
  EXPECT_EQ(differencesOf(row("start.no_wait"), seen), std::vector<std::string>{"the launcher waited for the game to end"});
}

// The game's life: the launcher stays exactly as long as the case asks and exits with the game's
// status; the starts before the last one of a case are judged too.
TEST(Verdict, TheLauncherStaysWithTheGameAsTheManifestAsks) {
  Observation seen = relativeLaunch();
  probe::ProbeReport& report = *seen.report;
  report.argv = report.crtArgv.emplace(std::vector<std::string>{"C:\\Users\\Ann Lee\\Temp\\1\\Game\\probe.exe"});
  report.argc = 1;
  report.currentDirectory = "C:\\Users\\Ann Lee\\Temp\\1\\Game";
  // The game's own status, handed on by the launcher. With this case a 0 would be the fault.
  seen.launcherExit = 3;
  seen.gameEndedBeforeLauncher = true;
  EXPECT_EQ(differencesOf(row("life.exit_status"), seen), std::vector<std::string>{});
  // A copy, because `seen` goes on to the next case below. Two faults at once also fix the order
  // of the messages: the exit status first, then who ended first.
  Observation early = seen;
  early.launcherExit = 0;
  early.gameEndedBeforeLauncher = false;
  EXPECT_EQ(differencesOf(row("life.exit_status"), early),
            (std::vector<std::string>{"launcher exit status: expected 3, got 0", "the launcher exited before the game had ended"}));

  // The next case expects status 0. The game has still ended before the launcher, but the program
  // it started has not, and that alone is the difference.
  seen.launcherExit = 0;
  EXPECT_EQ(differencesOf(row("life.child_keeps_waiting"), seen),
            std::vector<std::string>{"the launcher exited before the program the game started had ended"});
  seen.childEndedBeforeLauncher = true;
  EXPECT_EQ(differencesOf(row("life.child_keeps_waiting"), seen), std::vector<std::string>{});
  // Problems of earlier starts come ready worded and are passed on as they are. The last start is
  // faultless here, so the case fails by the first one alone.
  seen.startProblems = {"start 1 of 2: launcher exit status 1"};
  EXPECT_EQ(differencesOf(row("life.child_keeps_waiting"), seen), std::vector<std::string>{"start 1 of 2: launcher exit status 1"});
}

// Message 7: the frame with the status's sentence and the status as the box writes it; the game
// started (it is the one that stopped), and the launcher exits with its status.
TEST(Verdict, MessageSevenNamesTheStatusAndWhatToDo) {
  SeenBox component = expectedBox(*row("life.watch_missing_component").box, kFolders, builtInBoxTexts());
  EXPECT_EQ(component.caption, "Tollvane");
  // Three parts with an empty line between them: the frame, the sentence for this status, and the
  // status in eight hexadecimal digits.
  EXPECT_EQ(component.text,
            "The game stopped right after it started.\n\nA component the game needs is missing. Reinstall the game, or "
            "install the latest Microsoft Visual C++ Redistributable.\n\nExit status: 0xC0000135");
  // 9009 is 0x2331, and the box gives it in decimal as well, in brackets; the large status above
  // appears in hexadecimal alone.
  EXPECT_EQ(expectedBox(*row("life.watch_script_9009").box, kFolders, builtInBoxTexts()).text,
            "The game stopped right after it started.\n\nThe game's start script could not find the program it starts. "
            "Reinstall the game.\n\nExit status: 0x00002331 (9009)");

  // Unlike the boxes for a game that cannot be started, this one comes with a report: the game
  // ran, and both are expected together.
  Observation seen = relativeLaunch();
  // The status does not fit a positive `int`. The cast keeps its bits and gives -1073741515, the
  // form in which the observation holds it.
  seen.launcherExit = static_cast<int>(0xC0000135u);
  seen.boxes.push_back(component);
  seen.boxes[0].buttons = {"OK"};
  seen.boxes[0].okButton = seen.boxes[0].icon = true;
  EXPECT_EQ(differencesOf(row("life.watch_missing_component"), seen), std::vector<std::string>{});
  seen.launcherExit = 0;
  // The expected status is written in hexadecimal, as in the box, and not as the negative number
  // stored; the 0 stays plain.
  EXPECT_EQ(differencesOf(row("life.watch_missing_component"), seen),
            std::vector<std::string>{"launcher exit status: expected 0xC0000135, got 0"});
}

TEST(Verdict, LongTextsShowWhereTheyDiffer) {
  std::string expected(400, 'a');
  // Both texts are 400 bytes long and differ in one, so the length cannot give the fault away.
  // Positions count from 0: `actual[300]` is reported as byte 300.
  std::string actual = expected;
  actual[300] = 'b';
  std::string line = mismatchLine("command line", expected, actual);
  EXPECT_TRUE(line.starts_with("command line: differs from byte 300 of 400: expected \"aaaa")) << line;
  // The excerpt begins some way before the differing byte, so the `b` is seen with the text that
  // leads up to it.
  EXPECT_NE(line.find("got \"aaaaaaaaaaaaaaaaaaaab"), std::string::npos) << line;
  // Carriage return and line feed get their usual short forms; another control character, or a
  // byte that is not valid text, is shown as `\x` and two digits.
  EXPECT_EQ(shown("a\r\nb\x01\xFF"), "\"a\\r\\nb\\x01\\xFF\"");
}

}  // namespace
}  // namespace tollvane::selftest
