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
  // Whether that setting is in effect for this program (which declares itself long-path aware):
  // Windows reads it at its own start, so a change may wait for a restart. Nothing where the
  // system cannot tell (before Windows 10 1607, and under Wine).
  std::optional<bool> longPathsInEffect;
};

// The setting as the table and the JUnit file show it: "on", "off", or either with what is in
// effect when that differs.
std::string longPathText(const Machine& machine);

#ifdef _WIN32
Machine inspectMachine();
#endif

}  // namespace tollvane::selftest
