// The crossings between WTF-8 and UTF-16 lose nothing and make nothing up:
//  - fromWide of any units is the WTF-8 form of those units (pairs joined into four bytes, lone
//    surrogates in three), and toWide gives the units back with one terminator, or refuses a
//    text holding U+0000 with "strings passed to WinAPI cannot contain NULs";
//  - appendWideUnits is toWide's mapping without terminator or refusal;
//  - displayPath writes valid UTF-8, with U+FFFD for each lone surrogate and nothing else changed;
//  - isValidUtf8 agrees with a validator of its own;
//  - WinPath::append of two WTF-8 texts is the WTF-8 form of the joined units: a high surrogate
//    at the end of the one and a low surrogate at the start of the other become one code point;
//  - bytes that are UTF-8 apart from holding surrogates (two three-byte halves of a pair too)
//    come back from toWide and fromWide in their canonical WTF-8 form; any other bytes at least
//    do not crash the conversions and still come back as WTF-8.
//
// Input: read both as UTF-16 units (little-endian pairs of bytes; the first byte also says where
// to cut them in two) and as bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/paths.h"
#include "platform/wide.h"

namespace tollvane::fuzzing {
namespace {

// UTF-8 of the units with each lone surrogate replaced by U+FFFD.
std::string displayedForm(std::u16string_view units) {
  std::string out;
  forEachCodePoint(units, [&](char32_t c) { encodeCodePoint(out, isSurrogate(c) ? 0xFFFD : c); });
  return out;
}

bool holdsLoneSurrogate(std::u16string_view units) {
  bool lone = false;
  forEachCodePoint(units, [&](char32_t c) { lone = lone || isSurrogate(c); });
  return lone;
}

void checkUnits(std::u16string_view units, std::size_t cut) {
  auto context = [&] { return "units \"" + escaped(units) + "\""; };
  const std::string text = fromWide(units);
  FUZZ_CHECK(text == wtf8Of(units), context() + "\n fromWide gave \"" + escaped(text) + "\"");
  FUZZ_CHECK(isWtf8(text), context());

  std::u16string appended = u"x";
  appendWideUnits(appended, text);
  FUZZ_CHECK(appended == u"x" + std::u16string(units), context() + "\n appendWideUnits gave \"" + escaped(appended) + "\"");

  Result<WideString> wide = toWide(text);
  if (units.find(u'\0') != std::u16string_view::npos) {
    FUZZ_CHECK(!wide && wide.error() == SystemError::fromMessage(kNulInWideString), context());
  } else {
    FUZZ_CHECK(wide.has_value(), context() + " was refused");
    FUZZ_CHECK(wide->units() == units && wide->sizeWithTerminator() == units.size() + 1 &&
                   wide->data()[units.size()] == 0,
               context() + "\n toWide gave \"" + escaped(wide->units()) + "\"");
  }

  FUZZ_CHECK(isValidUtf8(text) == !holdsLoneSurrogate(units), context());
  std::string shown = "shown: ";
  displayPath(text, shown);
  FUZZ_CHECK(shown == "shown: " + displayedForm(units), context() + "\n displayed \"" + escaped(shown) + "\"");
  FUZZ_CHECK(isUtf8(shown) && isValidUtf8(shown), context());

  WinPath joined(fromWide(units.substr(0, cut)));
  joined.append(fromWide(units.substr(cut)));
  FUZZ_CHECK(joined.view() == text, context() + ", cut at " + std::to_string(cut) + "\n joined \"" + escaped(joined.view()) + "\"");
}

void checkBytes(std::string_view bytes) {
  auto context = [&] { return "bytes \"" + escaped(bytes) + "\""; };
  FUZZ_CHECK(isValidUtf8(bytes) == isUtf8(bytes), context());

  std::u16string units;
  appendWideUnits(units, bytes);
  Result<WideString> wide = toWide(bytes);
  FUZZ_CHECK(wide ? wide->units() == units : units.find(u'\0') != std::u16string::npos, context());
  FUZZ_CHECK(isWtf8(fromWide(units)), context());

  auto points = decodeAllowingSurrogates(bytes);
  if (!points) return;
  FUZZ_CHECK(units == unitsOf(*points), context() + "\n units \"" + escaped(units) + "\"");
  std::string canonical = fromWide(units);
  FUZZ_CHECK(canonical == wtf8Of(units), context());
  if (isWtf8(bytes)) FUZZ_CHECK(canonical == bytes, context() + "\n came back as \"" + escaped(canonical) + "\"");
  std::string shown;
  displayPath(bytes, shown);
  FUZZ_CHECK(isUtf8(shown), context() + "\n displayed \"" + escaped(shown) + "\"");
}

}  // namespace
}  // namespace tollvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tollvane::fuzzing;
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  std::size_t cut = size == 0 ? 0 : data[0] % (units.size() + 1);
  checkUnits(units, cut);
  checkBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
