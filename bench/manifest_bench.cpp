#include <benchmark/benchmark.h>

#include <string>

#include "launcher/manifest.h"

namespace tollvane {
namespace {

// A manifest as an installer writes it, repeated up to `size` bytes: comments, the program,
// folders, arguments, environment overrides and output files, with CR LF line ends.
std::string realisticManifest(std::size_t size) {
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

void BM_ParseLaunchManifest(benchmark::State& state) {
  const std::string text = realisticManifest(64u << 20);
  const WinPath gameFolder(std::string_view("C:\\Program Files (x86)\\Tollvane\\Rivermoor"));
  for (auto _ : state) {
    LaunchPlan plan = parseLaunchManifest(text, gameFolder);
    benchmark::DoNotOptimize(plan);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLaunchManifest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tollvane
