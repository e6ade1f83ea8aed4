// Reading installer/launch.txt as the launcher reads it: missing, unreadable, not UTF-8 (and then
// why: UTF-16 or UTF-32 from a tool that writes them, or a stray byte).
#include <algorithm>
#include <cstdio>

#include "check/checking.h"
#include "check/text.h"
#include "launcher/messages.h"
#include "platform/files.h"
#include "platform/wide.h"
#include "platform/win32_constants.h"

namespace tollvane::check {
namespace {

// The wide encoding the bytes are in, told by a byte-order mark or by the zero bytes that ASCII
// text has in it; nothing for any other text.
std::optional<std::string_view> wideEncodingOf(std::string_view bytes) {
  auto starts = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
  if (starts(std::string_view("\xFF\xFE\0\0", 4))) return "UTF-32 (little-endian)";
  if (starts(std::string_view("\0\0\xFE\xFF", 4))) return "UTF-32 (big-endian)";
  if (starts("\xFF\xFE")) return "UTF-16 (little-endian)";
  if (starts("\xFE\xFF")) return "UTF-16 (big-endian)";
  if (bytes.size() < 4) return std::nullopt;
  auto zero = [&](std::size_t i) { return bytes[i] == '\0'; };
  if (!zero(0) && zero(1) && zero(2) && zero(3)) return "UTF-32 (little-endian)";
  if (zero(0) && zero(1) && zero(2) && !zero(3)) return "UTF-32 (big-endian)";
  if (!zero(0) && zero(1) && !zero(2) && zero(3)) return "UTF-16 (little-endian)";
  if (zero(0) && !zero(1) && zero(2) && !zero(3)) return "UTF-16 (big-endian)";
  return std::nullopt;
}

std::string wideEncodingProblem(std::string_view encoding) {
  return "the file is " + std::string(encoding) + ", as PowerShell 5 and some installer functions write it";
}

constexpr std::string_view kSaveAsUtf8 = "save it as UTF-8";

// The first bytes that are not UTF-8: where they are, and what the launcher does about it.
void reportInvalidUtf8(Checking& checking, const std::string& bytes) {
  const std::size_t start = validUtf8Length(bytes);
  if (std::optional<std::string_view> encoding = wideEncodingOf(bytes)) {
    checking.add("TV002", {1}, wideEncodingProblem(*encoding) + ", not UTF-8, so the launcher treats it as missing",
                 std::string(kSaveAsUtf8));
    return;
  }
  const std::size_t lineStart = std::string_view(bytes).substr(0, start).rfind('\n');
  const std::size_t line = static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start), '\n')) + 1;
  const std::size_t from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  const std::size_t column = characterCount(std::string_view(bytes).substr(from, start - from)) + 1;
  char where[96];
  std::snprintf(where, sizeof where, "at byte %zu (column %zu), 0x%02X", start, column,
                static_cast<unsigned char>(bytes[start]));
  checking.add("TV002", {line, column},
               "the manifest is not valid UTF-8 (first bad byte " + std::string(where) +
                   "), so the launcher treats it as missing",
               std::string(kSaveAsUtf8));
}

}  // namespace

bool readManifestFile(Checking& checking, FileText& text) {
  const WinPath manifest = joinPath(joinPath(checking.machine.installRoot, "installer"), "launch.txt");
  LocalPlace place = placeOf(checking.machine, manifest.view());
  if (place.underInstallRoot && place.localPath.size() > checking.machine.localFolder.size()) {
    std::string relative = place.localPath.substr(checking.machine.localFolder.size() + 1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    checking.report.manifest = relative;
  }
  if (place.caseDiffers) {
    checking.add("TV013", {}, "the folder holds the manifest as " + quoted(place.localPath) + ", in another letter case",
                 "Windows will find it, but name it installer/launch.txt");
  }
  // A folder of that name is the launcher's message 3 like a missing file; anything else that is
  // no regular file is not read at all.
  if (Result<FileMetadata> found = fileMetadata(place.localPath);
      found && !(found->attributes & win32::kFileAttributeDirectory) && !isLocalRegularFile(place.localPath)) {
    checking.manifestNotAFile = true;
    return false;
  }
  Result<FileText> read = readTextFile(place.localPath);
  if (read) {
    text = std::move(*read);
    if (std::optional<std::string_view> encoding = wideEncodingOf(text.view())) {
      // UTF-16 of ASCII text is valid UTF-8 with a zero byte after every character: the launcher
      // reads it, but finds no key in it.
      checking.add("TV002", {1}, wideEncodingProblem(*encoding) + ", not UTF-8, so the launcher finds no key in it",
                   std::string(kSaveAsUtf8));
      checking.linesUnreadable = true;
    }
    return true;
  }
  if (std::holds_alternative<SystemError::KindOnly>(read.error().form()) &&
      std::get<SystemError::KindOnly>(read.error().form()).kind == SystemErrorKind::OutOfMemory) {
    checking.outOfMemory = true;
    return false;
  }
  checking.fail(manifestUnreadableFailure());
  if (read.error() == SystemError::fromMessage(kInvalidUtf8Stream)) {
    // The reader only says no; the place of the first bad byte comes from the raw bytes.
    Result<FileMetadata> metadata = fileMetadata(place.localPath);
    Result<std::string> bytes =
        readLocalBytes(place.localPath, 0, metadata ? static_cast<std::size_t>(metadata->size) : 0);
    if (bytes && validUtf8Length(*bytes) < bytes->size()) {
      reportInvalidUtf8(checking, *bytes);
    } else {
      checking.add("TV002", {}, "the manifest is not valid UTF-8, so the launcher treats it as missing",
                   std::string(kSaveAsUtf8));
    }
  } else {
    checking.add("TV001", {}, "the manifest " + quoted(place.localPath) + " cannot be read: " + errorText(read.error()),
                 "the installer must write installer/launch.txt");
  }
  return false;
}

}  // namespace tollvane::check
