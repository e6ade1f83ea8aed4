/*
 * Times parseLaunchManifest turning a manifest of at least 64 MiB from realisticManifest into a
 * LaunchPlan. Text and game folder are built once before the timed loop, so their cost stays out
 * of the result.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench/manifest_text.h"
#include "launcher/manifest.h"

namespace tollvane {
namespace {

void BM_ParseLaunchManifest(benchmark::State& state) {
  const std::string text = bench::realisticManifest(64u << 20);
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
