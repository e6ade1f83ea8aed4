/*
 * Reads the message strings out of a Windows executable's bytes and hands them to resolveBoxTexts
 * for a given player language. readStringBlocks goes from the MZ header to the PE header, the
 * section table and the resource section, then down three directory levels: type, block, language.
 * Offsets come from the file, so reads go through Reader or fileOffset, which yield nothing when
 * the range is not there. A program without such strings gives an empty list; a damaged one mostly
 * gives an error text.
 */
#include "check/launcher_texts.h"

#include <algorithm>
#include <optional>

namespace tollvane::check {
namespace {

constexpr std::uint32_t kStringType = 6;  // RT_STRING
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kSubdirectory = 0x80000000;

// Little-endian reads that fail, rather than read past the end, on bytes cut short.
struct Reader {
  std::span<const std::uint8_t> bytes;

  std::optional<std::uint32_t> u16(std::size_t at) const {
    // The first test keeps the subtraction in the second from wrapping round; adding 2 to a huge
    // offset instead could overflow and pass.
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
  }
  std::optional<std::uint32_t> u32(std::size_t at) const {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  }
};

// The order differs from the section header in the file, where the virtual size comes before the
// address. The braces in readStringBlocks fill the fields by position, so reordering them here
// would swap values silently.
struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// The file offset of `size` bytes at a relative virtual address, when a section holds them all
// and the file has them.
std::optional<std::size_t> fileOffset(const std::vector<Section>& sections, std::size_t fileSize, std::uint32_t rva,
                                      std::uint32_t size) {
  // With a section at address 0x1000 whose data starts at file offset 0x400, address 0x1010 gives
  // 0x410. The sums are 64 bits wide so that large header values cannot wrap.
  for (const Section& section : sections) {
    std::uint64_t start = section.virtualAddress;
    std::uint64_t inFile = section.rawSize;
    if (rva < start || rva - start >= std::max<std::uint64_t>(section.virtualSize, inFile)) continue;
    std::uint64_t into = rva - start;
    // A section can be larger in memory than in the file. An address in that tail belongs to the
    // section but has no bytes to read, so the answer is nothing.
    if (into + size > inFile || section.rawOffset + into + size > fileSize) return std::nullopt;
    return static_cast<std::size_t>(section.rawOffset + into);
  }
  return std::nullopt;
}

std::unexpected<std::string> broken(std::string what) { return std::unexpected(std::move(what)); }

// The entries of one resource directory at `at` (relative to the resource section): name or
// id, and the offset of what it points to.
struct Entry {
  std::uint32_t name;
  std::uint32_t target;
};
std::optional<std::vector<Entry>> entriesAt(const Reader& resources, std::uint32_t at) {
  auto named = resources.u16(at + 12);
  auto numbered = resources.u16(at + 14);
  if (!named || !numbered) return std::nullopt;
  std::vector<Entry> entries;
  // Named entries come first and numbered ones follow in the same array, 8 bytes each after a
  // 16-byte header. A false count ends at the first read past the data.
  for (std::uint32_t i = 0; i < *named + *numbered; ++i) {
    auto name = resources.u32(at + 16 + 8 * i);
    auto target = resources.u32(at + 20 + 8 * i);
    if (!name || !target) return std::nullopt;
    entries.push_back({*name, *target});
  }
  return entries;
}

// The subdirectory of the numbered entry `id` in the directory at `at`.
std::optional<std::uint32_t> subdirectory(const Reader& resources, std::uint32_t at, std::uint32_t id) {
  std::optional<std::vector<Entry>> entries = entriesAt(resources, at);
  if (!entries) return std::nullopt;
  for (const Entry& entry : *entries) {
    // The top bit marks a subdirectory and is no part of the offset, so it is masked off.
    if (entry.name == id && (entry.target & kSubdirectory)) return entry.target & ~kSubdirectory;
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<FileStringBlock>, std::string> readStringBlocks(std::span<const std::uint8_t> file) {
  Reader reader{file};
  // The size test covers the whole DOS header, including the four bytes at 0x3C that locate the PE
  // header.
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return broken("no MZ header: not a Windows program");
  std::uint32_t pe = reader.u32(0x3C).value_or(0);
  // An offset outside the file reads as an empty optional, which is unequal to the signature and
  // ends in the same error.
  if (reader.u32(pe) != 0x00004550u) return broken("no PE header: not a Windows program");
  auto sectionCount = reader.u16(pe + 6);
  auto optionalSize = reader.u16(pe + 20);
  auto magic = reader.u16(pe + 24);
  if (!sectionCount || !optionalSize || !magic || (*magic != 0x10B && *magic != 0x20B)) {
    return broken("its PE header is cut short or of an unknown kind");
  }
  const std::uint32_t optional = pe + 24;
  // The 64-bit form (0x20B) has wider fields, which puts its directories 16 bytes further on than
  // in the 32-bit form.
  const std::uint32_t directories = optional + (*magic == 0x20B ? 112 : 96);
  auto directoryCount = reader.u32(optional + (*magic == 0x20B ? 108 : 92));
  std::vector<FileStringBlock> blocks;
  if (!directoryCount || *directoryCount <= kResourceDirectory) return blocks;
  auto resourceRva = reader.u32(directories + 8 * kResourceDirectory);
  auto resourceSize = reader.u32(directories + 8 * kResourceDirectory + 4);
  if (!resourceRva || !resourceSize) return broken("its PE header is cut short");
  if (*resourceRva == 0 || *resourceSize == 0) return blocks;

  std::vector<Section> sections;
  // The section table follows the optional header at the size the file states, not at one derived
  // from the kind.
  const std::uint32_t table = optional + *optionalSize;
  for (std::uint32_t i = 0; i < *sectionCount; ++i) {
    std::uint32_t at = table + 40 * i;
    auto virtualSize = reader.u32(at + 8);
    auto virtualAddress = reader.u32(at + 12);
    auto rawSize = reader.u32(at + 16);
    auto rawOffset = reader.u32(at + 20);
    if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return broken("its section table is cut short");
    sections.push_back({*virtualAddress, *virtualSize, *rawSize, *rawOffset});
  }
  std::optional<std::size_t> resourceStart = fileOffset(sections, file.size(), *resourceRva, *resourceSize);
  if (!resourceStart) return broken("its resources lie outside the file");
  // Directory offsets count from the start of this span. The data entries below hold image
  // addresses instead, which is why they go through fileOffset again.
  Reader resources{file.subspan(*resourceStart, *resourceSize)};

  std::optional<std::uint32_t> strings = subdirectory(resources, 0, kStringType);
  if (!strings) return blocks;
  std::optional<std::uint32_t> block = subdirectory(resources, *strings, kBoxTextBlock);
  if (!block) return blocks;
  std::optional<std::vector<Entry>> languages = entriesAt(resources, *block);
  if (!languages) return broken("its string table directory is cut short");
  for (const Entry& language : *languages) {
    // The limit also drops named entries, whose top bit is set, and makes the cast to 16 bits
    // lossless.
    if ((language.target & kSubdirectory) || language.name > 0xFFFF) continue;
    auto dataRva = resources.u32(language.target);
    auto dataSize = resources.u32(language.target + 4);
    if (!dataRva || !dataSize) return broken("a string table entry is cut short");
    std::optional<std::size_t> data = fileOffset(sections, file.size(), *dataRva, *dataSize);
    if (!data) return broken("a string table lies outside the file");
    std::span<const std::uint8_t> bytes = file.subspan(*data, *dataSize);
    // The bytes are copied, so the blocks outlive the file buffer.
    blocks.push_back({static_cast<std::uint16_t>(language.name), {bytes.begin(), bytes.end()}});
  }
  return blocks;
}

// Passes on every block in file order and chooses none itself; an empty list goes through as well.
ResolvedTexts launcherTexts(const std::vector<FileStringBlock>& blocks, std::uint16_t playerLanguage) {
  std::vector<StringBlock> views;
  for (const FileStringBlock& block : blocks) views.push_back({block.languageId, block.bytes});
  return resolveBoxTexts(views, playerLanguage);
}

}  // namespace tollvane::check
