// readPeImports never crashes on any bytes, and agrees with a plain reading of the whole file in
// memory: both find an image or both refuse it, and both give the same machine, kind and DLL names
// of the import and delay-load directories, in order. The plain reading follows the PE format as
// written down, offsets checked against the file's size, without the reader's chunks.
//
// Input: the file's bytes. The reader is handed them through reads that give fewer bytes at the
// end of the file, as a file gives them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/pe_imports.h"
#include "fuzz/fuzz_support.h"

namespace tollvane::fuzzing {
namespace {

// What one reading yields. Both lists keep the order of the descriptors and any repeated name,
// since they are later compared element by element.
struct Plain {
  std::uint16_t machine = 0;
  bool is64 = false;
  bool isLibrary = false;
  std::vector<std::string> libraries;
  std::vector<std::string> delayLoaded;
};

// Holds only a view of the bytes, which must outlive it. An object serves one read(), because
// sections_ is filled there and never cleared.
class PlainReading {
 public:
  explicit PlainReading(std::string_view file) : file_(file) {}

  std::optional<Plain> read() {
    // With 64 bytes present, the four at 0x3C are the last of them, so that read cannot fail.
    if (file_.size() < 64 || file_.substr(0, 2) != "MZ") return std::nullopt;
    const std::uint64_t pe = number(0x3C, 4).value_or(0);
    // 24 bytes cover the signature and the file header, which is why the fields up to pe + 22 are
    // dereferenced unchecked below.
    if (!fits(pe, 24) || file_.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
    Plain image;
    image.machine = static_cast<std::uint16_t>(*number(pe + 4, 2));
    const std::uint64_t sections = *number(pe + 6, 2);
    const std::uint64_t optionalSize = *number(pe + 20, 2);
    image.isLibrary = (*number(pe + 22, 2) & 0x2000) != 0;
    const std::uint64_t optional = pe + 24;
    if (optionalSize < 2 || !fits(optional, optionalSize)) return std::nullopt;
    const std::uint64_t magic = *number(optional, 2);
    if (magic != 0x10B && magic != 0x20B) return std::nullopt;
    image.is64 = magic == 0x20B;
    const std::uint64_t countAt = image.is64 ? 108 : 92;
    // Past this check the optional header reaches at least 96 bytes (32-bit) or 112 (64-bit), so
    // the reads at 24, 28 and 60 lie inside it.
    if (optionalSize < countAt + 4) return std::nullopt;
    imageBase_ = image.is64 ? *number(optional + 24, 8) : *number(optional + 28, 4);
    headers_ = *number(optional + 60, 4);
    // The stated count is cut to the entries that fit the optional header: a 64-bit one of 120
    // bytes has room for (120 - 108 - 4) / 8 = 1, so directory(1) is then absent and gives 0.
    const std::uint64_t directories = std::min(*number(optional + countAt, 4), (optionalSize - countAt - 4) / 8);
    const std::uint64_t table = optional + optionalSize;
    if (!fits(table, sections * 40)) return std::nullopt;
    for (std::uint64_t i = 0; i < sections; ++i) {
      const std::uint64_t at = table + 40 * i;
      sections_.push_back({*number(at + 12, 4), *number(at + 8, 4), *number(at + 16, 4), *number(at + 20, 4)});
    }
    auto directory = [&](std::uint64_t index) -> std::uint64_t {
      return index < directories ? *number(optional + countAt + 4 + 8 * index, 4) : 0;
    };
    if (!names(directory(1), 20, 12, false, image.libraries)) return std::nullopt;
    if (!names(directory(13), 32, 4, true, image.delayLoaded)) return std::nullopt;
    return image;
  }

 private:
  struct Section {
    std::uint64_t address, virtualSize, rawSize, rawOffset;
  };

  // Subtracts instead of adding, so a huge offset or size cannot wrap round and seem to fit.
  bool fits(std::uint64_t at, std::uint64_t size) const { return at <= file_.size() && size <= file_.size() - at; }

  // Little-endian: the bytes 0B 02 give 0x20B.
  std::optional<std::uint64_t> number(std::uint64_t at, std::size_t size) const {
    if (!fits(at, size)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{static_cast<unsigned char>(file_[at + i])} << (8 * i);
    return value;
  }

  // Addresses inside the headers are file offsets already; otherwise the first section in table
  // order that holds the address wins. With address 0x1000 and raw offset 0x400, 0x1010 becomes
  // 0x410. The result may lie past the end of the file, so callers check it.
  std::optional<std::uint64_t> offsetOf(std::uint64_t rva) const {
    if (rva < headers_) return rva;
    for (const Section& section : sections_) {
      if (rva < section.address) continue;
      const std::uint64_t into = rva - section.address;
      if (into < section.rawSize && into < std::max(section.virtualSize, section.rawSize)) return section.rawOffset + into;
    }
    return std::nullopt;
  }

  // The descriptors from `rva` to the one whose name is zero; false for a directory the reader
  // must refuse.
  bool names(std::uint64_t rva, std::uint64_t size, std::uint64_t nameAt, bool delay, std::vector<std::string>& out) {
    if (rva == 0) return true;
    // The ending descriptor must be among the first 4096, so at most 4095 names are accepted and a
    // directory without an end cannot loop on.
    for (std::uint64_t i = 0; i < 4096; ++i) {
      std::optional<std::uint64_t> at = offsetOf(rva + i * size);
      if (!at || !fits(*at, size)) return false;
      std::uint64_t name = *number(*at + nameAt, 4);
      if (name == 0) return true;
      // With bit 0 of the attributes clear, the name is an address that includes the image base:
      // 0x401234 with base 0x400000 becomes 0x1234.
      if (delay && !(*number(*at, 4) & 1)) name -= imageBase_;
      std::optional<std::uint64_t> text = offsetOf(name);
      // substr throws for a start past the end. A start exactly at the end gives an empty view,
      // refused below for lack of a NUL.
      if (!text || *text > file_.size()) return false;
      // 261 bytes leave room for a name of 260 characters and its NUL.
      const std::string_view rest = file_.substr(*text, 261);
      const std::size_t end = rest.find('\0');
      if (end == std::string_view::npos || end == 0) return false;
      for (char c : rest.substr(0, end)) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
      }
      out.emplace_back(rest.substr(0, end));
    }
    return false;
  }

  std::string_view file_;
  std::uint64_t imageBase_ = 0;
  std::uint64_t headers_ = 0;
  std::vector<Section> sections_;
};

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += "[" + escaped(name) + "]";
  return out;
}

}  // namespace
}  // namespace tollvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tollvane::fuzzing;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::expected<tollvane::check::PeImports, std::string> read =
      tollvane::check::readPeImports([&](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
        // A start past the end must be answered here, as substr would throw; a range crossing the
        // end is just cut short.
        if (offset > file.size()) return std::string();
        return std::string(file.substr(static_cast<std::size_t>(offset), count));
      });
  std::optional<Plain> plain = PlainReading(file).read();
  // Both must agree on refusal first: after this, a successful read means plain holds a value too
  // and can be dereferenced.
  FUZZ_CHECK(read.has_value() == plain.has_value(),
             read ? "the reader found an image the plain reading refuses" : "the reader refused: " + read.error());
  if (!read) return 0;
  FUZZ_CHECK(read->machine == plain->machine && read->is64 == plain->is64 && read->isLibrary == plain->isLibrary,
             "the headers read differently");
  FUZZ_CHECK(read->libraries == plain->libraries, listed(read->libraries) + " against " + listed(plain->libraries));
  FUZZ_CHECK(read->delayLoaded == plain->delayLoaded, listed(read->delayLoaded) + " against " + listed(plain->delayLoaded));
  return 0;
}
