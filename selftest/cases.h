// The self-test's cases: what each one lays out in a fresh folder, how it starts the launcher, and
// what the game or the failure box must then show. One row per case; the runner, the console
// table, the JUnit file and the kit's README all take the cases from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/box_texts.h"
#include "platform/errors.h"

namespace tollvane::selftest {

// A row's texts may name these folders; the runner fills them in when the case runs:
//   {game}   the game folder: it holds the launcher and installer\launch.txt
//   {short}  a short folder beside the case's files (the long-path cases put the game there)
//   {run}    a name of this run's own, for files the launcher makes in the player's folders
//   {local}  the player's local folder (%LOCALAPPDATA%), where those files are looked for
// and, in a manifest only, {too-long}: an argument of 32,767 characters, more than a whole
// command line may hold. In an expected command line, [[text]] is one argument as the launcher
// writes a path: in double quotes when it holds a blank or a tab (a player's %TEMP% may).

// Where the game folder lies in the case's folder.
enum class Layout : std::uint8_t {
  Plain,       // <case>\Game, or <case>\<gameFolderName>
  DeepFolder,  // <case>\ and five folders of 50 characters, then Game: more than 260 in all
};

// Rows are written with designated initializers and leave most members out: every member has an
// initializer of its own, so that each left out is plainly empty.

// The kit's files a case copies.
enum class KitFile : std::uint8_t { Probe, Marker };

struct PlacedCopy {
  KitFile file{};
  std::string_view path{};  // full path, with placeholders
};

struct PlacedFile {
  std::string_view path{};  // full path, with placeholders
  std::string_view bytes{};
};

// What the probe game must report, and what must be on disk once it has ended.
struct GameExpectation {
  std::string_view commandLine{};        // exact; empty: not compared
  std::vector<std::string_view> argv{};  // the program first
  // The game is started by a batch script, through cmd.exe: only the C runtime's reading of its
  // arguments is the launcher's to keep (CommandLineToArgvW reads a doubled quote otherwise), and
  // its standard handles are cmd.exe's, not passed by the launcher.
  bool throughBatchScript = false;
  std::string_view directory{};
  // NAME=VALUE strings the game must have, each name once (in any letter case) and spelled so.
  std::vector<std::string_view> environment{};
  bool environmentKept = false;    // every variable the launcher had reaches the game unchanged
  bool environmentExact = false;   // and no other one
  bool environmentSorted = false;  // in the order of names, ignoring case
  std::string_view standardOutput = "char";  // the handle's kind: "char" (the null device) or "disk"
  std::string_view standardError = "char";
  std::vector<PlacedFile> files{};         // must exist afterwards, with exactly these bytes
  std::vector<std::string_view> absent{};  // must not exist afterwards
  int launcherExit = 0;                    // the launcher's exit status (with wait=game, the game's)
};

// The failure box that must appear, one only, and the exit status after it.
struct BoxExpectation {
  std::uint8_t message = 0;             // the README's message number, 3 to 7
  std::string_view path{};              // messages 5 and 6
  std::int32_t osError = 0;             // message 6: the system's error ...
  const ErrorMessage* fixed = nullptr;  // ... or one of the launcher's own
  // Files the launch creates, with exactly these bytes; nothing else in the game folder changes.
  std::vector<PlacedFile> created{};
  // The manifest's language line, written out: the language ids of that language's tables in the
  // order the box looks in them, [default] last. Empty: the manifest names no language, and the
  // player's display language decides.
  std::vector<std::uint16_t> language{};
  // Message 7, the game stopped right after it started: the sentence for its status, and the
  // status as the box writes it ("0xC0000135").
  std::optional<BoxText> reason{};
  std::string_view status{};
  int launcherExit = 1;  // after message 7, the game's status
};

// What a few cases do beyond laying out, launching and comparing.
enum class Extra : std::uint8_t {
  None,
  // The game holds on for a while: the launcher must have exited before it ends.
  GameOutlivesLauncher,
  // The game holds on for a while: the launcher must stay until it has ended.
  LauncherOutlivesGame,
  // The game starts a program that outlives it: the launcher must stay until that has ended too.
  LauncherOutlivesChild,
  // The kit's marker DLL planted in the game folder under the names of DLLs a box loads, first
  // beside a program that shows a box without protection (which must load one), then beside the
  // launcher (which must load none).
  PlantedDlls,
};

struct Case {
  std::string_view name{};    // group.case, as the console table and the JUnit file show it
  std::string_view covers{};  // one line: what the case shows
  Layout layout = Layout::Plain;
  std::string_view gameFolderName = "Game";
  std::vector<std::string_view> folders{};  // made first, full paths with placeholders
  std::vector<PlacedCopy> copies{};
  std::vector<PlacedFile> files{};
  std::optional<std::string_view> manifest{};  // installer\launch.txt; nothing: no installer folder
  std::string_view launcherArguments{};        // after the launcher's quoted path and one blank
  std::vector<std::string_view> launcherEnvironment{};  // NAME=VALUE added to the launcher's own
  // More than one start: the launcher is started once per entry, each entry's NAME=VALUE added for
  // that start; each start after the launcher before it has exited and its game has ended, or,
  // `overlapping`, while that game still runs. What the case expects is of the last start.
  std::vector<std::vector<std::string_view>> starts{};
  bool overlapping = false;
  std::optional<GameExpectation> game{};
  std::optional<BoxExpectation> box{};
  Extra extra = Extra::None;
};

// How long what the launcher started may run on after the launcher has exited, before the
// self-test ends it (and the case fails).
inline constexpr int kCaseGameSeconds = 30;

// Every case, in the order the table shows them.
std::span<const Case> selfTestCases();
const Case* findCase(std::string_view name);

// Every case with what it shows and, where Wine behaves otherwise, why: --list prints it, and the
// kit's README holds it.
std::string caseListText();

// The batch script the batch cases start: it hands every argument on to the probe beside it.
inline constexpr std::string_view kBatchScript = "@\"%~dp0probe.exe\" %*\r\n";

// A batch script whose program is missing: cmd.exe ends it with 9009. The line that starts the
// program is not the last one: Wine 10's cmd.exe exits with 1 after a script of that line alone
// (the errorlevel is 9009 all the same), Windows' and Wine 8's with 9009 either way.
inline constexpr std::string_view kMissingProgramScript = "@\"%~dp0no-such-game.exe\" %*\r\n@rem the game ends here\r\n";

// The names under which the planted-DLL case puts the marker DLL in the game folder: DLLs that
// showing a box can bring in, none of them among the known DLLs of current Windows (which are
// never searched for) nor imported by the launcher or the self-test at start. The case's control
// shows which of them a box really loads on the machine.
std::span<const std::string_view> plantedDllNames();

// The folders a running case fills in.
struct CaseFolders {
  std::string game;
  std::string shortFolder;
  std::string run;
  std::string localAppData;
};

// The folder below the player's local folder in which a case's files of this run lie
// ({local}\Tollvane Self-Test\{run}), removed after the case.
inline constexpr std::string_view kPlayersFolderFiles = "{local}\\Tollvane Self-Test\\{run}";

// A text of a row with {game}, {short}, {run}, {local} and {too-long} filled in.
std::string expandPlaceholders(std::string_view text, const CaseFolders& folders);

// An expected command line: placeholders filled in, and each [[argument]] quoted when it holds a
// blank or a tab.
std::string expandCommandLine(std::string_view pattern, const CaseFolders& folders);

}  // namespace tollvane::selftest
