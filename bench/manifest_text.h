// The manifest the benchmarks read: what an installer writes, repeated to the size asked for.
#pragma once

#include <string>
#include <string_view>

namespace tollvane::bench {

// Comments, the program, folders, arguments, environment overrides and output files, with CR LF
// line ends, repeated up to `size` bytes.
inline std::string realisticManifest(std::size_t size) {
  const std::string_view block =
      "# Written by Tollvane Setup 4.2 for Rivermoor\r\n"
      "exe=bin/x64/Rivermoor-Win64-Shipping.exe\r\n"
      "cwd=bin/x64\r\n"
      "arg=-windowed\r\n"
      "arg=config/user settings.ini\r\n"
      "arg=C:\\ProgramData\\Rivermoor\\profile.cfg\r\n"
      "env=RIVERMOOR_LOCALE=en-GB\r\n"
      "env=PATH_EXTRA=C:\\Program Files\\Rivermoor\\redist;bin\r\n"
      "stdout=logs/stdout.txt\r\n"
      "stderr=logs/stderr.txt\r\n"
      "\r\n";
  std::string text;
  text.reserve(size + block.size());
  while (text.size() < size) text += block;
  return text;
}

}  // namespace tollvane::bench
