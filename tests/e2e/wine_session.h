// The suite's own Wine prefix, with its wineserver kept running for the whole suite.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"

namespace tollvane::e2e {

class WineSession {
 public:
  // Creates the prefix once (scripts/wine-prefix), lets +relay trace only the calls the suite
  // reads, and starts a persistent wineserver. Nothing when any of that fails.
  // The display is given to the set-up programs so that Wine's desktop process, started by
  // whichever program comes first, can always reach it.
  static std::optional<WineSession> start(const std::filesystem::path& prefix,
                                          const std::filesystem::path& scriptsFolder, const std::string& display);
  WineSession(WineSession&& other) noexcept
      : prefix_(std::move(other.prefix_)), wineTool_(std::move(other.wineTool_)), running_(other.running_) {
    other.running_ = false;
  }
  WineSession& operator=(WineSession&&) = delete;
  ~WineSession();  // wineserver -k for this prefix only

  const std::filesystem::path& prefix() const { return prefix_; }

  // A 64-bit PROGRAM with ARGS in this prefix, started by Wine's 64-bit loader itself, so that the
  // program's process is the first one: no traces, no display, no add-on installers. Callers add
  // a display or traces where a test reads them. Every Wine process of the suite, the server
  // included, starts through scripts/wine-tool, which turns address-space randomisation off.
  ProcessOptions command(const std::vector<std::string>& programAndArguments) const;
  // The same through the `wine` command, for 32-bit programs (Inno Setup's compiler and setups).
  ProcessOptions command32(const std::vector<std::string>& programAndArguments) const;

 private:
  WineSession(std::filesystem::path prefix, std::filesystem::path wineTool)
      : prefix_(std::move(prefix)), wineTool_(std::move(wineTool)), running_(true) {}
  ProcessOptions tool(const char* name, const std::vector<std::string>& arguments) const;
  std::filesystem::path prefix_;
  std::filesystem::path wineTool_;
  bool running_ = false;
};

// The path under which Wine shows a Linux path: Z: and backslashes.
std::string windowsPathOf(const std::filesystem::path& path);

}  // namespace tollvane::e2e
