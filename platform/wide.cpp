/*
 * Converts text between WTF-8 and UTF-16, checks bytes for strict UTF-8 and decides when a path
 * needs an extended prefix. toWide decodes one code point at a time and then looks for NULs;
 * fromWide joins surrogate pairs before encoding. The UTF-8 check has its own stricter decoder,
 * because the converters carry lone surrogates that standard UTF-8 forbids. A path passes through
 * keepsPathUnchanged first, and only if that declines through the full-path call and
 * extendedPathForm.
 */
#include "platform/wide.h"

#include "platform/paths.h"

namespace tollvane {

const ErrorMessage kNulInWideString{SystemErrorKind::InvalidInput,
                                    "strings passed to WinAPI cannot contain NULs"};

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One code point of WTF-8 from `text` at `i`, advancing `i`. The callers hand over WTF-8; a byte
// that does not start a well-formed sequence becomes U+FFFD rather than being read past.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  // `i` must be below text.size(); the callers' loop conditions ensure it.
  auto byte = static_cast<unsigned char>(text[i]);
  std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
  // A stray continuation byte has length 0. Skipping one byte at a time means E2 82 at the end of
  // the text gives two U+FFFD.
  if (length == 0 || i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  // The mask keeps the payload of the lead byte and each later byte adds six bits: E2 82 AC goes
  // 0x2, 0x82, 0x20AC.
  char32_t c = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(text[i + k]);
    if (!isContinuation(next)) {
      // Only the lead byte is dropped, so the byte that broke the sequence is read afresh: E2 41
      // 42 gives U+FFFD, A, B.
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += length;
  return c;
}

// Surrogates get no special case and fall into the three-byte branch, which fromWide relies on:
// 0xD800 becomes ED A0 80.
void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void appendWideUnits(std::u16string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = nextCodePoint(text, i);
    if (c > 0xFFFF) {
      // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and whose low ten bits give 0xDE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
}

Result<WideString> toWide(std::string_view text) {
  std::u16string units;
  // One unit per byte, with the terminator, always suffices: no code point takes more units
  // than it takes bytes.
  units.reserve(text.size() + 1);
  appendWideUnits(units, text);
  // Tested on the units, not the bytes, since C0 80 also decodes to 0.
  if (units.find(u'\0') != std::u16string::npos) {
    return std::unexpected(SystemError::fromMessage(kNulInWideString));
  }
  return WideString(std::move(units));
}

std::string fromWide(std::u16string_view units) {
  std::string text;
  // Three bytes per unit is the upper bound: a surrogate pair takes four bytes for its two units.
  text.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    // A high surrogate that is last, or has no low one after it, goes to the else branch and is
    // kept alone.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      char32_t low = units[++i];
      appendCodePoint(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else {
      appendCodePoint(text, unit);
    }
  }
  return text;
}

std::size_t validUtf8Length(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only start overlong forms, so they end the scan below, as do stray
    // continuation bytes and F5 upwards.
    if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      if (byte == 0xE0) low = 0xA0;   // overlong
      if (byte == 0xED) high = 0x9F;  // surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      if (byte == 0xF0) low = 0x90;   // overlong
      if (byte == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return i;
    }
    // The subtraction cannot wrap, because `i` is below the size here. The result is the start of
    // the cut-off sequence, not the end of the input.
    if (bytes.size() - i < length) return i;
    // Only the second byte can have a narrowed range: ED A0 80 stops here because A0 is above 9F.
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (!isContinuation(static_cast<unsigned char>(bytes[i + k]))) return i;
    }
    i += length;
  }
  return i;
}

bool isValidUtf8(std::string_view bytes) { return validUtf8Length(bytes) == bytes.size(); }

namespace rules {

bool keepsPathUnchanged(std::u16string_view units) {
  if (units.size() >= 4 && units[0] == u'\\' && (units[1] == u'\\' || units[1] == u'?') &&
      units[2] == u'?' && units[3] == u'\\') {
    return true;
  }
  if (units.empty()) return true;
  // Counted with the terminator, short paths have fewer than 248 units.
  if (units.size() + 1 >= 248) return false;
  // `C:` and `C:\a` count as drive paths; `C:a` does not, as it depends on the current directory
  // of that drive.
  bool drive = units.size() >= 2 && units[1] == u':' && !isSeparator(units[0]) &&
               (units.size() == 2 || isSeparator(units[2]));
  bool doubleSeparator = units.size() >= 2 && isSeparator(units[0]) && isSeparator(units[1]);
  return drive || doubleSeparator;
}

std::u16string extendedPathForm(std::u16string_view full, bool preferExtended) {
  std::size_t k = full.size();
  // Measured on the full path, since a short relative path can become long once its directory is
  // added.
  if (!preferExtended && k < 247) return std::u16string(full);
  if (k >= 3 && full[1] == u':' && full[2] == u'\\') {
    return u"\\\\?\\" + std::u16string(full);
  }
  // The two four-unit prefixes must be tested before the plain `\\` below, which would match them
  // too. `\\.\COM1` becomes `\\?\COM1`.
  if (k >= 4 && full.starts_with(u"\\\\.\\")) {
    return u"\\\\?\\" + std::u16string(full.substr(4));
  }
  if (k >= 4 && full.starts_with(u"\\\\?\\")) return std::u16string(full);
  if (k >= 2 && full.starts_with(u"\\\\")) {
    // `\\server\share` becomes `\\?\UNC\server\share`; both leading backslashes are replaced.
    return u"\\\\?\\UNC\\" + std::u16string(full.substr(2));
  }
  return std::u16string(full);
}

Result<WideString> longPathForm(WideString path, bool preferExtended, FullPathNameCall fullPathName, void* context) {
  if (keepsPathUnchanged(path.units())) return path;
  auto full = fullPathName(context, path.data());
  if (!full) return std::unexpected(full.error());
  return WideString(extendedPathForm(*full, preferExtended));
}

}  // namespace rules

}  // namespace tollvane
