// Small game folders for tollvane-check: a manifest, the files it names, the findings the tool
// must report and, for folders the launcher can start, what it starts. Shared by the tool's own
// tests (both targets) and the end-to-end agreement test with the real launcher.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane::samples {

// What a file of a sample folder holds.
enum class Content { Program, Library, Arm64Program, Text, Folder };

// One entry to create below a sample's folder. layOut turns the content into bytes or a directory,
// so a sample states what kind of thing lies at a path and not how it is made.
struct SampleFile {
  // Held as UTF-8 and turned into a path by fromUtf8, so that "b\xC3\xA4r" names the same folder
  // on both systems. It has to stay relative: joining an absolute path to the sample's folder with
  // operator/ would drop the folder, and layOut would write outside it.
  std::string path;  // relative, with '/'
  // Independent of the file name: "not-a-program" gives game.exe the content Text, so the name
  // looks startable while the bytes are no PE image.
  Content content;
};

// One case: what is laid out and what is expected of it. The findings for one system are
// `findings` joined with that system's own list, and the joined list has to be sorted again before
// it is compared with a sorted report. In "output-under-program-files" the Windows tool reports
// TV053@2 from the shared list and TV050@2 from its own, so plain appending would leave TV050
// behind TV053. The type stays an aggregate, because checkSamples fills it with designated
// initializers.
struct Sample {
  // Stands for the sample in test output through PrintTo, so a failing case can be found by
  // searching checkSamples for this text.
  std::string name;
  // A manifest with a NUL inside needs an explicit length, since a string made from a bare literal
  // ends at the first NUL. "nul-in-environment" passes 26: 13 bytes for the exe line with its line
  // feed, 10 for `env=MODE=a`, then the NUL, `b` and the last line feed. Too small a count would
  // cut the line, and too large a one would take in bytes past the text.
  std::string manifest;  // exact bytes; empty with noManifest
  // The order is free, as writeBytes makes missing parent folders itself. The list may be empty,
  // as in "exe-outside-install-root", where the program is not part of the sample's folder.
  std::vector<SampleFile> files;
  // "CODE@LINE" or "CODE" for findings without a line, sorted.
  std::vector<std::string> findings;
  // Findings only the Linux tool reports (names matched ignoring case; paths outside the install
  // root not checked).
  std::vector<std::string> linuxOnlyFindings;
  // Findings only the Windows tool reports: it checks paths outside the install root on its own
  // machine (under Wine, a new prefix).
  std::vector<std::string> windowsOnlyFindings = {};
  // Samples with a number other than 0 leave program, commandLine and workingDirectory empty, as
  // nothing is started. When several findings apply, the number follows the one that stops the
  // launcher: "utf16-with-bom" has TV002 alone and expects 3, while "utf16-without-bom" has TV002
  // and TV010 and expects 4, the same number as the other samples with TV010.
  int failureMessage = 0;       // 0: the launcher starts the game
  // The file that is run, which for a batch script is cmd.exe in the system directory and not the
  // script. It is written with backslashes even where the manifest uses '/'. layOut fills in
  // {root} in the manifest but not here, so whoever compares this field has to put in the paths
  // first, for example with replaced().
  std::string program;          // {root} stands for the install root, {system} for the system directory
  // Empty in some samples that do start, such as "long-path" and "arg-file-missing", so an empty
  // value means that the line is not stated, not that it is expected to be empty. The texts fit an
  // install root without blanks: `{root}\data\level1.map` stands without quotes, while `C:\Tools\x
  // y.cfg` is quoted for its blank. For forwarded arguments the store's text follows unchanged
  // after one blank; "forward-arguments" gives it two leading blanks, which are not carried over.
  std::string commandLine;
  // The install root when the manifest has no cwd line; otherwise the last cwd counts, so
  // "repeated-keys" with `cwd=.` and then `cwd=bin` expects {root}\bin. It is left empty in
  // "players-folders", which starts in a folder of the player's that depends on the user.
  std::string workingDirectory;
  // Tells the kind of exe, not whether cmd.exe gets started: "batch-line-break" sets it although
  // the launch fails. In the expected lines of such samples a `%` in an argument becomes
  // `%%cd:~,%`, so `C:\G\100%` turns into `"C:\G\100%%cd:~,%"`. There `%cd:~,%` is an empty slice
  // of the current directory, which leaves the single `%` behind; slices need cmd.exe's command
  // extensions, hence /e:ON in the line. The script's own path keeps its `%` as it is, as
  // "batch-percent-in-path" shows.
  bool batch = false;
  // Keeps a missing manifest apart from an empty one: with false and an empty `manifest`, layOut
  // still writes a launch.txt of zero bytes.
  bool noManifest = false;
  bool endToEnd = true;  // false: the launcher cannot start it under Wine, though the tool finds no fault
  // What a store or shortcut adds after the launcher's path (--launcher-arguments); the end-to-end
  // suite starts the launcher with exactly that command line.
  std::optional<std::string> launcherArguments = std::nullopt;
  // Texts the tool's report must hold, where the code alone does not tell a fault.
  std::vector<std::string> says = {};
};

// Test names show the sample's name instead of its bytes.
inline void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

// A PE header that passes the tool's test: MZ, e_lfanew, "PE\0\0", machine, characteristics.
inline std::string peImage(unsigned machine, unsigned characteristics) {
  // 0x40 bytes of DOS header, then 4 of signature and 20 of COFF file header, 88 in all. There is
  // no optional header and no section, so the image satisfies a check of these fields but holds no
  // code to run. The zero fill matters, because the fields below set only the bytes that are not
  // zero.
  std::string bytes(0x40 + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // e_lfanew is a 32-bit little-endian offset at 0x3C. The value 0x40 puts the PE header right
  // behind the DOS header, and its upper three bytes stay zero from the fill.
  bytes[0x3C] = 0x40;
  // The length 4 keeps the two NULs. A bare literal would end after "PE", and replacing four bytes
  // by two would shorten the image and shift the offsets used below.
  bytes.replace(0x40, 4, std::string("PE\0\0", 4));
  // The machine field follows the signature at 0x40 + 4, low byte first: 0x8664 is stored as 64 86
  // and 0xAA64 as 64 AA. The value has to fit in 16 bits, as higher bits would be lost in the
  // cast.
  bytes[0x44] = static_cast<char>(machine & 0xFF);
  bytes[0x45] = static_cast<char>(machine >> 8);
  // Characteristics are the last two bytes of the COFF header, at 0x44 + 18 = 0x56, which is also
  // the end of the image. A program's 0x0022 is stored as 22 00, a library's 0x2022 as 22 20.
  bytes[0x56] = static_cast<char>(characteristics & 0xFF);
  bytes[0x57] = static_cast<char>(characteristics >> 8);
  return bytes;
}

// ASCII text in UTF-16 little-endian, as PowerShell 5 and some installer functions write text.
inline std::string utf16le(std::string_view ascii) {
  // Holds no byte order mark; a caller that wants one puts FF FE in front, as "utf16-with-bom"
  // does, while "utf16-without-bom" depends on its absence.
  std::string bytes;
  // Widening by a zero byte is right for ASCII only: 'e' becomes 65 00, but the two UTF-8 bytes of
  // a letter such as ä would come out as two separate characters.
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// ASCII text in UTF-32 little-endian.
inline std::string utf32le(std::string_view ascii) {
  // Also without a byte order mark. The UTF-32 mark FF FE 00 00 begins with the UTF-16 one, so
  // "utf32-with-bom" puts it in front with an explicit length of 4; cut at its first NUL it would
  // be the UTF-16 mark, and the sample would no longer tell the two encodings apart.
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    // A counted string, because appending a literal of NULs would add nothing. 'e' becomes 65 00
    // 00 00.
    bytes += std::string(3, '\0');
  }
  return bytes;
}

// The path's text as UTF-8 whatever the system's narrow encoding is. path.string() would go
// through the code page on Windows, where letters outside it cannot be kept. The separators stay
// native, so on Windows the result may hold backslashes.
inline std::string utf8(const std::filesystem::path& path) {
  // In C++20 this is a string of char8_t, which does not convert to std::string, so the units are
  // copied one by one. It needs a name because begin() and end() must come from the same string.
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The counterpart of utf8(). Built from plain char, a path would be read in the code page on
// Windows, and C3 A4 could become two letters instead of ä; char8_t marks the text as UTF-8. On
// Linux the bytes pass through as they are.
inline std::filesystem::path fromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Writes exactly the given bytes, replacing an existing file. The stream is closed when the
// function returns, so a tool started afterwards does not find the text still waiting in a buffer.
inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  // Lets samples name nested files without listing their folders; folders that already exist are
  // left as they are.
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps line ends as given. In text mode Windows would write `\n` as `\r\n`, which
  // would change the manifests that test line ends and put stray bytes into the UTF-16 and UTF-32
  // ones.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // Written by size and not as a C string, so NULs in PE images and manifests reach the file.
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Replaces each occurrence of `name`, working on its own copy of the text; without an occurrence
// the text comes back unchanged. `name` must not be empty, because an empty text is found at every
// position and the loop would not end.
inline std::string replaced(std::string text, std::string_view name, std::string_view value) {
  // The search goes on behind the inserted value, so a value that itself contains `name` is not
  // replaced again and cannot keep the loop running. With `env=TEMP={root}` and the root `C:\G`,
  // the match is at 9 and the next search starts at 9 + 4 = 13, the end of the text.
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

// Lays out a sample under `folder` (emptied first); the manifest's {root} stands for the install root.
inline void layOut(const Sample& sample, const std::filesystem::path& folder, std::string_view root) {
  // Deletes whatever is in the folder, so it must be one that belongs to the test. Leftovers of an
  // earlier sample would change the result: "missing-exe" counts on bin/game.exe not being there.
  std::filesystem::remove_all(folder);
  // Needed even though writeBytes makes folders, because "no-manifest" writes nothing at all and
  // the tool still needs an install root to look at.
  std::filesystem::create_directories(folder);
  // The manifest lies in the subfolder installer, while the paths in it and in `files` start at
  // the folder above. `root` is passed apart from `folder` because the root that the tool is told
  // need not be where the files really lie: "game-life" expects a report that speaks of
  // C:\Games\Sample. The search compares bytes, so a {root} inside a UTF-16 manifest would not be
  // found.
  if (!sample.noManifest) writeBytes(folder / "installer" / "launch.txt", replaced(sample.manifest, "{root}", root));
  for (const SampleFile& file : sample.files) {
    std::filesystem::path path = folder / fromUtf8(file.path);
    // Without a default branch, a compiler that warns about unhandled enumerators points here when
    // Content gains a value; otherwise the file would silently be left out.
    switch (file.content) {
      // An empty directory, both where a folder is wanted, as for the logs in "worked-example",
      // and where it is in the way, as in "exe-is-a-folder".
      case Content::Folder: std::filesystem::create_directories(path); break;
      // Machine 0x8664 is x64. The characteristics 0x0022 are the bits for an executable image
      // (0x0002) and for large addresses (0x0020).
      case Content::Program: writeBytes(path, peImage(0x8664, 0x0022)); break;
      // Differs from Program in the DLL bit 0x2000 alone, so what sets the two images apart is the
      // characteristics and not the machine.
      case Content::Library: writeBytes(path, peImage(0x8664, 0x2022)); break;
      // The same characteristics as Program with the ARM64 machine, so only the machine field can
      // give the reason for refusing it.
      case Content::Arm64Program: writeBytes(path, peImage(0xAA64, 0x0022)); break;
      // One text serves scripts, data files and the false program alike. It is a valid batch
      // script that does nothing, so the launcher can really start it, and it does not begin with
      // MZ, so it fails as a PE image.
      case Content::Text: writeBytes(path, "@echo off\r\n"); break;
    }
  }
}

// What a store adds after the launcher's path: blanks, quotes, cmd.exe's & ^ and %, non-ASCII.
inline constexpr std::string_view kStoreTail =
    "-AUTH_PASSWORD=0123abcd \"-title=Gr\xC3\xBC\xC3\x9F\x65 & Co\" x&y %PATH% ^z \"a \\\"q\\\" b\" C:\\dir\\ \xE6\x97\xA5\xE6\x9C\xAC";

// Findings are listed by code and then by line. Some begin with "error ", a prefix that does not
// count for the order: "error TV036@3" stands between "TV036@2" and "TV037@4", although a plain
// comparison of the strings would put it last. A test that sorts what the tool reports has to
// leave the prefix out of the comparison too.
inline const std::vector<Sample>& checkSamples() {
  // Two such names and the '/' make 261 characters before the root is even added, more than the
  // 260 of MAX_PATH, while each name alone stays below the 255 that a file system allows for one
  // piece. The other long samples work the same way: 8200 characters exceed the 8191 that cmd.exe
  // takes, and 32800 the 32767 that CreateProcess takes.
  const std::string longName(130, 'l');
  static const std::vector<Sample> samples = {
      {.name = "plain",
       .manifest = "# written by Tollvane Setup\r\nexe=bin/game.exe\r\ncwd=bin\r\narg=C:\\Tools\\x y.cfg\r\n",
       .files = {{"bin/game.exe", Content::Program}},
       .program = "{root}\\bin\\game.exe",
       .commandLine = "\"{root}\\bin\\game.exe\" \"C:\\Tools\\x y.cfg\"",
       .workingDirectory = "{root}\\bin"},
      {.name = "worked-example",
       .manifest = "exe=bin/game.exe\ncwd=save\narg=data/level1.map\nenv=GAME_MODE=release\n"
                   "stdout=logs/out.txt\nstderr=logs/out.txt\n",
       .files = {{"bin/game.exe", Content::Program}, {"save/logs", Content::Folder}, {"data/level1.map", Content::Text}},
       .findings = {"TV051@6"},
       .program = "{root}\\bin\\game.exe",
       .commandLine = "\"{root}\\bin\\game.exe\" {root}\\data\\level1.map",
       .workingDirectory = "{root}\\save"},
      {.name = "bom-hides-exe",
       .manifest = "\xEF\xBB\xBF" "exe=game.exe\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"error TV003@1", "TV010"},
       .failureMessage = 4},
      {.name = "bom-before-comment",
       .manifest = "\xEF\xBB\xBF# Setup\nexe=game.exe\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV003@1"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "key-case-and-blanks",
       .manifest = "EXE=game.exe\n exe=game.exe\nexe =game.exe\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV010", "TV020@1", "TV020@2", "TV020@3"},
       .failureMessage = 4},
      {.name = "switches",
       .manifest = "exe=game.exe\narg=-windowed\narg=/fullscreen\narg=--mode=fast\narg=+set\narg=\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV030@2", "TV030@3", "TV030@4", "TV030@5", "TV031@6"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" {root}\\-windowed {root}\\fullscreen {root}\\--mode=fast {root}\\+set {root}",
       .workingDirectory = "{root}"},
      {.name = "cr-only-line-ends",
       .manifest = "exe=game.exe\rarg=x\r",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV004@1", "TV011@1"},
       .failureMessage = 5},
      {.name = "missing-exe",
       .manifest = "exe=bin/game.exe\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV011@1"},
       .failureMessage = 5},
      {.name = "exe-is-a-folder",
       .manifest = "exe=bin\n",
       .files = {{"bin", Content::Folder}},
       .findings = {"TV011@1"},
       .failureMessage = 5},
      {.name = "not-a-program",
       .manifest = "exe=game.exe\n",
       .files = {{"game.exe", Content::Text}},
       .findings = {"TV012@1"},
       .failureMessage = 6},
      {.name = "a-library",
       .manifest = "exe=game.dll\n",
       .files = {{"game.dll", Content::Library}},
       .findings = {"TV012@1"},
       .failureMessage = 6},
      {.name = "another-machine",
       .manifest = "exe=game.exe\n",
       .files = {{"game.exe", Content::Arm64Program}},
       .findings = {"TV012@1"},
       .failureMessage = 6},
      {.name = "unknown-keys",
       .manifest = "exe=game.exe\nargs=x\nfoo=bar\njust text\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV021@3", "TV022@4", "TV025@2"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "repeated-keys",
       .manifest = "exe=old.exe\nexe=game.exe\ncwd=.\ncwd=bin\n",
       .files = {{"game.exe", Content::Program}, {"bin", Content::Folder}},
       .findings = {"TV023@1", "TV023@3"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}\\bin"},
      {.name = "blank-after-equals",
       .manifest = "exe= game.exe\n",
       .files = {{" game.exe", Content::Program}},
       .findings = {"TV032@1"},
       .program = "{root}\\ game.exe",
       .commandLine = "\"{root}\\ game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "leaving-the-folder",
       .manifest = "exe=game.exe\narg=../Other/x.cfg\narg=\\Tools\\t.cfg\narg=D:tools/t.cfg\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV033@2", "TV033@3", "TV033@4"},
       .program = "{root}\\game.exe",
       .workingDirectory = "{root}"},
      {.name = "environment",
       .manifest = "exe=game.exe\nenv=NO_EQUALS\nenv==x\nenv=TEMP={root}\nenv=TOLLVANE_MODE=1\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV040@2", "TV041@3", "TV042@4"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "output-folder-missing",
       .manifest = "exe=game.exe\nstdout=logs/out.txt\nstderr=err.txt\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV050@2"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "output-is-a-folder",
       .manifest = "exe=game.exe\nstdout=\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV052@2"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "batch-script",
       .manifest = "exe=start.bat\narg=C:\\G\\100%\narg=x\n",
       .files = {{"start.bat", Content::Text}},
       .findings = {"TV060@1", "TV067@2"},
       .program = "{system}\\cmd.exe",
       .commandLine = "cmd.exe /e:ON /v:OFF /d /c \"\"{root}\\start.bat\" \"C:\\G\\100%%cd:~,%\" {root}\\x\"",
       .workingDirectory = "{root}",
       .batch = true},
      {.name = "batch-percent-in-path",
       .manifest = "exe=100%/start.cmd\n",
       .files = {{"100%/start.cmd", Content::Text}},
       .findings = {"TV060@1", "TV062@1"},
       .program = "{system}\\cmd.exe",
       .commandLine = "cmd.exe /e:ON /v:OFF /d /c \"\"{root}\\100%\\start.cmd\"\"",
       .workingDirectory = "{root}",
       .batch = true},
      {.name = "batch-line-break",
       .manifest = "exe=start.bat\narg=a\rb\n",
       .files = {{"start.bat", Content::Text}},
       .findings = {"TV004@2", "TV061@2"},
       .failureMessage = 6,
       .batch = true},
      {.name = "reserved-pieces",
       .manifest = "exe=game.exe\narg=logs/CON\narg=save./slot\narg=x /y\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV071@2", "TV071@3", "TV071@4"},
       .program = "{root}\\game.exe",
       .workingDirectory = "{root}"},
      {.name = "missing-working-directory",
       .manifest = "exe=game.exe\ncwd=save\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV015@2"},
       .failureMessage = 6},
      {.name = "letter-case",
       .manifest = "exe=Bin/Game.EXE\ncwd=BIN\n",
       .files = {{"bin/game.exe", Content::Program}},
       .linuxOnlyFindings = {"TV013@1", "TV013@2"},
       .program = "{root}\\Bin\\Game.EXE",
       .commandLine = "\"{root}\\Bin\\Game.EXE\"",
       .workingDirectory = "{root}\\BIN"},
      {.name = "long-path",
       .manifest = "exe=game.exe\narg=" + longName + "/" + longName + "\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV070@2"},
       .program = "{root}\\game.exe",
       .workingDirectory = "{root}"},
      {.name = "batch-line-too-long",
       .manifest = "exe=start.bat\narg=" + std::string(8200, 'a') + "\n",
       .files = {{"start.bat", Content::Text}},
       .findings = {"TV063@1", "TV070@2"},
       .failureMessage = 6,
       .batch = true},
      {.name = "nul-in-environment",
       .manifest = std::string("exe=game.exe\nenv=MODE=a\0b\n", 26),
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV064@1"},
       .failureMessage = 6},
      // A program every Windows has (and every Wine prefix), which the Windows tool checks there.
      {.name = "exe-outside-install-root",
       .manifest = "exe=C:\\Windows\\System32\\cmd.exe\n",
       .linuxOnlyFindings = {"TV080@1"},
       .program = "C:\\Windows\\System32\\cmd.exe",
       .commandLine = "\"C:\\Windows\\System32\\cmd.exe\"",
       .workingDirectory = "{root}",
       .endToEnd = false},
      {.name = "quoted-values",
       .manifest = "exe=game.exe\narg=\"C:\\Games\\X\\data\\game.cfg\"\nenv=MODE=\"fast\"\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV026@2", "TV026@3"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" {root}\\\\\\\"C:\\Games\\X\\data\\game.cfg\\\"",
       .workingDirectory = "{root}"},
      {.name = "quoted-exe",
       .manifest = "exe=\"game.exe\"\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV011@1", "TV026@1"},
       .failureMessage = 5},
      {.name = "unexpanded-references",
       .manifest = "exe=game.exe\nenv=SAVES=%APPDATA%\\X\narg=%TEMP%/x.log\nenv=PLAYER=%USERNAME%\n"
                   "verbatim=-name=%USERNAME%\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV043@4", "TV043@5", "TV044@2", "TV044@3"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" {root}\\%TEMP%\\x.log -name=%USERNAME%",
       .workingDirectory = "{root}",
       .says = {"write `arg={LocalAppData}/Temp/x.log`", "write `env=SAVES={RoamingAppData}/X`"}},
      {.name = "semicolon-comments",
       .manifest = "; exe=old/game.exe\n;just text\nexe=game.exe\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV024@1", "TV024@2"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "misspelt-keys",
       .manifest = "exe=game.exe\nevn=A=1\nstdot=log.txt\nArgs=x\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV025@2", "TV025@3", "TV025@4"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "arg-file-missing",
       .manifest = "exe=game.exe\narg=data/level1.mpa\narg=saves/slot1.sav\narg=data/level1.map\n",
       .files = {{"game.exe", Content::Program}, {"data/level1.map", Content::Text}},
       .findings = {"TV034@2", "TV034@3"},
       .program = "{root}\\game.exe",
       .workingDirectory = "{root}"},
      {.name = "output-under-program-files",
       .manifest = "exe=game.exe\nstdout=C:\\Program Files\\Sample\\log.txt\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV053@2"},
       .linuxOnlyFindings = {"TV080@2"},
       .windowsOnlyFindings = {"TV050@2"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      // The player's own folders: the launcher makes the working directory and the log's folders at
      // start. The Linux tool shows them for a modelled player, which the end-to-end agreement sets
      // to Wine's own user.
      {.name = "players-folders",
       .manifest = "exe=game.exe\ncwd={SavedGames}/Sample\narg={Documents}/My Games/Sample/settings.ini\n"
                   "stdout={LocalAppData}/Nordlicht/Sample/logs/out.txt\nstderr=logs/err.txt\n",
       .files = {{"game.exe", Content::Program}},
       .program = "{root}\\game.exe"},
      // Only the same letters in other case or with blanks are surely meant as the folder: an error.
      {.name = "players-folder-lookalikes",
       .manifest = "exe=game.exe\nstdout={AppData}/Sample/out.txt\nstderr={LocalAppdata }/Sample/err.txt\n"
                   "arg=logs/{LocalAppData}/x\narg=C:\\{LocalAppData}\\x\narg=D:{LocalAppData}/x\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV033@6", "TV036@2", "error TV036@3", "TV037@4", "TV037@5", "TV037@6", "TV050@2", "TV050@3"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" {root}\\logs\\{LocalAppData}\\x C:\\{LocalAppData}\\x D:{LocalAppData}\\x",
       .workingDirectory = "{root}"},
      {.name = "players-folder-variables",
       .manifest = "exe=game.exe\nstdout=%LOCALAPPDATA%\\Sample\\out.txt\narg=%USERPROFILE%/Documents/x.ini\n"
                   "arg=%APPDATA%\\Sample\\x.ini\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV044@2", "TV044@3", "TV044@4", "TV050@2"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" {root}\\%USERPROFILE%\\Documents\\x.ini {root}\\%APPDATA%\\Sample\\x.ini",
       .workingDirectory = "{root}",
       .says = {"write `stdout={LocalAppData}/Sample/out.txt`", "write `arg={Documents}/x.ini`",
                "write `arg={RoamingAppData}/Sample/x.ini`"}},
      // The player's folders in switches and environment values: resolved at the value's start or
      // right after its first `=`, for the player the tool models or runs as.
      {.name = "players-folders-in-values",
       .manifest = "exe=game.exe\nenv=ASHEN_SAVEDIR={SavedGames}/Ashen Tide\n"
                   "env=ASHEN_OPTS=-log={LocalAppData}/Kestrelmoor/log.txt\nverbatim=-savedir={SavedGames}/Ashen Tide\n"
                   "verbatim={Documents}/My Games/Ashen Tide\n",
       .files = {{"game.exe", Content::Program}},
       .program = "{root}\\game.exe",
       .workingDirectory = "{root}"},
      // Anywhere else in such a value the name is taken literally.
      {.name = "players-folder-names-in-values",
       .manifest = "exe=game.exe\nverbatim=-savedir {SavedGames}/x\nverbatim=-savedir=\"{SavedGames}/x\"\n"
                   "env=OPTS=-a=1 -log={LocalAppData}/x\nenv=LIST={Documents}/a;{SavedGames}/b\n"
                   "verbatim=-savedir=%USERPROFILE%\\Saved Games\\x\nverbatim=-log \"{LocalAppData}/x y\"\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV039@2", "TV039@3", "TV039@4", "TV039@5", "TV039@7", "TV044@6"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" \"-savedir {SavedGames}/x\" -savedir=\\\"{SavedGames}/x\\\" "
                      "\"-savedir=%USERPROFILE%\\Saved Games\\x\" \"-log \\\"{LocalAppData}/x y\\\"\"",
       .workingDirectory = "{root}",
       .says = {"give the switch and the path a line each: `verbatim=-savedir` and `verbatim={SavedGames}/x`",
                "write it without quotes, `verbatim=-savedir={SavedGames}/x`",
                "launch.txt:4: warning TV039: `{LocalAppData}` is neither",
                "launch.txt:5: warning TV039: `{SavedGames}` is neither",
                "write `verbatim=-savedir={SavedGames}/x`, which the launcher starts",
                "give the switch and the path a line each: `verbatim=-log` and `verbatim={LocalAppData}/x y`"}},
      // Paths an installer wrote for the user it ran as: the other players have no such folders.
      {.name = "profile-paths",
       .manifest = "exe=game.exe\narg=C:\\Users\\Administrator\\Documents\\Sample\\settings.ini\n"
                   "stdout=C:\\Documents and Settings\\Ada\\Local Settings\\Application Data\\Sample\\log.txt\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV081@2", "TV081@3"},
       .linuxOnlyFindings = {"TV080@3"},
       .windowsOnlyFindings = {"TV050@3"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" C:\\Users\\Administrator\\Documents\\Sample\\settings.ini",
       .workingDirectory = "{root}",
       .says = {"write `arg={Documents}/Sample/settings.ini`", "write `stdout={LocalAppData}/Sample/log.txt`"}},
      // Below the player's folders the launcher makes folders only for plain names: none for a `..`,
      // none for a piece that Windows would make without its trailing dot or blank.
      {.name = "players-folder-not-plain",
       .manifest = "exe=game.exe\nstdout={LocalAppData}/../Escape/out.txt\nstderr={LocalAppData}/a /b/y.txt\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"error TV071@3", "TV072@2"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}",
       .says = {"error TV071: the piece `a `", "the launcher makes no folder for this value)"}},
      {.name = "players-folder-working-directory-dots",
       .manifest = "exe=game.exe\ncwd={SavedGames}/Sample/../Other\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"error TV072@2"},
       .failureMessage = 6},
      {.name = "players-folder-working-directory-renamed",
       .manifest = "exe=game.exe\ncwd={LocalAppData}/b. /c\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"error TV071@2"},
       .failureMessage = 6},
      // The game's life after the start, with a keep value the launcher ignores.
      {.name = "game-life",
       .manifest = "exe=game.exe\nstdout=logs/out.txt\nwait=game\nwatch=5\nkeep=2\nkeep=10\n",
       .files = {{"game.exe", Content::Program}, {"logs", Content::Folder}},
       .findings = {"TV090@6"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}",
       .says = {"Keeps:             2 earlier sessions' logs", "  C:\\Games\\Sample\\logs\\out.txt -> out.1.txt"}},
      {.name = "shared-output-folder-missing",
       .manifest = "exe=game.exe\nstdout=logs/out.txt\nstderr=logs/out.txt\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV050@2", "TV050@3"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}"},
      {.name = "directives",
       .manifest = "exe=game.exe\n# tollvane-check: ignore TV030\narg=-windowed\narg=-again\n"
                   "# tollvane-check: ignore TV999\narg=+set\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV027@5", "TV030@4", "TV030@6"},
       .program = "{root}\\game.exe",
       .workingDirectory = "{root}"},
      {.name = "letter-case-beyond-ascii",
       .manifest = "exe=b\xC3\x84r/\xC3\x84.exe\n",
       .files = {{"b\xC3\xA4r/\xC3\xA4.exe", Content::Program}},
       .linuxOnlyFindings = {"TV013@1"},
       .program = "{root}\\b\xC3\x84r\\\xC3\x84.exe",
       .commandLine = "\"{root}\\b\xC3\x84r\\\xC3\x84.exe\"",
       .workingDirectory = "{root}"},
      {.name = "utf16-with-bom",
       .manifest = "\xFF\xFE" + utf16le("exe=game.exe\r\n"),
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV002@1"},
       .failureMessage = 3,
       .says = {"UTF-16 (little-endian)"}},
      {.name = "utf32-with-bom",
       .manifest = std::string("\xFF\xFE\0\0", 4) + utf32le("exe=game.exe\r\n"),
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV002@1"},
       .failureMessage = 3,
       .says = {"UTF-32 (little-endian)"}},
      {.name = "utf16-without-bom",
       .manifest = utf16le("exe=game.exe\r\n"),
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV002@1", "TV010"},
       .failureMessage = 4},
      {.name = "no-manifest", .findings = {"TV001"}, .failureMessage = 3, .noManifest = true},
      {.name = "forward-arguments",
       .manifest = "exe=bin/game.exe\nverbatim=-windowed\narg=data/x.cfg\nverbatim=say \"hi\"\nforward=arguments\n",
       .files = {{"bin/game.exe", Content::Program}, {"data/x.cfg", Content::Text}},
       .program = "{root}\\bin\\game.exe",
       .commandLine = "\"{root}\\bin\\game.exe\" -windowed {root}\\data\\x.cfg \"say \\\"hi\\\"\" " + std::string(kStoreTail),
       .workingDirectory = "{root}",
       .launcherArguments = "  " + std::string(kStoreTail)},
      {.name = "verbatim-traps",
       .manifest = "exe=game.exe\nverbatim= -lead\nverbatim=\"quoted\"\nverbatim=\nverbatim=%TEMP%\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV026@3", "TV035@2", "TV044@5"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" \" -lead\" \\\"quoted\\\" \"\" %TEMP%",
       .workingDirectory = "{root}"},
      {.name = "forward-not-arguments",
       .manifest = "exe=game.exe\nforward=Arguments\nforward=args\nforward=all\nForward=arguments\nforwrd=arguments\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV018", "TV020@5", "TV025@6", "TV028@2", "TV028@3", "TV028@4"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}",
       .launcherArguments = "-AUTH_PASSWORD=0123abcd"},
      {.name = "batch-forward-arguments",
       .manifest = "exe=start.bat\nforward=arguments\n",
       .files = {{"start.bat", Content::Text}},
       .findings = {"TV060@1", "TV067"},
       .program = "{system}\\cmd.exe",
       .commandLine = "cmd.exe /e:ON /v:OFF /d /c \"\"{root}\\start.bat\" -a \"b c\" \"x&y\" "
                      "\"%%cd:~,%PATH%%cd:~,%\" \"^z\" Gr\xC3\xBC\xC3\x9F\x65\"",
       .workingDirectory = "{root}",
       .batch = true,
       .launcherArguments = "-a \"b c\" x&y %PATH% ^z Gr\xC3\xBC\xC3\x9F\x65"},
      {.name = "batch-forwarded-line-break",
       .manifest = "exe=start.bat\nforward=arguments\n",
       .files = {{"start.bat", Content::Text}},
       .findings = {"TV061"},
       .failureMessage = 6,
       .batch = true,
       .launcherArguments = "-a \"b\nc\""},
      {.name = "command-line-too-long",
       .manifest = "exe=game.exe\nverbatim=" + std::string(32800, 'v') + "\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV065@1"},
       .failureMessage = 6},
      {.name = "forwarded-line-too-long",
       .manifest = "exe=game.exe\nforward=arguments\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV065@1"},
       .failureMessage = 6,
       .launcherArguments = std::string(32800, 'f')},
      {.name = "verbatim-several-switches",
       .manifest = "exe=game.exe\nverbatim=-windowed +connect 1.2.3.4\nverbatim=+connect 1.2.3.4\n"
                   "verbatim=say -5 /2\nverbatim=--width 800 --height=600 /fullscreen\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV038@2", "TV038@5"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\" \"-windowed +connect 1.2.3.4\" \"+connect 1.2.3.4\" \"say -5 /2\" "
                      "\"--width 800 --height=600 /fullscreen\"",
       .workingDirectory = "{root}",
       .says = {"write one line each: `verbatim=-windowed` and `verbatim=+connect 1.2.3.4`",
                "write one line each: `verbatim=--width 800`, `verbatim=--height=600` and `verbatim=/fullscreen`"}},
      // Each arg's line, among verbatim lines, for the checks made once the whole plan is known.
      {.name = "verbatim-and-arg-lines",
       .manifest = "exe=game.exe\nverbatim=-windowed\narg=data/level1.mpa\nverbatim=+connect 1.2.3.4\narg=" + longName +
                   "/" + longName + "\n",
       .files = {{"game.exe", Content::Program}, {"data/level1.map", Content::Text}},
       .findings = {"TV034@3", "TV070@5"},
       .program = "{root}\\game.exe",
       .workingDirectory = "{root}",
       .says = {"launch.txt:3: note TV034: the arg `data/level1.mpa`", "launch.txt:5: warning TV070: "}},
      {.name = "batch-quotes-and-percent",
       .manifest = "exe=start.bat\nverbatim=say \"hi\" ^ ok!\nverbatim=--volume=100%\n",
       .files = {{"start.bat", Content::Text}},
       .findings = {"TV060@1", "TV066@2", "TV067@3"},
       .program = "{system}\\cmd.exe",
       .commandLine = "cmd.exe /e:ON /v:OFF /d /c \"\"{root}\\start.bat\" \"say \"\"hi\"\" ^ ok!\" "
                      "\"--volume=100%%cd:~,%\"\"",
       .workingDirectory = "{root}",
       .batch = true,
       .says = {"gets as [say \"hi\" ^ ok!] [--volume=100%], but one using CommandLineToArgvW as [say \"hi] [^] [ok! "
                "--volume=100%]"}},
      {.name = "language-lines",
       .manifest = "exe=game.exe\nlanguage=german\nlanguage=pt_BR\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV023@2", "TV029@3"},
       .program = "{root}\\game.exe",
       .commandLine = "\"{root}\\game.exe\"",
       .workingDirectory = "{root}",
       .says = {"Box language:      the player's display language decides (`language=pt_BR` on line 3 names no language)"}},
      {.name = "not-utf8",
       .manifest = "exe=game.exe\narg=caf\xE9\n",
       .files = {{"game.exe", Content::Program}},
       .findings = {"TV002@2"},
       .failureMessage = 3},
  };
  // The vector is built during the first call, and later calls return the same one. References and
  // iterators into it stay valid until the program ends its statics, so parameterized tests can
  // hold on to them.
  return samples;
}

}  // namespace tollvane::samples
