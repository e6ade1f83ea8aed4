/*
 * Keeps the constant table of finding codes, one row per code, with the severity a finding has by
 * default, when it arises, what to do about it and an example. Callers reach the rows in place, as
 * a span over the whole table or as a pointer to the row of one code, or get them copied out as
 * the text of a Markdown table. Two small functions turn a severity into its word and back, and
 * the Markdown takes its words from the first of them, so both spell a severity alike. Nothing
 * here changes at run time, so the functions can be called in any order and from several threads.
 */
#include "check/findings.h"

#include <algorithm>
#include <array>

namespace tollvane::check {
namespace {

// Short names for the severity column keep each row's code, severity and title close together.
// They must be constexpr because the constexpr table below is initialised from them, and the
// unnamed namespace keeps such short names from clashing with other source files. Rows marked E
// describe what stops or spoils the start whenever the finding applies, such as a missing manifest
// or exe.
constexpr Severity E = Severity::Error;
// The severity in a row is only the default. The titles of TV003, TV036, TV071 and TV072 each name
// a case that counts as an error although the row says W; the check that finds such a case has to
// pass that severity itself, through the optional last parameter of Checking::add. When such a
// case changes, change the title with it.
constexpr Severity W = Severity::Warning;
// A note can be raised in the same way: TV017 is a note here, and its title makes it a warning
// when the bare exe name cannot be checked.
constexpr Severity N = Severity::Note;

// The columns go by position: code, severity, title, advice, example. Four of the five are string
// literals, so two texts in the wrong order still compile. Long texts are adjacent literals that
// the compiler joins, so each piece but the last needs its own blank at the break. Codes must be
// unique, since a lookup stops at the first match, and stable, since manifests name them in
// "tollvane-check: ignore" comments. Limits in the texts, such as 260 or 8191 characters, are mere
// words: a check that changes its limit needs its row changed by hand.
constexpr FindingRule kRules[] = {
    {"TV001", E, "the manifest is missing or cannot be read (message 3)",
     "The launcher shows \"The game has not been built yet.\" when it cannot read installer/launch.txt. Have the "
     "installer write the file there.",
     "no `installer/launch.txt`, or a folder of that name"},
    {"TV002", E, "the manifest is not valid UTF-8 (message 3); says where the first bad byte is, or that it is UTF-16 or UTF-32",
     "The launcher reads the manifest only as UTF-8 and treats any other file as missing. Save it as UTF-8 (PowerShell 5 "
     "and some installer functions write UTF-16 unless told otherwise).",
     "`arg=caf\\xE9` saved as Latin-1; a file written by PowerShell 5's `Out-File`"},
    {"TV003", W, "the file starts with a byte-order mark (an error when it hides a first-line key)",
     "A byte-order mark becomes part of the first line, so a key on that line is not recognised. Save the file as "
     "UTF-8 without a BOM, or put a comment line first.",
     "\"UTF-8 with BOM\" and `exe=game.exe` on line 1"},
    {"TV004", E, "a carriage return inside a line (CR-only line ends run lines together)",
     "Only a line feed ends a line, so lines ended by a carriage return alone are read as one line. Save the file "
     "with LF or CR LF line ends.",
     "`exe=game.exe␍arg=x␍`"},
    {"TV010", E, "no effective `exe` line (message 4)",
     "Without an exe line the launcher has nothing to start and shows \"launch.txt names no game executable\". Add "
     "exe=path/to/game.exe.",
     "only `EXE=game.exe`"},
    {"TV011", E, "the `exe` does not exist in the folder, or is a folder or a link to one (message 5)",
     "The launcher shows \"... is missing.\" when the exe is not a regular file. Ship the game there or correct the "
     "path.",
     "`exe=bin/game.exe` with no `bin`"},
    {"TV012", E,
     "the `exe` is no Windows program the system can start: no `MZ`/`PE` header, built for another machine (ARM64, …), "
     "or a DLL (message 6)",
     "The system refuses to start such a file and the player sees \"Could not start ...\". Ship the game's 64-bit or "
     "32-bit Windows executable.",
     "`exe=game.dll`"},
    {"TV013", W, "a path matches a file or folder only when letter case is ignored (Linux tool)",
     "Windows ignores letter case, so the launcher finds the file, but the name differs from the one shipped. Write "
     "the name as it is in the folder.",
     "`exe=Bin/Game.EXE` for `bin/game.exe`"},
    {"TV015", E, "the working directory does not exist in the folder or is a file, so the start fails with os error 267 (message 6)",
     "The system cannot start a program in a working directory that is not a folder. Have the installer create it, "
     "or correct the cwd line.",
     "`cwd=save` with no `save`"},
    {"TV017", N, "the `exe` is a bare name, searched for at start in the system folders and the player's `PATH` (a warning when it cannot be checked)",
     "A bare name may find another program on the player's machine. Name the exe by its path in the game folder.",
     "`exe=C:game.exe`"},
    {"TV018", W,
     "the launcher is given arguments (`--launcher-arguments`, `--launcher-command-line`), but no `forward=arguments` "
     "line passes them on",
     "Without forward=arguments the launcher ignores its own command line, so what a store or shortcut adds never "
     "reaches the game. Add forward=arguments if the game needs those arguments.",
     "`--launcher-arguments '-AUTH_PASSWORD=…'` and no `forward` line"},
    {"TV019", W,
     "with `--launcher-command-line`: the line starts, unquoted, with a path that ends in the launcher's name but is "
     "not its own path, so the launcher takes its arguments from the first blank on",
     "A caller that leaves the quotes out of a program path with blanks gives the launcher a command line that "
     "the system reads only up to the first blank. The launcher recognises its own full path written that way, "
     "in any letter case, but no other: quote the path where the shortcut or store entry is made, or check that "
     "the install root is where the launcher lies.",
     "`C:\\Program Files\\Other\\tollvane.exe -x` for a launcher in `C:\\Games\\X`"},
    {"TV020", E, "a known key except for case or blanks around it: ignored by the launcher",
     "Keys are compared byte for byte, so the launcher ignores the line. Write the key in lower case, with no blank "
     "before or after it, and no blank after the `=`.",
     "`EXE=`, ` exe=`, `exe =`"},
    {"TV021", W, "an unknown key; the nearest known key is suggested",
     "The launcher ignores lines with other keys. Remove the line or use one of exe, cwd, arg, verbatim, env, stdout, "
     "stderr, forward, language.",
     "`foo=x`"},
    {"TV022", W, "a line without `=` that is not a comment",
     "The launcher ignores it. Start a comment with `#`, or write key=value.",
     "`just text`"},
    {"TV023", W, "a repeated single-value key (`exe`, `cwd`, `stdout`, `stderr`, `language`, `wait`, `watch`, `keep`); names the line that wins",
     "Only the last line of such a key counts. Remove the line that does not.",
     "`exe=old.exe` then `exe=game.exe`"},
    {"TV024", W, "a line that starts with `;`, which is no comment in this format",
     "Only `#` starts a comment; a `;` line is an unknown key or a line without `=`, ignored only by chance. Start "
     "comments with `#`.",
     "`; exe=old/game.exe`"},
    {"TV025", E, "an unknown key that is a misspelling of a known one: the launcher drops what was meant",
     "The key is one or two letters from a known key (a swapped pair counts as one), so the line was surely meant "
     "for that key, and the launcher ignores it. Correct the key.",
     "`args=x`, `evn=A=1`, `stdot=log.txt`"},
    {"TV026", W, "a value in quotes: quotes are not syntax, so they become part of the value",
     "The game receives the quotes, or the path includes them. Remove the quotes; a value runs to the end of the "
     "line, blanks included.",
     "`arg=\"C:\\Games\\X\\data\\game.cfg\"`, `exe=\"bin/game.exe\"`"},
    {"TV027", W, "a `# tollvane-check:` comment the tool cannot read",
     "An inline directive is `# tollvane-check: ignore CODE[,CODE…]` on the line before the one it concerns. Correct "
     "it, or it ignores nothing.",
     "`# tollvane-check: ignore TV999`"},
    {"TV028", W, "a `forward` line whose value is not `arguments`: the launcher ignores it",
     "Only forward=arguments passes the launcher's own arguments on to the game; any other value, in other case or "
     "with a blank, does nothing. Write forward=arguments, or remove the line.",
     "`forward=Arguments`, `forward=args`"},
    {"TV029", W,
     "a `language` value the box cannot use: no language tag the launcher knows, or (with `--launcher`) one it holds "
     "no table for; the box then follows the player's display language",
     "The box speaks the installer's language only where the launcher has a table for that tag or its language. "
     "Write a tag as the messages file's sections name them (de, pt-BR, zh-CN), and give the launcher a section for "
     "it.",
     "`language=german`, `language=pt_BR`; `language=pt-BR` for a launcher without Portuguese"},
    {"TV030", W, "a relative `arg` that looks like a switch; shows the path it becomes",
     "Every arg is a path, resolved against the game folder. Write a switch as a verbatim line, which is passed as "
     "written.",
     "`arg=-windowed`, `arg=/fullscreen`, `arg=--mode=fast`, `arg=+set`"},
    {"TV031", W, "an empty `arg`: the game receives the game folder",
     "Remove the line if no argument is meant; verbatim= passes an empty argument.",
     "`arg=`"},
    {"TV032", W, "an `exe`, `cwd` or `arg` value that starts with a blank",
     "A blank after `=` belongs to the value and so to the path. Remove it.",
     "`exe= game.exe`"},
    {"TV033", W, "a relative value that leaves its folder: `..` past it, a piece starting with `\\`, a piece with a drive",
     "Such a path depends on where the game is installed. Name a path inside the folder, or an absolute one.",
     "`arg=../Other/x.cfg`, `arg=\\Tools\\t.cfg`, `arg=D:tools/t.cfg`"},
    {"TV034", N, "a relative `arg` that looks like a file name but names nothing in the game folder; the nearest name is suggested",
     "The game receives a path to a file that is not shipped. Correct the name, unless the game creates the file "
     "itself.",
     "`arg=data/level1.mpa` beside `data/level1.map`"},
    {"TV035", W, "a `verbatim` value that starts with a blank",
     "A blank after `=` belongs to the value, so the game receives an argument that starts with it. Remove it.",
     "`verbatim= -windowed`"},
    {"TV036", W,
     "a first piece in braces that is none of the player's folders but looks like one; the nearest is suggested (an "
     "error when only blanks, `_` or `-` tell it from one)",
     "Only {LocalAppData}, {RoamingAppData}, {SavedGames} and {Documents} start at the player's folders; any other "
     "first piece is a folder of that name in the game folder, or the working directory for stdout and stderr. "
     "Write the folder's name as the suggestion shows it.",
     "`stdout={AppData}/X/log.txt`, `stdout={LocalAppdata }/X/log.txt`, `cwd={Saved Games}/X`"},
    {"TV037", W, "one of the player's folders as a piece that is not the value's first: taken literally",
     "{LocalAppData} and the others start at the player's folder only as a value's first piece; anywhere else they "
     "are a folder of that name. Start the value with it.",
     "`stdout=logs/{LocalAppData}/out.txt`, `arg=C:\\Games\\{Documents}\\x.ini`"},
    {"TV038", W, "a `verbatim` value with several switches: a blank, then a piece such as `-x`, `--x`, `/x` or `+x`",
     "A verbatim line is one argument, blanks included, so the game receives the switches as one argument. Write "
     "each switch, with its own values, on a verbatim line of its own.",
     "`verbatim=-windowed +connect 1.2.3.4`"},
    {"TV039", W,
     "one of the player's folders in an `env` or `verbatim` value where the launcher does not read it: not the "
     "first piece of the value, nor of the text after its first `=`",
     "In an env or verbatim value, {LocalAppData} and the others start a path at the player's folder only at the "
     "value's start or right after its first `=` (`verbatim=-savedir={SavedGames}/X`, `env=SAVES={SavedGames}/X`); "
     "after a blank, a quote or a later `=` the game receives the name itself. Move it there, or give a switch and "
     "its path a verbatim line each.",
     "`verbatim=-savedir {SavedGames}/X`, `verbatim=-savedir=\"{SavedGames}/X\"`, `env=OPTS=-a=1 -log={LocalAppData}/X`"},
    {"TV040", W, "an `env` line without a second `=` (ignored)",
     "The launcher adds nothing for it. Write env=NAME=value; env=NAME= sets the variable empty.",
     "`env=DEBUG`"},
    {"TV041", W, "an `env` name that is empty or holds control characters",
     "No program reads such a variable. Use letters, digits and `_`.",
     "`env==x`"},
    {"TV042", N, "an `env` line that replaces a variable Windows or the game's runtime relies on",
     "Keep it only if the game needs exactly this value.",
     "`env=PATH=C:\\Tools`, `env=TEMP=…`"},
    {"TV043", W, "a `%NAME%` in an `env`, `arg`, `verbatim` or path value: nothing expands it",
     "The launcher passes values as written; the game receives `%NAME%` itself. Write the value out, or have the "
     "installer write it.",
     "`env=SAVES=D:\\%USERNAME%\\X`, `verbatim=-name=%USERNAME%`"},
    {"TV044", W,
     "a path value that starts with `%LOCALAPPDATA%`, `%APPDATA%`, `%USERPROFILE%` or `%TEMP%`, or an `env` or "
     "`verbatim` value with one at its start or right after its first `=`; the player's folder to write instead is "
     "suggested",
     "Nothing expands the variable: the launcher takes it as a folder of that name, and passes an env or verbatim "
     "value as written. Write the player's folder as the launcher names it, {LocalAppData}/… for %LOCALAPPDATA% (and "
     "%TEMP%, which lies in it), {RoamingAppData}/… for %APPDATA%, {Documents}/… or {SavedGames}/… below "
     "%USERPROFILE%: the launcher starts it at that folder of the player who starts the game (and, in a path value, "
     "creates the folders below it).",
     "`stdout=%LOCALAPPDATA%\\X\\log.txt`, `arg=%TEMP%/x.log`, `verbatim=-savedir=%USERPROFILE%\\Saved Games\\X`"},
    {"TV050", W, "the folder of `stdout` or `stderr` does not exist, so that stream is discarded",
     "The launcher opens the output file just before the start and discards the stream when it cannot. Have the "
     "installer create the folder; note that the value is resolved against the working directory.",
     "`stdout=logs/out.txt` with no `logs`"},
    {"TV051", N, "`stdout` and `stderr` name the same file (both streams go into it, in order)",
     "Both streams are written into the one file. Name two files to keep them apart.",
     "both `logs/out.txt`"},
    {"TV052", W, "`stdout` or `stderr` names a folder, so that stream is discarded",
     "A folder cannot be opened as a file. Name a file.",
     "`stdout=` (the working directory)"},
    {"TV053", W,
     "`stdout` or `stderr` lies under `C:\\Program Files`, which a player without administrator rights cannot write: "
     "write it under the player's own folders, `{LocalAppData}/…`",
     "The output file cannot be created there, so the stream is discarded. Write it under the player's own folders, "
     "`stdout={LocalAppData}/<studio>/<game>/logs/out.txt`, which the launcher creates at start for each player; or a "
     "folder the installer makes writable.",
     "`stdout=C:\\Program Files\\X\\log.txt`"},
    {"TV060", N, "the `exe` is a batch script: it runs through the command interpreter, which reads the script's path as written",
     "A `%` in the script's path would be expanded. Prefer a program.",
     "`exe=start.bat`"},
    {"TV061", E, "a batch script argument holds a line break: the launcher refuses to start it (message 6)",
     "The command interpreter would run what follows the line break. Remove the carriage return.",
     "`exe=start.bat`, `arg=a␍b`"},
    {"TV062", W, "the batch script's path holds `%`, which the command interpreter expands",
     "Another file may run. Rename the folder or script.",
     "`exe=100%/start.cmd`"},
    {"TV063", E, "the batch command line would pass 8191 characters, which the launcher refuses (message 6, os error 206)",
     "cmd.exe runs no longer line. Use fewer or shorter arguments, or a program instead of a batch script.",
     "many long `arg` lines for a script"},
    {"TV064", E, "any other reason the launcher cannot build the start (message 6)",
     "The player sees \"Could not start ...\". Correct the exe, env or cwd lines.",
     "`env=A=x` with a U+0000 in it"},
    {"TV065", E,
     "the command line would be longer than 32,766 characters, the system's limit, which the launcher refuses "
     "(message 6, os error 206)",
     "CreateProcessW takes no longer line (32,767 with its terminating NUL). Use fewer or shorter arguments; with "
     "forward=arguments the launcher's own arguments count too.",
     "many long `arg` lines"},
    {"TV066", W,
     "a batch script argument holds `\"`: a game that reads its arguments with the C runtime and one that uses "
     "`CommandLineToArgvW` split what the script hands on differently",
     "cmd.exe needs a `\"` doubled within quotes; the C runtime reads it back as one, CommandLineToArgvW ends the "
     "quotes there, so the argument's boundaries move for such a game. Start the game's program directly, or leave "
     "`\"` out of the arguments.",
     "`exe=start.bat`, `verbatim=say \"hi\" ^ ok!`"},
    {"TV067", W,
     "a batch script argument holds `%`: Wine's command interpreter does not read the launcher's escape for it, so "
     "under Wine the `%` and what follows it are lost",
     "Windows' cmd.exe passes the argument on unchanged; Wine's, which runs Windows games on Linux and handheld PCs, "
     "drops or expands what follows the `%` (`100%` arrives as `100`). Start the game's program directly, or leave "
     "`%` out of the arguments.",
     "`exe=start.bat`, `verbatim=--volume=100%`"},
    {"TV070", W, "a resolved path under the install root of 260 characters or more",
     "Programs without long-path support fail at 260 characters. Shorten the folder names.",
     "a deep `arg`"},
    {"TV071", W,
     "a piece Windows alters or reserves: a trailing dot or blank, or a device name (an error for a trailing dot or "
     "blank in a working directory or output file below one of the player's folders, for which the launcher then "
     "makes no folder)",
     "Windows removes trailing dots and blanks and reserves device names. Below the player's folders the launcher "
     "makes no folder for a value with such a piece, since the folder made would not be the one named. Rename the "
     "piece.",
     "`arg=save./slot`, `arg=logs/CON`, `cwd={LocalAppData}/b. /c`"},
    {"TV072", W,
     "a working directory or output file below one of the player's folders that is no plain path (`.`, `..`, a "
     "drive): the launcher makes no folder for it, so the stream is discarded (an error for the working directory, "
     "whose start fails)",
     "The launcher makes the missing folders below the player's folders only for plain names, so that nothing is "
     "made outside them. Write the path below the player's folder without `.`, `..` or a drive.",
     "`stdout={LocalAppData}/../Escape/out.txt`, `cwd={SavedGames}/X/../Y`"},
    {"TV080", N, "a path the launcher uses lies outside the install root: not checked (Linux tool; the Windows tool checks it on its own machine)",
     "The tool sees only the game folder. Check the path on the player's machine.",
     "`exe=D:\\Games\\X\\game.exe`"},
    {"TV081", W,
     "an absolute path in one user's profile (`C:\\Users\\<name>\\…`, `C:\\Documents and Settings\\<name>\\…`), as an "
     "installer writes it for the user who runs it",
     "Written for one user, such as the administrator who installed the game: the other players of the machine have no "
     "such folder and cannot write to that one, so the start fails or the output is lost. Start the value at one of the "
     "player's own folders, {LocalAppData}/…, {RoamingAppData}/…, {SavedGames}/… or {Documents}/…, which the launcher "
     "finds for the player who starts the game.",
     "`cwd=C:\\Users\\Administrator\\AppData\\Local\\X`, `stdout=C:\\Users\\Ada\\Documents\\log.txt`"},
    {"TV082", E,
     "a DLL the game's program (or one of its DLLs in its folder) imports is not on this machine, so the system cannot "
     "start the game (0xC0000135; Windows tool); names the Visual C++ runtime's DLLs (msvcp140, vcruntime140, …) as such",
     "The loader looks in the program's folder, the system and Windows folders, the working directory and PATH (and "
     "resolves API sets); a DLL found nowhere ends the game before it runs, after the launcher has started it. For "
     "the Visual C++ runtime install the Visual C++ Redistributable of its release and the game's machine (x64 or "
     "x86); for any other DLL ship it in the program's folder. Run the Windows tool on the player's machine to see "
     "what it lacks.",
     "`msvcp140.dll` on a machine without the Visual C++ 2015–2022 Redistributable"},
    {"TV083", E,
     "a DLL of the game in its program's folder is built for another machine than the program (x86 for x64): the "
     "system cannot start the game (0xC000007B; Windows tool)",
     "The loader maps the DLL the program imports from its own folder and refuses one of the other machine. Ship "
     "the DLLs built for the program's machine.",
     "a 32-bit `bin/engine.dll` beside a 64-bit `bin/game.exe`"},
    {"TV084", N,
     "a DLL the game loads only when it first needs it (delay-loaded) is not on this machine (Windows tool)",
     "The game starts, and fails when it first calls into the DLL, unless it does without. Ship it, or install what "
     "provides it, if the game needs it.",
     "a game that delay-loads `xinput1_4.dll` on a machine without it"},
    {"TV090", W,
     "a `wait`, `watch` or `keep` value the launcher ignores: `wait` other than `game`, `watch` not 1 to 60, `keep` "
     "not 0 to 9, in decimal digits alone",
     "The launcher ignores the line, as it ignores an unknown key: no value turns waiting off, and another line's "
     "value, if any, counts. Write wait=game, watch=1 to watch=60 (seconds), keep=0 to keep=9.",
     "`wait=yes`, `watch=90`, `watch=10s`, `keep=10`"},
    {"TV091", W,
     "`wait=game` or `watch=` for a batch script: the status the launcher passes on or watches is the script's, "
     "not necessarily the game's",
     "The launcher waits for the command interpreter, whose exit status is that of the script's last command (9009 "
     "when the program it starts is missing). Name the game's program as the exe, or have the script end with the "
     "game's status.",
     "`exe=start.bat` and `wait=game`"},
    {"TV092", W,
     "`keep=` with no log to keep: no `stdout` or `stderr` line, or one that is no file in a folder (a device, a "
     "folder)",
     "keep= renames the earlier sessions' output files; without an output file there is nothing to rename. Name the "
     "log with stdout= (and stderr=), or remove the line.",
     "`keep=2` and no `stdout` line; `keep=1` with `stdout=NUL`"},
    {"TV093", N,
     "an output file is open for writing in another process now, as a game still running has its log (Windows "
     "tool): a start now leaves it as it is and sends this start's stream to the null device",
     "The launcher never cuts a log that a running process writes, nor keeps it with keep=. Close the game (or what "
     "writes the file) before starting it again, or look for the output in that file.",
     "the game still running, `stdout=logs/out.txt`"},
};

}  // namespace

// Returns a view of a string literal, so the caller may keep it for as long as the program runs.
// The words do two jobs: they fill the severity column of the Markdown table, and severityNamed
// accepts exactly these spellings. Changing a word here therefore changes both the printed text
// and the input that is understood.
std::string_view severityName(Severity severity) {
  // There is no default label on purpose of safety in later edits: a compiler that warns about
  // unhandled enumerators can then point here when Severity gains a value. With a default, the new
  // value would silently get an empty word.
  switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
  }
  // Reached only by a value that is none of the three enumerators, which a cast from a number can
  // produce. Without this return such a value would run off the end of the function, which is
  // undefined behaviour. The result is an empty view whose data pointer is null, so test its size
  // and do not hand its data to a function that expects a C string.
  return {};
}

// The inverse of severityName: it asks for the word of one severity after another until one equals
// the name. For "warning" the first comparison, with "error", fails and the second succeeds, so
// the result is Severity::Warning. The match is exact: "Warning", "warn" and "warning" followed by
// a blank all give nothing. A caller that wants to accept other case or blanks has to normalise
// the name first.
std::optional<Severity> severityNamed(std::string_view name) {
  // C++ cannot walk through the values of an enum, so they are listed by hand. A severity added to
  // the enum must be added here too, and the compiler does not remind you: it would have a word in
  // severityName and yet never be recognised when read back. The order of the list does not affect
  // the result, because the three words differ.
  for (Severity severity : {Severity::Error, Severity::Warning, Severity::Note}) {
    // Comparing with severityName rather than with literals keeps each word in one place. Both
    // sides are views, so lengths and bytes are compared and the name needs no terminating NUL; it
    // may be a slice of a longer text, such as the part of an option after its equals sign.
    if (severityName(severity) == name) return severity;
  }
  // An unknown word is reported as nothing rather than as some default severity, so the caller can
  // tell a typing error from a choice. An empty name ends here as well, since none of the listed
  // severities has an empty word.
  return std::nullopt;
}

// The span refers to the table itself and copies no row, and since the table has static storage it
// stays valid until the program ends. Its length comes from the array's type, so a new row is
// included with no count to update. The elements are const: a finding that needs another severity
// must carry its own and cannot alter the row. The rows come in the order written above, which is
// ascending by code.
std::span<const FindingRule> findingRules() { return kRules; }

// Gives the row of one code, or a null pointer when the table has none, so a code that comes from
// outside, such as one typed in an ignore comment, must be tested before the result is used.
// "TV031" gives the row for an empty arg; "TV999", "tv031" and "TV31" give null. The row belongs
// to the table: the caller must not free it, and may keep the pointer for the life of the program.
const FindingRule* findingRule(std::string_view code) {
  // A linear search from the first row: the lookup does not rely on the codes being sorted, and
  // gaps in the numbering, such as between TV004 and TV010, do no harm. With a few dozen rows this
  // costs little. The iterators of a plain array are pointers, which is why the result can be
  // declared as a pointer and returned as it is. The lambda holds the code by reference, which is
  // sound because it is used only during this call.
  const auto* found = std::find_if(std::begin(kRules), std::end(kRules), [&](const FindingRule& rule) { return rule.code == code; });
  // When nothing matches, find_if returns the position just past the last row, which is not null.
  // It has to be turned into nullptr here, or a caller's null test would pass and it would read
  // beyond the table.
  return found == std::end(kRules) ? nullptr : found;
}

// Builds the text anew from the rows at each call, so a document made from it agrees with the
// severities and titles compiled into the program. The advice is left out: only code, severity,
// title and example are printed, and a change to the advice alone leaves this output as it was.
// The caller owns the returned string.
std::string findingsMarkdownTable() {
  // The second line, with its dashes, is what makes Markdown renderers take the lines as a table;
  // the header alone would be shown as ordinary text. The header has four columns, and its cells,
  // the dashes and the cells joined in the loop must agree in number and order, so a new column
  // means a change in all three places. The column headed "when" holds the row's title.
  std::string table = "| code | severity | when | example |\n|------|----------|------|---------|\n";
  for (const FindingRule& rule : kRules) {
    // Appends one line per row; TV022 becomes | TV022 | warning | a line without `=` that is not a
    // comment | `just text` |. The cells are wrapped in std::string because the standard library
    // offers no plus between a string and a string_view before C++26. Nothing is escaped, so a
    // title or example must hold neither a vertical bar, which would start another cell, nor a
    // line break, which would end the row. That is why the carriage returns in the examples of
    // TV004 and TV061 are written with a visible symbol.
    table += "| " + std::string(rule.code) + " | " + std::string(severityName(rule.severity)) + " | " +
             std::string(rule.title) + " | " + std::string(rule.example) + " |\n";
  }
  return table;
}

}  // namespace tollvane::check
