// The checks: the manifest read line by line by the launcher's reader, the plan built by the
// launcher's own functions on the player's machine, and the traps found on the way.
#include "check/check.h"

#include <algorithm>
#include <array>

#include "check/player_machine.h"
#include "launcher/launcher.h"
#include "launcher/manifest.h"
#include "launcher/messages.h"
#include "platform/files.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"
#include "process/command_line.h"
#include "process/start_process.h"

namespace tollvane::check {
namespace {

constexpr std::int32_t kErrorBadExeFormat = 193;
constexpr std::int32_t kErrorExeMachineTypeMismatch = 216;
constexpr std::int32_t kErrorDirectory = 267;

constexpr std::array<std::string_view, 6> kKeys = {"exe", "cwd", "arg", "env", "stdout", "stderr"};

std::string quoted(std::string_view text) {
  std::string out = "`";
  out += text;
  out += "`";
  return out;
}

std::string lineName(std::size_t line) { return "line " + std::to_string(line); }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalFoldingAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::size_t utf16Length(std::string_view text) {
  std::u16string units;
  appendWideUnits(units, text);
  return units.size();
}

// The pieces of a value as Windows will see them, split at both separators, after any prefix.
std::vector<std::string_view> piecesOf(std::string_view value) {
  if (std::optional<PathPrefix> prefix = parsePrefix(value)) value.remove_prefix(prefix->length);
  std::vector<std::string_view> pieces;
  while (!value.empty()) {
    std::size_t end = value.find_first_of("\\/");
    std::string_view piece = value.substr(0, end);
    if (!piece.empty()) pieces.push_back(piece);
    value.remove_prefix(end == std::string_view::npos ? value.size() : end + 1);
  }
  return pieces;
}

bool isDeviceName(std::string_view piece) {
  std::string_view stem = piece.substr(0, piece.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equalFoldingAscii(stem, device)) return true;
  }
  if (stem.size() == 4 && (equalFoldingAscii(stem.substr(0, 3), "COM") || equalFoldingAscii(stem.substr(0, 3), "LPT"))) {
    return stem[3] >= '1' && stem[3] <= '9';
  }
  return false;
}

// How a relative value leaves the folder it is resolved against, or nothing when it stays inside.
std::optional<std::string> wayOut(std::string_view value) {
  if (isAbsolute(value)) return std::nullopt;
  int depth = 0;
  std::string_view rest = value;
  while (!rest.empty()) {
    std::size_t end = rest.find('/');
    std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (piece.empty()) continue;
    if (parsePrefix(piece)) return "the piece " + quoted(piece) + " starts over from a drive or share";
    if (isSeparator(piece.front())) return "the piece " + quoted(piece) + " starts at the root of the drive";
    for (std::string_view part : piecesOf(piece)) {
      if (part == "..") {
        if (--depth < 0) return std::string("`..` climbs above the folder");
      } else if (part != ".") {
        ++depth;
      }
    }
  }
  return std::nullopt;
}

bool looksLikeSwitch(std::string_view value) {
  if (value.empty() || isAbsolute(value)) return false;
  if (value.front() == '-' || value.front() == '+') return true;
  return value.front() == '/' && value.size() > 1 && value.find_first_of("/\\.", 1) == std::string_view::npos;
}

bool isSystemVariable(std::string_view name) {
  for (std::string_view known : {"PATH", "PATHEXT", "SystemRoot", "SystemDrive", "windir", "TEMP", "TMP", "ComSpec",
                                 "USERPROFILE", "APPDATA", "LOCALAPPDATA", "ProgramData", "ProgramFiles",
                                 "ProgramFiles(x86)", "CommonProgramFiles", "HOMEDRIVE", "HOMEPATH", "USERNAME",
                                 "PROCESSOR_ARCHITECTURE", "NUMBER_OF_PROCESSORS", "OS", "PUBLIC", "ALLUSERSPROFILE"}) {
    if (equalFoldingAscii(name, known)) return true;
  }
  return false;
}

// What the start of a file says about it as a Windows program.
enum class ImageKind { Program, NotPe, OtherMachine, Library, Unreadable };

struct Image {
  ImageKind kind;
  std::string detail;
};

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

std::string machineName(std::uint32_t machine) {
  switch (machine) {
    case 0xAA64: return "ARM64";
    case 0x01C4: return "ARM";
    case 0x0200: return "Itanium";
    case 0x01C0: return "ARM (old)";
    default: break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", machine);
  return text;
}

Image readImage(std::string_view localPath) {
  Result<std::string> dos = readLocalBytes(localPath, 0, 64);
  if (!dos) return {ImageKind::Unreadable, errorText(dos.error())};
  if (dos->size() < 64 || dos->substr(0, 2) != "MZ") return {ImageKind::NotPe, "it has no DOS header (`MZ`)"};
  const std::uint32_t offset = littleEndian(*dos, 60, 4);
  Result<std::string> header = readLocalBytes(localPath, offset, 24);
  if (!header) return {ImageKind::Unreadable, errorText(header.error())};
  if (header->size() < 24 || header->substr(0, 4) != std::string_view("PE\0\0", 4)) {
    return {ImageKind::NotPe, "it has no `PE` header where its DOS header points"};
  }
  const std::uint32_t machine = littleEndian(*header, 4, 2);
  const std::uint32_t characteristics = littleEndian(*header, 22, 2);
  if (machine != 0x8664 && machine != 0x014C) {
    return {ImageKind::OtherMachine, "it is built for " + machineName(machine) + ", not x64 or x86"};
  }
  if (characteristics & 0x2000) return {ImageKind::Library, "it is a DLL, not a program"};
  if (!(characteristics & 0x0002)) return {ImageKind::NotPe, "its header does not mark it as executable"};
  return {ImageKind::Program, {}};
}

class Checker {
 public:
  Checker(PlayerMachine machine, std::string manifestPath, std::optional<BoxTexts> texts)
      : machine_(std::move(machine)), texts_(std::move(texts)) {
    report_.manifestPath = std::move(manifestPath);
    report_.installRoot = machine_.installRoot.text();
  }

  CheckReport run();

 private:
  void add(std::string_view code, Severity severity, std::optional<std::size_t> line, std::string message) {
    report_.findings.push_back({code, severity, line, std::move(message)});
  }
  void fail(const LaunchFailure& reason) {
    const BoxTexts& texts = texts_ ? *texts_ : builtIn_;
    std::optional<std::string> caption;
    if (texts_) caption = textOf(*texts_, BoxText::Caption);
    report_.failure = PredictedFailure{reason.message, failureText(reason, texts), std::move(caption)};
  }

  bool readManifest(FileText& text);
  void checkLine(const ManifestLine& line);
  void checkUnknownKey(const ManifestLine& line);
  void checkPathValue(const ManifestLine& line, std::string_view base);
  void checkEnvironmentLine(const ManifestLine& line);
  void checkRepeatedKeys();
  void checkCase(std::string_view windowsPath, std::optional<std::size_t> line, std::string_view what);
  void checkLongPath(std::string_view windowsPath, std::optional<std::size_t> line);
  bool checkExecutable();
  void planStart();
  std::optional<OutputFile> outputFile(const std::optional<std::string>& value, std::string_view key,
                                       std::optional<std::size_t> line, const WinPath& workingDirectory);
  void reportStartError(const SystemError& error, const StartCommand& command);
  std::optional<std::size_t> lineOfArgument(const std::string& argument) const;

  PlayerMachine machine_;
  std::optional<BoxTexts> texts_;
  BoxTexts builtIn_ = builtInBoxTexts();
  CheckReport report_;
  LaunchPlan plan_;
  std::array<std::vector<std::size_t>, 6> keyLines_;  // the lines of each key, in file order
  std::vector<std::size_t> argLines_;
};

bool Checker::readManifest(FileText& text) {
  const WinPath manifest = joinPath(joinPath(machine_.installRoot, "installer"), "launch.txt");
  LocalPlace place = placeOf(machine_, manifest.view());
  if (place.caseDiffers) {
    add("TV013", Severity::Warning, std::nullopt,
        "the folder holds the manifest as " + quoted(place.localPath) +
            ", in another letter case — Windows will find it, but name it installer/launch.txt");
  }
  Result<FileText> read = readTextFile(place.localPath);
  if (read) {
    text = std::move(*read);
    return true;
  }
  fail(manifestUnreadableFailure());
  if (read.error() == SystemError::fromMessage(kInvalidUtf8Stream)) {
    // The reader only says no; the place of the first bad byte comes from the raw bytes.
    Result<FileMetadata> metadata = fileMetadata(place.localPath);
    Result<std::string> bytes = readLocalBytes(place.localPath, 0, metadata ? static_cast<std::size_t>(metadata->size) : 0);
    std::string where = "somewhere";
    std::optional<std::size_t> line;
    if (bytes && validUtf8Length(*bytes) < bytes->size()) {
      const std::size_t start = validUtf8Length(*bytes);
      std::size_t lineStart = std::string_view(*bytes).substr(0, start).rfind('\n');
      line = std::count(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(start), '\n') + 1;
      char position[96];
      std::snprintf(position, sizeof position, "at byte %zu (column %zu), 0x%02X", start,
                    start - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1,
                    static_cast<unsigned char>((*bytes)[start]));
      where = position;
    }
    add("TV002", Severity::Error, line,
        "the manifest is not valid UTF-8 (first bad byte " + where +
            "), so the launcher treats it as missing — save it as UTF-8");
  } else {
    add("TV001", Severity::Error, std::nullopt,
        "the manifest " + quoted(place.localPath) + " cannot be read: " + errorText(read.error()) +
            " — the installer must write installer/launch.txt");
  }
  return false;
}

void Checker::checkUnknownKey(const ManifestLine& line) {
  if (line.number == 1 && line.keyText.starts_with("\xEF\xBB\xBF")) return;  // the byte-order mark's finding
  std::string_view bare = trimBlanks(line.keyText);
  for (std::string_view key : kKeys) {
    if (equalFoldingAscii(bare, key)) {
      add("TV020", Severity::Error, line.number,
          "the key " + quoted(line.keyText) + " is not " + quoted(key) +
              " (keys are compared byte for byte, without blanks or other case), so the launcher ignores the line — write " +
              quoted(std::string(key) + "=" + std::string(line.value)));
      return;
    }
  }
  std::string_view nearest = kKeys[0];
  std::size_t best = SIZE_MAX;
  for (std::string_view key : kKeys) {
    std::size_t distance = editDistance(bare, key);
    if (distance < best) {
      best = distance;
      nearest = key;
    }
  }
  std::string hint = best <= 2 ? "did you mean " + quoted(nearest) + "?" : "the keys are exe, cwd, arg, env, stdout and stderr";
  add("TV021", Severity::Warning, line.number,
      "unknown key " + quoted(line.keyText) + ": the launcher ignores the line — " + hint);
}

void Checker::checkPathValue(const ManifestLine& line, std::string_view base) {
  const std::string_view value = line.value;
  const ManifestKey key = *line.key;
  if ((key == ManifestKey::Exe || key == ManifestKey::Cwd || key == ManifestKey::Arg) && !value.empty() &&
      isBlank(value.front())) {
    add("TV032", Severity::Warning, line.number,
        "the value starts with a blank, which belongs to the path — remove the blank after `=`");
  }
  if (std::optional<std::string> out = wayOut(value)) {
    add("TV033", Severity::Warning, line.number,
        "the relative value " + quoted(value) + " leaves " + std::string(base) + ": " + *out +
            " — name a path inside it, or write an absolute path");
  }
  for (std::string_view piece : piecesOf(value)) {
    if (piece == "." || piece == "..") continue;
    if (piece.back() == '.' || piece.back() == ' ') {
      add("TV071", Severity::Warning, line.number,
          "the piece " + quoted(piece) + " ends in a dot or blank, which Windows removes — rename it");
    } else if (isDeviceName(piece)) {
      add("TV071", Severity::Warning, line.number,
          "the piece " + quoted(piece) + " is a device name reserved by Windows — choose another name");
    }
  }
}

void Checker::checkEnvironmentLine(const ManifestLine& line) {
  std::string_view name = line.envName;
  if (name.empty()) {
    add("TV041", Severity::Warning, line.number,
        "the environment name is empty, so the game gets a string `=" + std::string(line.envValue) +
            "` that no program reads as a variable — write env=NAME=value");
  } else if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    add("TV041", Severity::Warning, line.number,
        "the environment name holds a control character that a Windows environment name cannot hold in "
        "practice — use letters, digits and `_`");
  }
  if (isSystemVariable(name)) {
    add("TV042", Severity::Note, line.number,
        "the game's " + quoted(name) +
            " is replaced, which Windows or the game's runtime relies on — keep it only if the game needs exactly this value");
  }
}

void Checker::checkLine(const ManifestLine& line) {
  if (line.text.find('\r') != std::string_view::npos) {
    add("TV004", Severity::Error, line.number,
        "a carriage return inside the line: only a line feed ends a line, so CR-only line ends run lines together — "
        "save the file with LF or CR LF line ends");
  }
  if (line.number == 1 && line.text.starts_with("\xEF\xBB\xBF")) {
    ManifestLine hidden = readManifestLine(line.raw.substr(3), 1);
    if (hidden.kind == ManifestLineKind::Applied || hidden.kind == ManifestLineKind::EnvWithoutEquals) {
      add("TV003", Severity::Error, 1,
          "the file starts with a byte-order mark, which hides the first line's key " + quoted(hidden.keyText) +
              ": the launcher ignores that line — save the file as UTF-8 without a BOM");
    } else {
      add("TV003", Severity::Warning, 1,
          "the file starts with a byte-order mark, which becomes part of the first line — save it as UTF-8 without a BOM");
    }
  }
  switch (line.kind) {
    case ManifestLineKind::Blank:
    case ManifestLineKind::Comment: return;
    case ManifestLineKind::NoEquals:
      if (line.number == 1 && line.text.starts_with("\xEF\xBB\xBF")) return;
      add("TV022", Severity::Warning, line.number,
          "a line without `=` that is not a comment: the launcher ignores it — start it with `#` or write key=value");
      return;
    case ManifestLineKind::UnknownKey: checkUnknownKey(line); return;
    case ManifestLineKind::EnvWithoutEquals:
      add("TV040", Severity::Warning, line.number,
          "the env value " + quoted(line.value) +
              " has no `=`, so the launcher ignores the line — write env=NAME=value (env=NAME= sets it empty)");
      return;
    case ManifestLineKind::Applied: break;
  }
  const ManifestKey key = *line.key;
  keyLines_[static_cast<std::size_t>(key)].push_back(line.number);
  switch (key) {
    case ManifestKey::Env: checkEnvironmentLine(line); return;
    case ManifestKey::Arg:
      argLines_.push_back(line.number);
      if (line.value.empty()) {
        add("TV031", Severity::Warning, line.number,
            "an empty arg gives the game the game folder " + quoted(machine_.installRoot.text()) +
                " — remove the line if no argument is meant");
      } else if (looksLikeSwitch(line.value)) {
        add("TV030", Severity::Warning, line.number,
            "the arg " + quoted(line.value) + " looks like a switch, but every arg is a path: the game receives " +
                quoted(plan_.args.back().text()) + " — pass switches only if the game accepts them as paths");
      }
      checkPathValue(line, "the game folder");
      return;
    case ManifestKey::Exe:
    case ManifestKey::Cwd: checkPathValue(line, "the game folder"); return;
    case ManifestKey::Stdout:
    case ManifestKey::Stderr: checkPathValue(line, "the working directory"); return;
  }
}

void Checker::checkRepeatedKeys() {
  for (ManifestKey key : {ManifestKey::Exe, ManifestKey::Cwd, ManifestKey::Stdout, ManifestKey::Stderr}) {
    const std::vector<std::size_t>& lines = keyLines_[static_cast<std::size_t>(key)];
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      add("TV023", Severity::Warning, lines[i],
          quoted(manifestKeyName(key)) + " is given again on " + lineName(lines.back()) +
              ", which wins (the last one counts) — remove one of the lines");
    }
  }
}

void Checker::checkCase(std::string_view windowsPath, std::optional<std::size_t> line, std::string_view what) {
  LocalPlace place = placeOf(machine_, windowsPath);
  if (place.caseDiffers) {
    add("TV013", Severity::Warning, line,
        std::string(what) + " " + quoted(windowsPath) + " is " + quoted(place.localPath) +
            " in the folder, in another letter case — Windows ignores case, but write the name as it is");
  }
}

void Checker::checkLongPath(std::string_view windowsPath, std::optional<std::size_t> line) {
  // The full path is at most two units longer than the path (a drive-relative or rooted path gains
  // its root), and no path has more units than bytes: most paths need no full path made.
  if (windowsPath.size() + 2 < 260) return;
  std::optional<std::string> full = fullPathUnderRoot(machine_, windowsPath);
  if (!full) return;
  std::size_t length = utf16Length(*full);
  if (length >= 260) {
    add("TV070", Severity::Warning, line,
        "the path " + quoted(*full) + " has " + std::to_string(length) +
            " characters; programs without long-path support fail at 260 — shorten the folder names");
  }
}

std::optional<std::size_t> lastLine(const std::vector<std::size_t>& lines) {
  if (lines.empty()) return std::nullopt;
  return lines.back();
}

bool Checker::checkExecutable() {
  if (!plan_.exe) {
    add("TV010", Severity::Error, std::nullopt,
        "no line sets `exe`, so the launcher has no game to start — add exe=path/to/game.exe");
    fail(noExecutableFailure());
    return false;
  }
  const std::optional<std::size_t> line = lastLine(keyLines_[0]);
  std::optional<Result<FileMetadata>> metadata = metadataOf(machine_, plan_.exe->view());
  if (metadata && (!*metadata || !isRegularFile(**metadata))) {
    std::string why = !*metadata ? "does not exist in the folder" : "is a folder or a link to one";
    add("TV011", Severity::Error, line,
        "the exe " + quoted(plan_.exe->text()) + " " + why + " — ship the game there or correct the path");
    fail(executableMissingFailure(plan_.exe->view()));
    return false;
  }
  checkCase(plan_.exe->view(), line, "the exe");
  if (!metadata) {
    add("TV080", Severity::Note, line,
        "the exe " + quoted(plan_.exe->text()) + " lies outside the install root: not checked");
  }
  return true;
}

std::optional<std::size_t> Checker::lineOfArgument(const std::string& argument) const {
  for (std::size_t i = 0; i < plan_.args.size(); ++i) {
    if (plan_.args[i].text() == argument) return argLines_[i];
  }
  return std::nullopt;
}

void Checker::reportStartError(const SystemError& error, const StartCommand& command) {
  const std::optional<std::size_t> exeLine = lastLine(keyLines_[0]);
  if (error == SystemError::fromMessage(kInvalidBatchArguments)) {
    std::optional<std::size_t> line;
    for (const std::string& argument : command.arguments) {
      if (argument.find_first_of("\r\n") != std::string::npos) {
        line = lineOfArgument(argument);
        break;
      }
    }
    add("TV061", Severity::Error, line,
        "a batch script argument holds a line break, which the launcher refuses — remove the carriage return");
  } else if (error.osCode() && *error.osCode() == win32::kErrorFilenameExcedRange) {
    add("TV063", Severity::Error, exeLine,
        "the command interpreter's line would pass 8191 characters, which cmd.exe refuses — use fewer or shorter "
        "arguments, or a program instead of a batch script");
  } else if (error == SystemError::fromMessage(kProgramNotFound) && !machine_.uncheckedProbes.empty()) {
    add("TV017", Severity::Warning, exeLine,
        "the bare name " + quoted(command.program) +
            " is not in the install root; the launcher would search the system folders and the player's PATH, "
            "which cannot be checked here — name the exe by its path in the game folder");
    return;
  } else {
    add("TV064", Severity::Error, exeLine,
        "the launcher cannot start the game: " + errorText(error) + " — correct the exe, env or cwd lines");
  }
  fail(startFailure(plan_.exe->view(), error));
}

std::optional<OutputFile> Checker::outputFile(const std::optional<std::string>& value, std::string_view key,
                                              std::optional<std::size_t> line, const WinPath& workingDirectory) {
  if (!value) return std::nullopt;
  OutputFile file;
  WinPath path = outputFilePath(*value, workingDirectory);
  file.path = path.text();
  checkLongPath(path.view(), line);
  std::optional<Result<FileMetadata>> itself = metadataOf(machine_, path.view());
  if (!itself) {
    add("TV080", Severity::Note, line, std::string(key) + " " + quoted(file.path) + " lies outside the install root: not checked");
    return file;
  }
  if (*itself && ((*itself)->attributes & win32::kFileAttributeDirectory)) {
    file.folderExists = true;
    add("TV052", Severity::Warning, line,
        std::string(key) + " names the folder " + quoted(file.path) +
            ", which cannot be opened as a file, so the stream is discarded — name a file");
    return file;
  }
  std::optional<std::string_view> parent = parentPath(path.view());
  std::optional<Result<FileMetadata>> folder =
      parent ? metadataOf(machine_, *parent) : std::nullopt;
  file.folderExists = folder && *folder && ((*folder)->attributes & win32::kFileAttributeDirectory);
  if (!*file.folderExists) {
    add("TV050", Severity::Warning, line,
        "the folder of " + std::string(key) + " " + quoted(file.path) +
            " does not exist, so the game's " + (key == "stdout" ? "output" : "errors") +
            " will be discarded — have the installer create it");
  } else if (parent) {
    checkCase(*parent, line, std::string("the folder of ") + std::string(key));
  }
  return file;
}

void Checker::planStart() {
  const WinPath workingDirectory = workingDirectoryFor(plan_, machine_.installRoot);
  const std::optional<std::size_t> cwdLine = lastLine(keyLines_[1]);
  StartCommand command = rules::startCommandFor(plan_, workingDirectory, machineCompareNames);

  LaunchView view;
  view.exe = plan_.exe->text();
  std::optional<Result<FileMetadata>> exeMetadata = metadataOf(machine_, plan_.exe->view());
  if (exeMetadata) view.exeIsRegularFile = *exeMetadata && isRegularFile(**exeMetadata);
  view.arguments = command.arguments;

  // The child's environment and PATH as startProcess builds them.
  std::vector<EnvironmentEntry> inherited;
  if (!command.environmentOverrides.entries.empty()) inherited = machineEnvironment();
  std::vector<EnvironmentEntry> environment =
      rules::mergeEnvironment(inherited, command.environmentOverrides, machineCompareNames);
  for (const EnvironmentEntry& entry : command.environmentOverrides.entries) {
    EnvironmentOverride shown{entry.name, entry.value, std::nullopt};
    if (const EnvironmentEntry* old = rules::findEnvironmentEntry(inherited, entry.nameUnits, machineCompareNames)) {
      shown.replaces = old->name;
    }
    view.environment.push_back(std::move(shown));
  }
  std::optional<std::string> childPath =
      rules::childSearchPath(command.environmentOverrides, environment, machineCompareNames);

  // The output files, with the other checks of the plan, whether or not the start would work.
  view.standardOutput = outputFile(plan_.standardOutput, "stdout", lastLine(keyLines_[4]), workingDirectory);
  view.standardError = outputFile(plan_.standardError, "stderr", lastLine(keyLines_[5]), workingDirectory);
  if (view.standardOutput && view.standardError) {
    LocalPlace out = placeOf(machine_, view.standardOutput->path);
    LocalPlace err = placeOf(machine_, view.standardError->path);
    if (!out.fullPath.empty() && equalIgnoringAsciiCase(toWide(out.fullPath)->units(), toWide(err.fullPath)->units())) {
      add("TV051", Severity::Note, lastLine(keyLines_[5]),
          "stdout and stderr name the same file: the game's output and then its errors go into it, in order");
    }
  }
  checkLongPath(plan_.exe->view(), lastLine(keyLines_[0]));
  if (plan_.cwd) checkLongPath(plan_.cwd->view(), cwdLine);
  for (std::size_t i = 0; i < plan_.args.size(); ++i) checkLongPath(plan_.args[i].view(), argLines_[i]);

  // startProcess: the command, then the block, then the working directory, then CreateProcessW.
  Result<PreparedCommand> prepared =
      rules::prepareCommand(command.program, command.arguments, childPath, programPathSystemOf(machine_));
  if (!prepared) {
    reportStartError(prepared.error(), command);
    return;
  }
  if (!command.environmentOverrides.entries.empty()) {
    if (Result<std::u16string> block = buildEnvironmentBlock(environment); !block) {
      reportStartError(block.error(), command);
      return;
    }
  }
  Result<WorkingDirectoryArgument> directory = rules::workingDirectoryArgument(command.workingDirectory, machineIsOwnFullPath);
  if (!directory) {
    reportStartError(directory.error(), command);
    return;
  }
  view.program = fromWide(prepared->applicationName.units());
  view.commandLine = fromWide(prepared->commandLine);
  view.workingDirectory = fromWide(std::u16string_view(directory->data()));

  if (!rules::containsSeparator(command.program)) {
    add("TV017", Severity::Note, lastLine(keyLines_[0]),
        "the bare name " + quoted(command.program) + " is searched for at start and found as " + quoted(view.program) +
            " here; the player's machine may find another — name the exe by its path in the game folder");
  }
  // For a batch start the application name is the interpreter; the script is the resolved program.
  Result<WideString> script = rules::resolveProgramPath(command.program, childPath, programPathSystemOf(machine_));
  Result<bool> batch = script ? rules::isBatchScript(*script, programPathSystemOf(machine_)) : Result<bool>(false);
  const bool isBatch = batch && *batch;
  if (isBatch) {
    view.batchScript = fromWide(script->units());
    add("TV060", Severity::Note, lastLine(keyLines_[0]),
        "the exe is a batch script: it runs through " + view.program +
            ", which reads the script's path as written, so a `%` in it would be expanded — prefer a program");
    if (view.batchScript->find('%') != std::string::npos) {
      add("TV062", Severity::Warning, lastLine(keyLines_[0]),
          "the batch script's path " + quoted(*view.batchScript) +
              " holds `%`, which cmd.exe expands, so another file may run — rename the folder or script");
    }
  }

  // CreateProcessW: the working directory is tested before the program is opened.
  std::optional<Result<FileMetadata>> folder = metadataOf(machine_, workingDirectory.view());
  if (folder && (!*folder || !((*folder)->attributes & win32::kFileAttributeDirectory))) {
    add("TV015", Severity::Error, cwdLine,
        "the working directory " + quoted(workingDirectory.text()) +
            " does not exist in the folder (or is a file), so the start fails — create it or correct cwd");
    fail(startFailure(plan_.exe->view(), SystemError::fromOsCode(kErrorDirectory)));
  } else if (folder) {
    checkCase(workingDirectory.view(), cwdLine, "the working directory");
  } else {
    add("TV080", Severity::Note, cwdLine,
        "the working directory " + quoted(workingDirectory.text()) + " lies outside the install root: not checked");
  }
  if (!report_.failure && !isBatch) {
    LocalPlace program = placeOf(machine_, view.program);
    if (program.underInstallRoot) {
      Image image = readImage(program.localPath);
      if (image.kind == ImageKind::NotPe || image.kind == ImageKind::Library || image.kind == ImageKind::OtherMachine) {
        add("TV012", Severity::Error, lastLine(keyLines_[0]),
            "the program " + quoted(view.program) + " is not a Windows program the system can start: " + image.detail +
                " — ship the game's 64-bit or 32-bit Windows executable");
        const std::int32_t code = image.kind == ImageKind::OtherMachine ? kErrorExeMachineTypeMismatch : kErrorBadExeFormat;
        fail(startFailure(plan_.exe->view(), SystemError::fromOsCode(code)));
      }
    }
  }
  report_.launch = std::move(view);
}

CheckReport Checker::run() {
  FileText text;
  if (!readManifest(text)) return std::move(report_);
  forEachManifestLine(text.view(), [&](const ManifestLine& line) {
    applyManifestLine(plan_, line, machine_.installRoot);
    checkLine(line);
  });
  checkRepeatedKeys();
  if (checkExecutable()) planStart();
  std::stable_sort(report_.findings.begin(), report_.findings.end(), [](const Finding& a, const Finding& b) {
    return a.line.value_or(0) < b.line.value_or(0);
  });
  return std::move(report_);
}

}  // namespace

std::string_view severityName(Severity severity) {
  switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
  }
  return {};
}

std::size_t CheckReport::count(Severity severity) const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [severity](const Finding& f) { return f.severity == severity; }));
}

std::expected<CheckReport, std::string> checkGameFolder(const CheckOptions& options) {
  Result<FileMetadata> folder = fileMetadata(options.gameFolder);
  if (!folder) return std::unexpected("the game folder " + options.gameFolder + " does not exist");
  if (!(folder->attributes & win32::kFileAttributeDirectory)) {
    return std::unexpected(options.gameFolder + " is not a folder");
  }
  std::optional<std::string> root = options.installRoot;
  if (!root) root = defaultInstallRoot(options.gameFolder);
  if (!root) return std::unexpected("no install root can be made for " + options.gameFolder + ": give --install-root");
  std::optional<PlayerMachine> machine = makePlayerMachine(options.gameFolder, *root);
  if (!machine) return std::unexpected("the install root " + *root + " is not an absolute Windows path");
  std::string manifest = options.gameFolder;
  manifest += manifest.ends_with('/') || manifest.ends_with('\\') ? "" : "/";
  manifest += "installer/launch.txt";
  return Checker(std::move(*machine), std::move(manifest), options.boxTexts).run();
}

}  // namespace tollvane::check
