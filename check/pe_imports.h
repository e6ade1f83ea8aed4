// The DLLs a Windows program or DLL imports, read from its PE headers: what the system's loader
// must find before the program's first instruction runs (the import directory), and what it loads
// only when the program first calls into it (the delay-load directory).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tollvane::check {

struct PeImports {
  std::uint16_t machine = 0;  // IMAGE_FILE_HEADER.Machine: 0x8664 x64, 0x014C x86, …
  bool is64 = false;          // a PE32+ optional header
  bool isLibrary = false;     // IMAGE_FILE_DLL
  std::vector<std::string> libraries;    // the import directory's DLL names, in its order
  std::vector<std::string> delayLoaded;  // the delay-load directory's
};

// Up to `count` bytes of the file from `offset`: fewer at its end, nothing when it cannot be read.
using ReadFileBytes = std::function<std::optional<std::string>(std::uint64_t offset, std::size_t count)>;

// The imports of the image that `read` gives. The error says in a few words why the file holds
// no PE image whose imports can be read (a file the system would not start either).
std::expected<PeImports, std::string> readPeImports(const ReadFileBytes& read);

}  // namespace tollvane::check
