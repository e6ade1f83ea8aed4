/*
 * Times resolveManifestPath on one very long value, of a million or two million pieces, against a
 * plain drive path and against the same folder with the `\\?\` prefix. Both benchmarks go through
 * resolveBenchmark, which builds value and base before the timed loop. Two sizes per base show
 * whether the time grows in step with the length.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "launcher/resolve.h"

namespace tollvane {
namespace {

// One value of `pieces` "/"-separated pieces: mostly names, with "." and ".." among them.
std::string manyPieces(std::size_t pieces) {
  std::string value;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (i > 0) value += '/';
    // Eight pieces come out as `piece0/piece1/piece2/../piece4/piece5/./piece7`, so each full
    // group of eight drops one name again through its `..`.
    switch (i % 8) {
      case 3: value += ".."; break;
      case 6: value += "."; break;
      default: value += "piece" + std::to_string(i % 100); break;
    }
  }
  return value;
}

void resolveBenchmark(benchmark::State& state, std::string_view base) {
  const std::string value = manyPieces(static_cast<std::size_t>(state.range(0)));
  const WinPath basePath(base);
  for (auto _ : state) {
    WinPath resolved = resolveManifestPath(basePath, value);
    benchmark::DoNotOptimize(resolved);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value.size()));
}

void BM_ResolvePlainBase(benchmark::State& state) { resolveBenchmark(state, "C:\\Games\\X"); }
void BM_ResolveExtendedBase(benchmark::State& state) {
  resolveBenchmark(state, "\\\\?\\C:\\Games\\X");
}
BENCHMARK(BM_ResolvePlainBase)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveExtendedBase)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tollvane
