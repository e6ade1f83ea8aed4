// The machine the self-test runs on: Windows or Wine, which version, which processor, and the
// system's long-path setting. Found out at run time, never assumed.
#pragma once

#include <optional>
#include <string>

namespace tollvane::selftest {

struct Machine {
  std::optional<std::string> wineVersion;  // Wine's version when running under Wine
  std::string system;                      // "Windows 10.0.22631 (x64)", "... on ARM64 (x64 emulated)"
  bool longPathsEnabled = false;           // HKLM\...\FileSystem LongPathsEnabled
};

#ifdef _WIN32
Machine inspectMachine();
#endif

}  // namespace tollvane::selftest
