// What the fuzz targets share: the failure report, a reader over the fuzz input, texts generated
// from it, and a small UTF-8/WTF-8 codec of their own, written apart from platform/wide.h so that
// the targets do not check the conversions with themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane::fuzzing {

// Escapes bytes or units for a failure report: printable ASCII as is, everything else as \xNN or
// \uNNNN.
inline std::string escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char buffer[8];
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    }
  }
  return out;
}

inline std::string escaped(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    char buffer[8];
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      out += static_cast<char>(u);
    } else {
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(u));
      out += buffer;
    }
  }
  return out;
}

[[noreturn]] inline void fail(const char* file, int line, const char* condition,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, condition, detail.c_str());
  std::abort();
}

// Ends the run with a report when the condition does not hold; the detail is built only then.
#define FUZZ_CHECK(condition, detail)                                      \
  do {                                                                     \
    if (!(condition)) ::tollvane::fuzzing::fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (false)

// Takes the fuzz input front to back; past its end it gives nothing.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ == size_; }
  std::optional<std::uint8_t> next() {
    if (at_ == size_) return std::nullopt;
    return data_[at_++];
  }
  std::uint8_t nextOr(std::uint8_t fallback) { return next().value_or(fallback); }
  std::string_view rest() {
    std::string_view all(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return all;
  }
  std::string_view take(std::size_t count) {
    count = count < size_ - at_ ? count : size_ - at_;
    std::string_view part(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return part;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// UTF-16 units that the quoting rules and the conversions care about, reached by one input byte
// each so that the fuzzer meets them often.
inline constexpr char16_t kInterestingUnits[] = {
    u'\\',   u'"',    u' ',    u'\t',   u'%',    u'\r',   u'\n',   u'&',    u'^',
    u'!',    u'|',    u'<',    u'>',    u'(',    u')',    u',',    u';',    u'=',
    0x0085,  0x00A0,  0x00E9,  0x007F,  0x0080,  0x009F,  0x3000,  0xFEFF,  0xFFFD,
    0xFFFF,  0xD800,  0xDBFF,  0xDC00,  0xDFFF,  0xD83D,  0xDE00,  0x2028,  u'/',
};

// One generated text as UTF-16 units, read from the input up to a 0xFF byte or the end:
//   0x00            a backslash (so that U+0000 comes only when asked for)
//   0x01..0x7F      that ASCII character
//   0x80..0xFC      one of kInterestingUnits
//   0xFD a b c      the supplementary code point U+10000 + (abc % 0x100000), as a pair
//   0xFE lo hi      any single unit, U+0000 and lone surrogates included
// Gives nothing once the input is used up.
inline std::optional<std::u16string> nextText(ByteReader& in) {
  if (in.empty()) return std::nullopt;
  std::u16string units;
  while (auto byte = in.next()) {
    if (*byte == 0xFF) break;
    if (*byte == 0x00) {
      units += u'\\';
    } else if (*byte < 0x80) {
      units += static_cast<char16_t>(*byte);
    } else if (*byte <= 0xFC) {
      constexpr std::size_t count = sizeof kInterestingUnits / sizeof kInterestingUnits[0];
      units += kInterestingUnits[(*byte - 0x80) % count];
    } else if (*byte == 0xFD) {
      std::uint32_t value = in.nextOr(0);
      value |= std::uint32_t{in.nextOr(0)} << 8;
      value |= std::uint32_t{in.nextOr(0)} << 16;
      std::uint32_t codePoint = 0x10000 + value % 0x100000;
      units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
      unsigned low = in.nextOr(0);
      unsigned high = in.nextOr(0);
      units += static_cast<char16_t>(low | (high << 8));
    }
  }
  return units;
}

constexpr bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool isSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

inline void encodeCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  int trailing = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  static constexpr unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(leads[trailing] | (c >> (6 * trailing)));
  for (int k = trailing - 1; k >= 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

// Calls `visit` with each code point of UTF-16 units: pairs joined, every other unit (lone
// surrogates too) alone.
template <class Visit>
void forEachCodePoint(std::u16string_view units, Visit visit) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (isHighSurrogate(units[i]) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
      visit(0x10000 + ((units[i] - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else {
      visit(char32_t{units[i]});
    }
  }
}

// The WTF-8 form of UTF-16 units.
inline std::string wtf8Of(std::u16string_view units) {
  std::string out;
  forEachCodePoint(units, [&](char32_t c) { encodeCodePoint(out, c); });
  return out;
}

// UTF-16 units of code points (which may include lone surrogates).
inline std::u16string unitsOf(const std::vector<char32_t>& points) {
  std::u16string units;
  for (char32_t c : points) {
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return units;
}

// One sequence at the start of `bytes` read by the UTF-8 bit patterns, in its shortest form and
// not above U+10FFFF; surrogate code points are let through for the caller to judge. Gives the
// code point and the sequence's length, or nothing when the bytes there form no such sequence.
struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

inline std::optional<Decoded> decodeOne(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length;
  char32_t c;
  if (lead < 0x80) return Decoded{lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(bytes[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF) return std::nullopt;
  return Decoded{c, length};
}

// The code points of bytes that are UTF-8 apart from possibly holding surrogate code points;
// nothing when they are not even that.
inline std::optional<std::vector<char32_t>> decodeAllowingSurrogates(std::string_view bytes) {
  std::vector<char32_t> points;
  while (!bytes.empty()) {
    auto one = decodeOne(bytes);
    if (!one) return std::nullopt;
    points.push_back(one->codePoint);
    bytes.remove_prefix(one->length);
  }
  return points;
}

inline bool isUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    auto one = decodeOne(bytes);
    if (!one || isSurrogate(one->codePoint)) return false;
    bytes.remove_prefix(one->length);
  }
  return true;
}

// WTF-8: UTF-8 that may hold lone surrogates, but never a high surrogate directly followed by a
// low one (that pair has its four-byte form).
inline bool isWtf8(std::string_view bytes) {
  char32_t previous = 0;
  while (!bytes.empty()) {
    auto one = decodeOne(bytes);
    if (!one || (isHighSurrogate(previous) && isLowSurrogate(one->codePoint))) return false;
    previous = one->codePoint;
    bytes.remove_prefix(one->length);
  }
  return true;
}

// Well-formed WTF-8 made from any bytes: each byte that starts no sequence becomes U+FFFD, and a
// high surrogate directly followed by a low one becomes the code point of the pair.
inline std::string wtf8From(std::string_view bytes) {
  std::u16string units;
  while (!bytes.empty()) {
    auto one = decodeOne(bytes);
    char32_t c = one ? one->codePoint : 0xFFFD;
    bytes.remove_prefix(one ? one->length : 1);
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return wtf8Of(units);
}

}  // namespace tollvane::fuzzing
