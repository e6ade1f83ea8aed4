// resolveManifestPath gives exactly what appendPath gives when the value's "/"-separated pieces
// are appended to the base one by one (empty pieces skipped), and an absolute value unchanged.
// resolveManifestPath keeps its own stack of components for bases with an extended prefix instead
// of rebuilding the path for every piece, so this is the check that the shortcut is exact.
//
// Paths are WTF-8 (the game folder comes from Windows through fromWide, values from a manifest
// that is valid UTF-8), and only for WTF-8 are the two sure to agree: WinPath::append joins a
// high surrogate at the end of a text with a low one at the start of the next, and in a text that
// is not WTF-8 a separator can pass for the last byte of a high surrogate (0xED 0xA0 `\`), which
// resolveManifestPath then joins with the next component while appendPath writes the separator.
// So the bytes of the input are made WTF-8 for the comparison; as they come, they are resolved
// too, to show that any bytes are handled without a crash.
//
// Input: byte 0 picks the start of the base from kBaseStarts, byte 1 says how many of the next
// bytes follow it in the base (as written, no appendPath), the rest is the value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "launcher/resolve.h"
#include "platform/paths.h"

namespace tollvane::fuzzing {
namespace {

constexpr std::string_view kBaseStarts[] = {
    "",
    "C:\\Games\\X",
    "C:\\",
    "C:",
    "D:rel",
    "\\rooted",
    "relative\\dir",
    "\\\\?\\C:\\Games\\X",
    "\\\\?\\C:",
    "\\\\?\\C:\\",
    "\\\\?\\",
    "\\\\?\\UNC\\server\\share\\X",
    "\\\\?\\UNC\\server",
    "\\\\?\\UNC\\",
    "\\\\?\\GLOBALROOT\\Device",
    "\\\\server\\share\\X",
    "//server/share/",
    "\\\\.\\COM1",
    "\\\\.\\C:\\X",
    "//?/C:/x",
    "\\\\?\\C:\\a/b",
    "\\\\?\\C:\\Spiele\\\xED\xA0\xBD",
};

WinPath appendedPieceByPiece(const WinPath& base, std::string_view value) {
  if (isAbsolute(value)) return WinPath(value);
  WinPath path = base;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i == value.size() || value[i] == '/') {
      if (i > start) appendPath(path, value.substr(start, i - start));
      start = i + 1;
    }
  }
  return path;
}

}  // namespace
}  // namespace tollvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tollvane;
  using namespace tollvane::fuzzing;
  ByteReader in(data, size);
  constexpr std::size_t starts = sizeof kBaseStarts / sizeof kBaseStarts[0];
  std::string rawBase(kBaseStarts[in.nextOr(0) % starts]);
  rawBase += in.take(in.nextOr(0));
  std::string_view rawValue = in.rest();
  resolveManifestPath(WinPath(rawBase), rawValue);

  const std::string baseText = wtf8From(rawBase);
  const WinPath base(baseText);
  const std::string value = wtf8From(rawValue);

  WinPath resolved = resolveManifestPath(base, value);
  WinPath expected = appendedPieceByPiece(base, value);
  FUZZ_CHECK(resolved == expected, "base \"" + escaped(base.view()) + "\", value \"" + escaped(value) +
                                       "\"\n resolved: \"" + escaped(resolved.view()) +
                                       "\"\n expected: \"" + escaped(expected.view()) + "\"");
  FUZZ_CHECK(base.view() == baseText, "the base changed: \"" + escaped(base.view()) + "\"");
  return 0;
}
