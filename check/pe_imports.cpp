/*
 * Lists the DLL names in a PE image's import and delay-load directories, fetching the bytes piece
 * by piece through the caller's read function. readPeImports first has readHeaders check the
 * signatures and gather the directories and sections into an Image. readDescriptors then walks
 * each of the two directories, with the Image turning addresses in memory (RVAs) into file
 * offsets. The first step that fails ends the work, and its short text becomes the caller's error.
 */
#include "check/pe_imports.h"

#include <algorithm>
#include <string_view>

namespace tollvane::check {
namespace {

// Sizes the PE format fixes. The optional header has none here, because its size is stated in the
// file header and read from there.
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kDelayDescriptorSize = 32;
// The magic number decides the layout of the optional header: the width of the image base and the
// place of the directory count both depend on it.
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::size_t kImportDirectory = 1;
constexpr std::size_t kDelayImportDirectory = 13;
// No loader takes more; a damaged count must not make the tool read for ever.
constexpr std::size_t kMostDescriptors = 4096;
// A DLL name is a file name: MAX_PATH holds any the loader can open.
constexpr std::size_t kLongestName = 260;

// Builds the number byte by byte, so the result does not depend on the host's byte order: the
// bytes 64 86 give 0x8664. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended. Nothing is checked here: the caller must hold at least at + size bytes, and size
// must be at most 8.
std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

// readHeaders fills this by position, so the order of the members matters. In the file the virtual
// size (byte 8) comes before the virtual address (byte 12); here it is the other way round.
struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// An rva of zero means that the image has no such directory.
struct Directory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

// What the headers say, kept for the later steps. readHeaders fills machine, is64 and isLibrary in
// imports; readPeImports adds the two lists of names and then moves imports out.
struct Image {
  PeImports imports;
  std::uint64_t imageBase = 0;
  std::uint32_t sizeOfHeaders = 0;
  std::vector<Directory> directories;
  std::vector<Section> sections;

  // Where the byte at `rva` lies in the file; nothing for one that is in no section's raw data.
  std::optional<std::uint64_t> fileOffset(std::uint64_t rva) const {
    // The headers are mapped at the start of the image as they lie in the file, so here the RVA is
    // the file offset.
    if (rva < sizeOfHeaders) return rva;
    for (const Section& section : sections) {
      if (rva < section.virtualAddress) continue;
      const std::uint64_t into = rva - section.virtualAddress;
      // With a section at address 0x2000 whose raw data starts at 0x600, RVA 0x2010 gives 0x610.
      // Bytes past the raw size exist only in memory, filled with zeros, and have no place in the
      // file.
      if (into < section.rawSize && into < std::max(section.virtualSize, section.rawSize)) return section.rawOffset + into;
    }
    return std::nullopt;
  }
};

// Turns a short read at the file's end into a failure, so that callers can index the result up to
// count without checks of their own.
std::optional<std::string> readExactly(const ReadFileBytes& read, std::uint64_t offset, std::size_t count) {
  std::optional<std::string> bytes = read(offset, count);
  if (!bytes || bytes->size() < count) return std::nullopt;
  return bytes;
}

// Each header tells where the next one lies, so the reads must keep this order, and each piece is
// checked before its fields are used.
std::expected<Image, std::string> readHeaders(const ReadFileBytes& read) {
  std::optional<std::string> dos = readExactly(read, 0, kDosHeaderSize);
  if (!dos || !dos->starts_with("MZ")) return std::unexpected("it has no DOS header (`MZ`)");
  const std::uint64_t peOffset = little(*dos, 0x3C, 4);
  std::optional<std::string> nt = readExactly(read, peOffset, 4 + kFileHeaderSize);
  // The length is given because the signature ends in two zero bytes, at which a plain literal
  // would stop.
  if (!nt || !nt->starts_with(std::string_view("PE\0\0", 4))) return std::unexpected("it has no `PE` header");
  Image image;
  // Offsets into nt count the 4 signature bytes, so a field at byte 0 of the file header is read
  // at 4.
  image.imports.machine = static_cast<std::uint16_t>(little(*nt, 4, 2));
  const std::size_t sectionCount = little(*nt, 6, 2);
  const std::size_t optionalSize = little(*nt, 20, 2);
  image.imports.isLibrary = (little(*nt, 22, 2) & kFileDll) != 0;
  const std::uint64_t optionalOffset = peOffset + 4 + kFileHeaderSize;
  std::optional<std::string> optional = readExactly(read, optionalOffset, optionalSize);
  if (!optional || optionalSize < 2) return std::unexpected("its optional header is cut short");
  const auto magic = static_cast<std::uint16_t>(little(*optional, 0, 2));
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) return std::unexpected("its optional header is of no known kind");
  image.imports.is64 = magic == kMagicPe32Plus;
  // PE32+ has wider fields ahead of the directory count, which moves it from byte 92 to 108.
  const std::size_t countAt = image.imports.is64 ? 108 : 92;
  if (optionalSize < countAt + 4) return std::unexpected("its optional header is cut short");
  image.imageBase = image.imports.is64 ? little(*optional, 24, 8) : little(*optional, 28, 4);
  image.sizeOfHeaders = static_cast<std::uint32_t>(little(*optional, 60, 4));
  // The stated count is limited to what the optional header has room for: a 64-bit header of 240
  // bytes holds (240 - 108 - 4) / 8 = 16 entries. The size check above keeps the subtraction from
  // wrapping.
  const std::size_t directoryCount = std::min<std::uint64_t>(little(*optional, countAt, 4), (optionalSize - countAt - 4) / 8);
  for (std::size_t i = 0; i < directoryCount; ++i) {
    const std::size_t at = countAt + 4 + 8 * i;
    image.directories.push_back({static_cast<std::uint32_t>(little(*optional, at, 4)),
                                 static_cast<std::uint32_t>(little(*optional, at + 4, 4))});
  }
  // The table starts right after the optional header, so its place depends on the stated size.
  std::optional<std::string> table = readExactly(read, optionalOffset + optionalSize, sectionCount * kSectionHeaderSize);
  if (!table) return std::unexpected("its section table is cut short");
  for (std::size_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = i * kSectionHeaderSize;
    image.sections.push_back({static_cast<std::uint32_t>(little(*table, at + 12, 4)),
                              static_cast<std::uint32_t>(little(*table, at + 8, 4)),
                              static_cast<std::uint32_t>(little(*table, at + 16, 4)),
                              static_cast<std::uint32_t>(little(*table, at + 20, 4))});
  }
  return image;
}

std::expected<std::string, std::string> readName(const ReadFileBytes& read, const Image& image, std::uint64_t rva) {
  std::optional<std::uint64_t> offset = image.fileOffset(rva);
  // A plain read, not readExactly: a name near the end of the file may have fewer bytes after it.
  // The extra byte leaves room for the terminating zero after a name of the full 260 characters.
  std::optional<std::string> bytes = offset ? read(*offset, kLongestName + 1) : std::nullopt;
  if (!bytes) return std::unexpected("a library's name lies outside the file");
  const std::size_t end = bytes->find('\0');
  if (end == std::string::npos || end == 0) return std::unexpected("a library's name is empty or does not end");
  std::string name = bytes->substr(0, end);
  // Only printable ASCII passes, so a name can go into a report as it is.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      return std::unexpected("a library's name is no text");
    }
  }
  return name;
}

// The descriptors of one directory, `size` bytes each, up to the one whose name is zero. The
// name's RVA is at `nameAt` in each; `nameOf` turns it into the name's RVA.
template <class NameRva>
std::expected<std::vector<std::string>, std::string> readDescriptors(const ReadFileBytes& read, const Image& image,
                                                                     std::size_t directory, std::size_t size,
                                                                     std::size_t nameAt, NameRva nameRva) {
  std::vector<std::string> names;
  // An absent directory is no error: the image simply imports nothing that way.
  if (directory >= image.directories.size() || image.directories[directory].rva == 0) return names;
  const std::uint64_t start = image.directories[directory].rva;
  for (std::size_t i = 0; i < kMostDescriptors; ++i) {
    // Translated anew for each descriptor, so every one of them has to lie in the headers or in a
    // section's raw data.
    std::optional<std::uint64_t> offset = image.fileOffset(start + i * size);
    std::optional<std::string> descriptor = offset ? readExactly(read, *offset, size) : std::nullopt;
    if (!descriptor) return std::unexpected("its import directory lies outside the file");
    const std::uint64_t name = little(*descriptor, nameAt, 4);
    if (name == 0) return names;
    // nameRva also gets the whole descriptor, because the delay-load form needs its attribute
    // field to interpret the name.
    std::expected<std::string, std::string> text = readName(read, image, nameRva(*descriptor, name));
    if (!text) return std::unexpected(text.error());
    names.push_back(std::move(*text));
  }
  return std::unexpected("its import directory does not end");
}

}  // namespace

std::expected<PeImports, std::string> readPeImports(const ReadFileBytes& read) {
  std::expected<Image, std::string> image = readHeaders(read);
  if (!image) return std::unexpected(image.error());
  auto plainRva = [](std::string_view, std::uint64_t rva) { return rva; };
  auto libraries = readDescriptors(read, *image, kImportDirectory, kImportDescriptorSize, 12, plainRva);
  if (!libraries) return std::unexpected(libraries.error());
  image->imports.libraries = std::move(*libraries);
  // Descriptors of the oldest delay-load helpers hold addresses, not RVAs (attribute bit 0 clear).
  const std::uint64_t base = image->imageBase;
  // For an image based at 0x400000, an old-style name address 0x403010 becomes RVA 0x3010. An
  // address below the base wraps to a huge number, which lies in no section, so readName reports
  // it as outside the file.
  auto delayRva = [base](std::string_view descriptor, std::uint64_t name) {
    return (little(descriptor, 0, 4) & 1) ? name : name - base;
  };
  auto delayed = readDescriptors(read, *image, kDelayImportDirectory, kDelayDescriptorSize, 4, delayRva);
  if (!delayed) return std::unexpected(delayed.error());
  image->imports.delayLoaded = std::move(*delayed);
  // A member of a local is not moved by a plain return, hence the explicit move.
  return std::move(image->imports);
}

}  // namespace tollvane::check
