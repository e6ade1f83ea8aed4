/*
 * Lays out the launcher's expected behaviour as one table of data, with no test logic in the rows.
 * The table is built at the first request and stays unchanged until the program ends, so the
 * lookup by name and the printed list both walk the same rows and may hand out views and pointers
 * into it. Row texts carry placeholders, because the folders are known only when a case runs; two
 * expanders turn them into real text, and the one for command lines builds on the plain one. It
 * also supplies the DLL names for the planted-DLL row.
 */
#include "selftest/cases.h"

#include <array>

#include "process/command_line.h"
#include "console/options.h"
#include "selftest/wine_differences.h"

namespace tollvane::selftest {
namespace {

using namespace std::string_view_literals;

// What the probe game writes through each standard stream that it finds open.
constexpr std::string_view kProbeOutput = "probe stdout\n";
// Differs from kProbeOutput so that outputs.files fails if the streams land in each other's files.
// The rows for a shared file spell both texts out, joined, so a change here or above must be made
// there too.
constexpr std::string_view kProbeError = "probe stderr\n";

// Builds the rows in the order the list shows them. A Case holds views, not copies, so each text
// must outlive the table: string literals and constants do, a std::string made in here would not.
// Designated initializers must follow the order in which the members are declared, or the row does
// not compile.
std::vector<Case> makeCases() {
  std::vector<Case> cases;
  // Paths: values resolved against the game folder, folders beyond ASCII.
  cases.push_back({
      .name = "paths.relative",
      .covers = "exe, cwd and arg resolved against the game folder, an absolute arg as written, verbatim",
      .folders = {"{game}\\data"},
      .copies = {{KitFile::Probe, "{game}\\bin\\probe.exe"}},
      .manifest = "# written by Tollvane Setup\r\nexe=bin/probe.exe\r\ncwd=data\r\narg=save/slot1\r\n"
                  "arg=C:\\Tools\\x y.cfg\r\nverbatim=-windowed\r\n",
      .game = GameExpectation{
          .commandLine = "\"{game}\\bin\\probe.exe\" [[{game}\\save\\slot1]] \"C:\\Tools\\x y.cfg\" -windowed",
          .argv = {"{game}\\bin\\probe.exe", "{game}\\save\\slot1", "C:\\Tools\\x y.cfg", "-windowed"},
          .directory = "{game}\\data"},
  });
  // There is no cwd line, so the game folder is the expected working directory and the relative
  // stdout file is looked for there. No stderr line either, so standardError keeps its default,
  // "char". The literals have to reach the program as UTF-8, or the manifest would be refused as
  // in failure.not_utf8.
  cases.push_back({
      .name = "paths.beyond_ascii",
      .covers = "a game folder, an argument and an output file named beyond ASCII",
      .gameFolderName = "Spiel Über 遊戲 🎮",
      .copies = {{KitFile::Probe, "{game}\\bin\\probe.exe"}},
      .manifest = "exe=bin/probe.exe\narg=été\nstdout=日志.txt\n",
      .game = GameExpectation{
          .commandLine = "\"{game}\\bin\\probe.exe\" [[{game}\\été]]",
          .argv = {"{game}\\bin\\probe.exe", "{game}\\été"},
          .directory = "{game}",
          .standardOutput = "disk",
          .files = {{"{game}\\日志.txt", kProbeOutput}}},
  });

  // Arguments as the game's parsers read them back.
  cases.push_back({
      .name = "arguments.quoting",
      .covers = "blanks, quotes, backslashes, an empty argument and text beyond ASCII, read back by both parsers",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nverbatim=+connect 1.2.3.4\nverbatim=say \"hi\"\nverbatim=C:\\ends in\\\n"
                  "verbatim=back\\\\\"slash\nverbatim=\nverbatim=Höhe 遊戲 🎮\nverbatim=tab\there\n",
      .game = GameExpectation{
          .commandLine = "\"{game}\\probe.exe\" \"+connect 1.2.3.4\" \"say \\\"hi\\\"\" \"C:\\ends in\\\\\" "
                         "back\\\\\\\\\\\"slash \"\" \"Höhe 遊戲 🎮\" \"tab\there\"",
          .argv = {"{game}\\probe.exe", "+connect 1.2.3.4", "say \"hi\"", "C:\\ends in\\", "back\\\\\"slash", "",
                   "Höhe 遊戲 🎮", "tab\there"},
          .directory = "{game}"},
  });
  // The launcher's arguments imitate a manifest line, an option and a help switch. The exact
  // command line would show any of them that was obeyed or passed on.
  cases.push_back({
      .name = "arguments.launcher_ignored",
      .covers = "without forward=arguments the launcher's own arguments change nothing",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nverbatim=-w\n",
      .launcherArguments = "exe=C:\\other.exe --cwd C:\\ \"/?\" \"two words\"",
      .game = GameExpectation{.commandLine = "\"{game}\\probe.exe\" -w",
                              .argv = {"{game}\\probe.exe", "-w"},
                              .directory = "{game}"},
  });

  // The launcher's own arguments passed on, to a program and through a batch script.
  cases.push_back({
      .name = "forward.program",
      .covers = "a store's arguments with \", %, &, ^ and text beyond ASCII end the game's line unchanged",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\narg=data/a.cfg\nverbatim=-windowed\nforward=arguments\n",
      .launcherArguments = "-AUTH_PASSWORD=0123abcd \"two words\" \"say \\\"hi\\\"\" a&b %PATH% ^caret back\\\\\\\"x "
                           "Höhe 遊戲 🎮",
      .game = GameExpectation{
          .commandLine = "\"{game}\\probe.exe\" [[{game}\\data\\a.cfg]] -windowed -AUTH_PASSWORD=0123abcd "
                         "\"two words\" \"say \\\"hi\\\"\" a&b %PATH% ^caret back\\\\\\\"x Höhe 遊戲 🎮",
          .argv = {"{game}\\probe.exe", "{game}\\data\\a.cfg", "-windowed", "-AUTH_PASSWORD=0123abcd", "two words",
                   "say \"hi\"", "a&b", "%PATH%", "^caret", "back\\\"x", "Höhe", "遊戲", "🎮"},
          .directory = "{game}"},
  });
  // commandLine is left out since cmd.exe starts the probe and the script decides that line; the
  // argv list is compared instead. The last launcher argument opens a quote that is never closed,
  // so it runs to the end of the line and is one argument, blank included. Had cmd.exe read its &
  // as a separator, echo would have made pwned.txt.
  cases.push_back({
      .name = "forward.batch",
      .covers = "forwarded arguments with \", &, ^ and text beyond ASCII reach the game through start.bat; "
                "nothing runs",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .files = {{"{game}\\start.bat", kBatchScript}},
      .manifest = "exe=start.bat\nverbatim=-w\nforward=arguments\n",
      .launcherArguments = "\"two words\" a&b ^caret Höhe \"say \\\"hi\\\"\" \"&echo INJECTED>pwned.txt",
      .game = GameExpectation{
          .argv = {"{game}\\probe.exe", "-w", "two words", "a&b", "^caret", "Höhe", "say \"hi\"",
                   "&echo INJECTED>pwned.txt"},
          .throughBatchScript = true,
          .directory = "{game}",
          .absent = {"{game}\\pwned.txt"}},
  });

  // Double quotes do not stop cmd.exe from replacing %PATH%, so quoting alone would not pass this
  // row. In "50% 100%" the two signs enclose " 100", which cmd.exe could take for a variable's
  // name.
  cases.push_back({
      .name = "forward.batch_percent",
      .covers = "forwarded arguments with % reach the game through start.bat as written",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .files = {{"{game}\\start.bat", kBatchScript}},
      .manifest = "exe=start.bat\nforward=arguments\n",
      .launcherArguments = "--volume=100% %PATH% \"50% 100%\"",
      .game = GameExpectation{.argv = {"{game}\\probe.exe", "--volume=100%", "%PATH%", "50% 100%"},
                              .throughBatchScript = true,
                              .directory = "{game}"},
  });

  // Batch scripts: what cmd.exe and the C runtime make of the launcher's quoting.
  cases.push_back({
      .name = "batch.doubled_quote",
      .covers = "a \" inside an argument, doubled for cmd.exe, comes back as one \" through msvcrt.dll",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .files = {{"{game}\\start.bat", kBatchScript}},
      .manifest = "exe=start.bat\nverbatim=say \"hi\"\nverbatim=a\"\"b\nverbatim=\"\nverbatim=C:\\dir\\\n",
      .game = GameExpectation{.argv = {"{game}\\probe.exe", "say \"hi\"", "a\"\"b", "\"", "C:\\dir\\"},
                              .throughBatchScript = true,
                              .directory = "{game}"},
  });
  // The same % texts as in forward.batch_percent, but from verbatim lines instead of the
  // launcher's own arguments. All of them share one command line, so a bare % could also pair up
  // with one in the next argument, as the end of 100% with the start of %PATH%.
  cases.push_back({
      .name = "batch.percent",
      .covers = "cmd.exe removes the %%cd:~,% escape: a % inside an argument arrives as written",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .files = {{"{game}\\start.bat", kBatchScript}},
      .manifest = "exe=start.bat\nverbatim=100%\nverbatim=%PATH%\nverbatim=50% 100%\nverbatim=--volume=100%\n",
      .game = GameExpectation{
          .argv = {"{game}\\probe.exe", "100%", "%PATH%", "50% 100%", "--volume=100%"},
          .throughBatchScript = true,
          .directory = "{game}"},
  });
  // Each argument would write a file with its own number, so a file left behind tells which
  // character got through. The fifth carries its own quotes: read plainly by cmd.exe, the one
  // after the a would close the launcher's quoting and leave the & outside it. The argv list also
  // requires the texts to arrive whole, so dropping the characters does not pass.
  cases.push_back({
      .name = "batch.no_injection",
      .covers = "&, |, ), ^ and quotes in arguments for start.bat run no command",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .files = {{"{game}\\start.bat", kBatchScript}},
      .manifest = "exe=start.bat\nverbatim=&echo INJECTED>pwned1.txt\nverbatim=|echo INJECTED>pwned2.txt\n"
                  "verbatim=)&echo INJECTED>pwned3.txt\nverbatim=^&echo INJECTED>pwned4.txt\n"
                  "verbatim=a\"&echo INJECTED>pwned5.txt&\"\n",
      .game = GameExpectation{
          .argv = {"{game}\\probe.exe", "&echo INJECTED>pwned1.txt", "|echo INJECTED>pwned2.txt",
                   ")&echo INJECTED>pwned3.txt", "^&echo INJECTED>pwned4.txt", "a\"&echo INJECTED>pwned5.txt&\""},
          .throughBatchScript = true,
          .directory = "{game}",
          .absent = {"{game}\\pwned1.txt", "{game}\\pwned2.txt", "{game}\\pwned3.txt", "{game}\\pwned4.txt",
                     "{game}\\pwned5.txt"}},
  });

  // Environment.
  constexpr std::string_view kEnvironmentManifest =
      "exe=probe.exe\nenv=TOLLVANE_MODE=demo=1\nenv=TOLLVANE_EMPTY=\nenv=tollvane_case=manifest\n"
      "env=TOLLVANE_TWICE=1\nenv=tollvane_twice=2\nenv=TOLLVANE_TEXT=Höhe 遊戲 %PATH%\n";
  // Only the first = separates name from value: TOLLVANE_MODE gets "demo=1". A later line for the
  // same name in another letter case replaces the value but not the spelling, so TOLLVANE_TWICE=1
  // followed by tollvane_twice=2 gives TOLLVANE_TWICE=2. The inherited TOLLVANE_CASE keeps its
  // capitals in the same way. %PATH% in a value stays as text, and an empty value still sets the
  // variable.
  cases.push_back({
      .name = "environment.values",
      .covers = "env lines set, replace (keeping an inherited name's spelling) and keep every other variable",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = kEnvironmentManifest,
      .launcherEnvironment = {"TOLLVANE_CASE=inherited", "TOLLVANE_KEPT=kept"},
      .game = GameExpectation{
          .argv = {"{game}\\probe.exe"},
          .directory = "{game}",
          .environment = {"TOLLVANE_MODE=demo=1", "TOLLVANE_EMPTY=", "TOLLVANE_CASE=manifest", "TOLLVANE_TWICE=2",
                          "TOLLVANE_TEXT=Höhe 遊戲 %PATH%", "TOLLVANE_KEPT=kept"},
          .environmentKept = true},
  });
  // The inherited names are picked to make the order matter. The underscore (0x5F) lies after the
  // capitals and before the small letters, so _TOLLVANE falls in a different place depending on
  // which case the names are folded to, and tollvane_lower would move if case counted.
  cases.push_back({
      .name = "environment.block_order",
      .covers = "with env lines the game's block is sorted by name, ignoring case",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = kEnvironmentManifest,
      .launcherEnvironment = {"TOLLVANE_CASE=inherited", "tollvane_lower=x", "_TOLLVANE=y"},
      .game = GameExpectation{.argv = {"{game}\\probe.exe"}, .directory = "{game}", .environmentSorted = true},
  });
  // environmentKept alone would let an added variable pass; environmentExact rules that out. It
  // fits only a manifest without env lines, as those add variables of their own.
  cases.push_back({
      .name = "environment.unchanged",
      .covers = "without env lines the game gets exactly the launcher's environment",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\n",
      .launcherEnvironment = {"TOLLVANE_KEPT=kept"},
      .game = GameExpectation{.argv = {"{game}\\probe.exe"},
                              .directory = "{game}",
                              .environment = {"TOLLVANE_KEPT=kept"},
                              .environmentKept = true,
                              .environmentExact = true},
  });

  // Output files and standard handles.
  cases.push_back({
      .name = "outputs.files",
      .covers = "stdout and stderr files resolved against the working directory, standard input the null device",
      .folders = {"{game}\\data\\logs"},
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\ncwd=data\nstdout=logs/out.txt\nstderr=err.txt\n",
      .game = GameExpectation{
          .argv = {"{game}\\probe.exe"},
          .directory = "{game}\\data",
          .standardOutput = "disk",
          .standardError = "disk",
          .files = {{"{game}\\data\\logs\\out.txt", kProbeOutput}, {"{game}\\data\\err.txt", kProbeError}}},
  });
  // On Windows log.txt and ./LOG.txt are the same file, so comparing the two spellings as text
  // would miss it. The old contents are longer than the 26 bytes expected, so a file overwritten
  // but not emptied keeps a tail and fails. Emptying it a second time, or writing from two
  // separate positions, would damage the first line.
  cases.push_back({
      .name = "outputs.shared_file",
      .covers = "stdout and stderr on one file, spelled two ways: emptied once, the output then the error",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .files = {{"{game}\\log.txt", "old contents that must go away, longer than the new ones\n"}},
      .manifest = "exe=probe.exe\nstdout=log.txt\nstderr=./LOG.txt\n",
      .game = GameExpectation{.argv = {"{game}\\probe.exe"},
                              .directory = "{game}",
                              .standardOutput = "disk",
                              .standardError = "disk",
                              .files = {{"{game}\\log.txt", "probe stdout\nprobe stderr\n"}}},
  });
  // Only the topmost missing folder is checked: if {game}\no does not exist, nothing below it can.
  // The stream's kind is left at the default "char", and a game expectation in place of a box
  // means that the start must succeed.
  cases.push_back({
      .name = "outputs.missing_folder",
      .covers = "an output file in a folder that does not exist: the null device, no folder made, no box",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nstdout=no/such/folder/out.txt\n",
      .game = GameExpectation{.argv = {"{game}\\probe.exe"}, .directory = "{game}", .absent = {"{game}\\no"}},
  });
  // {LocalAppData} is for the launcher to resolve: expandPlaceholders does not know it and passes
  // it on, while {run} in the same line is filled in. The two lines differ in letter case and
  // slashes yet name one file, so both outputs are expected in it. The absent entries catch a
  // launcher that takes the braces for a folder name.
  cases.push_back({
      .name = "outputs.players_folder",
      .covers = "stdout and stderr below the player's own folder ({LocalAppData}): the missing folders made, "
                "nothing in the game folder",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nstdout={LocalAppData}/Tollvane Self-Test/{run}/logs/out.txt\n"
                  "stderr={localappdata}\\Tollvane Self-Test\\{run}\\logs\\out.txt\n",
      .game = GameExpectation{.argv = {"{game}\\probe.exe"},
                              .directory = "{game}",
                              .standardOutput = "disk",
                              .standardError = "disk",
                              .files = {{"{local}\\Tollvane Self-Test\\{run}\\logs\\out.txt",
                                         "probe stdout\nprobe stderr\n"}},
                              .absent = {"{game}\\{LocalAppData}", "{game}\\{localappdata}"}},
  });

  cases.push_back({
      .name = "start.handles_and_console",
      .covers = "all three streams on the null device, handles passed, no console window",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\n",
      .game = GameExpectation{.argv = {"{game}\\probe.exe"}, .directory = "{game}"},
  });
  // PROBE_HOLD_MS is set for the launcher but meant for the probe, which gets it because the game
  // inherits the launcher's environment. The hold must be long enough for the launcher's exit to
  // fall clearly before the game's end, and stay well under kCaseGameSeconds.
  cases.push_back({
      .name = "start.no_wait",
      .covers = "the launcher exits at once while the game runs on",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\n",
      .launcherEnvironment = {"PROBE_HOLD_MS=3000"},
      .game = GameExpectation{.argv = {"{game}\\probe.exe"}, .directory = "{game}"},
      .extra = Extra::GameOutlivesLauncher,
  });

  // The game's life: the launcher staying with the game where the manifest asks it to, as a
  // store's client or a game streamer waits for the program it started; the self-test waits for
  // the launcher as they do, with the launcher in a job of the self-test's own.
  cases.push_back({
      .name = "life.exit_status",
      .covers = "wait=game: the launcher stays until the game has ended, and exits with the game's status (3)",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nwait=game\n",
      .launcherEnvironment = {"PROBE_HOLD_MS=1500", "PROBE_EXIT_STATUS=3"},
      .game = GameExpectation{.argv = {"{game}\\probe.exe"}, .directory = "{game}", .launcherExit = 3},
      .extra = Extra::LauncherOutlivesGame,
  });
  // The game itself is given no hold time, so that waiting for the game's process alone would end
  // too early and fail. launcherExit stays 0, the game's status and not one of the child's.
  cases.push_back({
      .name = "life.child_keeps_waiting",
      .covers = "wait=game: a program the game started that runs on after the game keeps the launcher waiting",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nwait=game\n",
      .launcherEnvironment = {"PROBE_CHILD_MS=2000"},
      .game = GameExpectation{.argv = {"{game}\\probe.exe"}, .directory = "{game}"},
      .extra = Extra::LauncherOutlivesChild,
  });
  // No component is really missing: the probe just ends with that status. The launcher's exit
  // status is held as an int, so the expected value is the same 32 bits read as signed,
  // -1073741515.
  cases.push_back({
      .name = "life.watch_missing_component",
      .covers = "watch=10: a game that ends at once with 0xC0000135 gets message 7 (a component is missing), and the "
                "launcher exits with that status",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nwatch=10\n",
      .launcherEnvironment = {"PROBE_EXIT_STATUS=0xC0000135"},
      .box = BoxExpectation{.message = 7,
                            .reason = BoxText::MissingComponent,
                            .status = "0xC0000135",
                            .launcherExit = static_cast<int>(0xC0000135u)},
  });
  // No probe is copied, as the script never gets as far as a game. 0x2331 is 9009 in decimal (8192
  // + 768 + 48 + 1), and the box is expected to show both forms.
  cases.push_back({
      .name = "life.watch_script_9009",
      .covers = "watch=10: a start.bat whose program is missing ends with 9009: message 7 says so, and the launcher "
                "exits with 9009",
      .files = {{"{game}\\start.bat", kMissingProgramScript}},
      .manifest = "exe=start.bat\nwatch=10\n",
      .box = BoxExpectation{.message = 7,
                            .reason = BoxText::ScriptProgramMissing,
                            .status = "0x00002331 (9009)",
                            .launcherExit = 9009},
  });
  // The hold of 500 ms gives the launcher something to outlive; with a game that ended at once,
  // staying and leaving early could hardly be told apart.
  cases.push_back({
      .name = "life.watch_quick_zero",
      .covers = "watch=10: a game that ends at once with status 0 gets no box; the launcher exits 0 once it has ended",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nwatch=10\n",
      .launcherEnvironment = {"PROBE_HOLD_MS=500"},
      .game = GameExpectation{.argv = {"{game}\\probe.exe"}, .directory = "{game}"},
      .extra = Extra::LauncherOutlivesGame,
  });
  // Three starts are the fewest that fill all three files. After the first, game.log holds session
  // 1; the second moves it to game.1.log; the third moves it on to game.2.log, session 2 to
  // game.1.log, and writes session 3 to game.log. Shifting in the wrong order would overwrite
  // session 1.
  cases.push_back({
      .name = "life.keep_two",
      .covers = "keep=2 after three starts: game.log holds the last session, game.1.log and game.2.log the two before",
      .folders = {"{game}\\logs"},
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nstdout=logs/game.log\nkeep=2\n",
      .starts = {{"PROBE_STDOUT=session 1"}, {"PROBE_STDOUT=session 2"}, {"PROBE_STDOUT=session 3"}},
      .game = GameExpectation{.argv = {"{game}\\probe.exe"},
                              .directory = "{game}",
                              .standardOutput = "disk",
                              .files = {{"{game}\\logs\\game.log", "session 3\n"},
                                        {"{game}\\logs\\game.1.log", "session 2\n"},
                                        {"{game}\\logs\\game.2.log", "session 1\n"}}},
  });
  // The expectations are of the last start, so standardOutput keeps its default "char" for the
  // second game, while the file checked is the first game's log. Its late line proves that the
  // first game could still write after the second start. The hold of 3000 ms has to cover that
  // whole second start.
  cases.push_back({
      .name = "life.running_log_intact",
      .covers = "a second start while the game still writes its log leaves that log whole; the second game's output "
                "goes to the null device",
      .folders = {"{game}\\logs"},
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nstdout=logs/game.log\n",
      .starts = {{"PROBE_STDOUT=session 1", "PROBE_HOLD_MS=3000", "PROBE_LATE_OUTPUT=1"}, {"PROBE_STDOUT=session 2"}},
      .overlapping = true,
      .game = GameExpectation{.argv = {"{game}\\probe.exe"},
                              .directory = "{game}",
                              .files = {{"{game}\\logs\\game.log", "session 1\nprobe stdout late\n"}}},
  });

  // A game folder deeper than 260 characters.
  cases.push_back({
      .name = "long_path.launcher_folder",
      .covers = "launcher and launch.txt in a folder of more than 260 characters, the game on a short path",
      .layout = Layout::DeepFolder,
      .copies = {{KitFile::Probe, "{short}\\probe.exe"}},
      .manifest = "exe={short}\\probe.exe\ncwd={short}\narg=save/slot1\nstdout={game}\\out.txt\n",
      .game = GameExpectation{.commandLine = "\"{short}\\probe.exe\" [[{game}\\save\\slot1]]",
                              .argv = {"{short}\\probe.exe", "{game}\\save\\slot1"},
                              .directory = "{short}",
                              .standardOutput = "disk",
                              .files = {{"{game}\\out.txt", kProbeOutput}}},
  });
  // Five folders of 50 characters with their separators make 255, and \Game adds 5, so the path
  // reaches 260 before the case folder's own path is counted. Unlike the row above, the program
  // and its working directory lie there too, not only the launcher and the files it opens.
  cases.push_back({
      .name = "long_path.game_folder",
      .covers = "the game too, and its working directory, in the folder of more than 260 characters",
      .layout = Layout::DeepFolder,
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nstdout=out.txt\n",
      .game = GameExpectation{.argv = {"{game}\\probe.exe"},
                              .directory = "{game}",
                              .standardOutput = "disk",
                              .files = {{"{game}\\out.txt", kProbeOutput}}},
  });
  // No game is copied, so the launch fails with message 5. The expected path is the full one, so a
  // box that shortened it would fail.
  cases.push_back({
      .name = "long_path.box",
      .covers = "the box names a missing game in the folder of more than 260 characters, whole",
      .layout = Layout::DeepFolder,
      .manifest = "exe=game.exe\n",
      .box = BoxExpectation{.message = 5, .path = "{game}\\game.exe"},
  });

  // Every failure the box reports on a real system. (The two others, the launcher's own path not
  // obtainable and a path without a folder, cannot be brought about on a working Windows.)
  cases.push_back({
      .name = "failure.not_built",
      .covers = "no installer\\launch.txt: message 3",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .box = BoxExpectation{.message = 3},
  });
  // The bytes FF and FE never occur in UTF-8. The exe line before them is good and the probe
  // exists, so only the encoding can bring up the box: the whole file is refused, not just the bad
  // line.
  cases.push_back({
      .name = "failure.not_utf8",
      .covers = "a launch.txt that is not UTF-8: message 3",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\n\xFF\xFE\n",
      .box = BoxExpectation{.message = 3},
  });
  // Four near misses: a comment, capitals, a blank before the key and a blank before the equals
  // sign. The probe is in place, so a launcher that accepted one of them would start a game
  // instead of showing the box.
  cases.push_back({
      .name = "failure.no_exe",
      .covers = "no exe line the launcher reads (comments, EXE=, a leading blank): message 4",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "# exe=probe.exe\nEXE=probe.exe\n exe=probe.exe\nexe =probe.exe\n",
      .box = BoxExpectation{.message = 4},
  });
  cases.push_back({
      .name = "failure.missing",
      .covers = "exe names a file that is not there: message 5",
      .manifest = "exe=game.exe\n",
      .box = BoxExpectation{.message = 5, .path = "{game}\\game.exe"},
  });
  // The folder is made first, so a check that merely asks whether the path exists would let it
  // through and fail later with another message.
  cases.push_back({
      .name = "failure.exe_is_folder",
      .covers = "exe names a folder: message 5",
      .folders = {"{game}\\bin"},
      .manifest = "exe=bin\n",
      .box = BoxExpectation{.message = 5, .path = "{game}\\bin"},
  });
  // The box needs a program that is there, so that the start itself fails: 267 is the Windows
  // error for an invalid directory name. stdout is given as a full path because a relative one
  // would be resolved against the missing cwd. The empty file shows that outputs are opened before
  // the start is tried.
  cases.push_back({
      .name = "failure.cannot_start",
      .covers = "a cwd that does not exist: message 6 with the system's text; the output file made, empty",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\ncwd=no/such/folder\nstdout={game}\\out.txt\n",
      .box = BoxExpectation{.message = 6, .path = "{game}\\probe.exe", .osError = 267, .created = {{"{game}\\out.txt", ""}}},
  });
  // A line break ends a command for cmd.exe even within quotes, so such an argument cannot be
  // passed on and the launch is refused. The reason is the launcher's own, hence fixed and not
  // osError. With created left empty nothing new may appear in the game folder, which covers
  // pwned.txt without an absent list.
  cases.push_back({
      .name = "failure.batch_line_break",
      .covers = "a forwarded argument with a line break for start.bat: message 6, nothing started",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .files = {{"{game}\\start.bat", kBatchScript}},
      .manifest = "exe=start.bat\nforward=arguments\n",
      .launcherArguments = "ok \"a\r\necho INJECTED>pwned.txt\"",
      .box = BoxExpectation{.message = 6, .path = "{game}\\start.bat", .fixed = &kInvalidBatchArguments},
  });
  // {too-long} alone uses up the 32,767 characters, so with the program's path before it the line
  // is over the limit however short the game folder is.
  cases.push_back({
      .name = "failure.line_too_long",
      .covers = "a command line beyond 32,767 characters: message 6, refused before the start",
      .copies = {{KitFile::Probe, "{game}\\probe.exe"}},
      .manifest = "exe=probe.exe\nverbatim={too-long}\n",
      .box = BoxExpectation{.message = 6, .path = "{game}\\probe.exe", .osError = 206},
  });
  // The installer's language choice: a launcher with a French table shows the box in French,
  // whatever the display language; one without keeps the display language's words.
  cases.push_back({
      .name = "failure.box_language",
      .covers = "a language=fr line: the box in French where the launcher has a French table, else as ever",
      .manifest = "exe=game.exe\nlanguage=fr\n",
      // French without a region, France's, then the other regions' by id, then [default].
      .box = BoxExpectation{.message = 5,
                            .path = "{game}\\game.exe",
                            .language = {0x000C, 0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C, 0x0000}},
  });

  // The missing game is just a way to bring up a box; what the case tests comes from extra, with
  // the names from plantedDllNames().
  cases.push_back({
      .name = "box.planted_dll",
      .covers = "a DLL planted in the game folder under a name the box loads is not loaded",
      .manifest = "exe=game.exe\n",
      .box = BoxExpectation{.message = 5, .path = "{game}\\game.exe"},
      .extra = Extra::PlantedDlls,
  });
  return cases;
}

}  // namespace

// The span does not own its names, so the array behind it has to be static; a plain local one
// would be gone on return.
std::span<const std::string_view> plantedDllNames() {
  // The size has to follow the list: one name too many does not compile, one too few leaves an
  // empty view at the end, which would be handed out as a DLL name.
  static constexpr std::array<std::string_view, 9> kNames = {
      "uxtheme.dll",     "dwmapi.dll",       "TextShaping.dll", "TextInputFramework.dll", "CoreMessaging.dll",
      "CoreUIComponents.dll", "wintypes.dll", "comctl32.dll", "winmm.dll"};
  return kNames;
}

// The static local is built by the first call, once even if threads race for it, and never changes
// afterwards. Spans and row pointers taken from it therefore stay valid until the program ends.
std::span<const Case> selfTestCases() {
  static const std::vector<Case> cases = makeCases();
  return cases;
}

// Compares the whole name, letter case included, and returns the first match, so names must be
// unique for each row to be reachable. The result is null when no row has the name; callers must
// check it. The row belongs to the table and must not be deleted.
const Case* findCase(std::string_view name) {
  for (const Case& row : selfTestCases()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Each row gives its name on a line of its own, then what it covers, indented by four blanks.
// Nothing is added between a wrapped text and the next name, so the list counts on
// console::wrapped to end its text with a line break.
std::string caseListText() {
  std::string text;
  for (const Case& row : selfTestCases()) {
    text += std::string(row.name) + "\n" + console::wrapped(row.covers, "    ");
    // Null means that no difference is recorded for this case, and the line about Wine is left
    // out.
    if (const WineDifference* difference = wineDifference(row.name)) {
      text += console::wrapped("Under " + difference->wines() + ": " + std::string(difference->reason), "    ");
    }
  }
  return text;
}

// Goes through the text once, from left to right, and never looks again at what it has put in, so
// a folder whose own name contains {run} stays as it is. With the game folder C:\T\Game,
// {game}\bin becomes C:\T\Game\bin. Braces that form no known placeholder are copied, which lets
// {LocalAppData} through to the launcher.
std::string expandPlaceholders(std::string_view text, const CaseFolders& folders) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (text.starts_with("{game}")) {
      out += folders.game;
      // The number removed here and in the branches below is the placeholder's length with its
      // braces, counted by hand; it must change with the name, or part of the text is lost or left
      // over.
      text.remove_prefix(6);
    } else if (text.starts_with("{short}")) {
      out += folders.shortFolder;
      text.remove_prefix(7);
    } else if (text.starts_with("{run}")) {
      out += folders.run;
      text.remove_prefix(5);
    } else if (text.starts_with("{local}")) {
      // The closing brace is part of the match, so {localappdata} does not end up here and is
      // copied unchanged.
      out += folders.localAppData;
      text.remove_prefix(7);
    } else if (text.starts_with("{too-long}")) {
      out.append(32767, 'a');
      text.remove_prefix(10);
    } else {
      // Copies single bytes, which keeps text beyond ASCII whole: in UTF-8 no byte of a longer
      // character equals the brace that starts a placeholder.
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

std::string expandCommandLine(std::string_view pattern, const CaseFolders& folders) {
  std::string out;
  while (!pattern.empty()) {
    std::size_t open = pattern.find("[[");
    // Without an opening mark, close becomes npos as well, so the one test below covers both a
    // missing pair and an opening mark that is never closed. In either case the rest is expanded
    // as plain text, marks and all.
    std::size_t close = open == std::string_view::npos ? open : pattern.find("]]", open + 2);
    if (close == std::string_view::npos) {
      out += expandPlaceholders(pattern, folders);
      break;
    }
    out += expandPlaceholders(pattern.substr(0, open), folders);
    std::string argument = expandPlaceholders(pattern.substr(open + 2, close - open - 2), folders);
    // Decided on the expanded text, since the blank may come from the folder and not from the
    // pattern. An empty argument needs the quotes too, or it would vanish from the line.
    bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    // Only puts quotes around the text and escapes nothing inside, so [[ ]] suits paths without a
    // quote or a trailing backslash; other arguments are written out in the row as expected.
    out += quoted ? "\"" + argument + "\"" : argument;
    // Drops the handled part with its closing mark. At least four characters go each time, so the
    // loop ends.
    pattern.remove_prefix(close + 2);
  }
  return out;
}

}  // namespace tollvane::selftest
