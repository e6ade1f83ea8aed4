#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/manifest_text.h"
#include "check/tool.h"

namespace tollvane {
namespace {

// tollvane-check on a game folder whose manifest has the given size, from reading the file to the
// text it prints. The argument is the size in MiB, so that the rows show whether it stays linear.
void BM_CheckGameFolder(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tollvane-check-bench" / "Rivermoor";
  std::filesystem::create_directories(folder / "installer");
  std::filesystem::create_directories(folder / "bin" / "x64" / "logs");
  {
    std::string program(0x40 + 24, '\0');
    program.replace(0, 2, "MZ");
    program[0x3C] = 0x40;
    program.replace(0x40, 6, std::string("PE\0\0\x64\x86", 6));
    program[0x56] = 0x22;
    std::ofstream(folder / "bin" / "x64" / "Rivermoor-Win64-Shipping.exe", std::ios::binary) << program;
    std::string text = bench::realisticManifest(size);
    std::ofstream(folder / "installer" / "launch.txt", std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const std::vector<std::string> arguments = {"--install-root", "C:\\Program Files (x86)\\Tollvane\\Rivermoor",
                                              folder.string()};
  for (auto _ : state) {
    check::ToolRun run = check::runCheckTool(arguments);
    benchmark::DoNotOptimize(run);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  std::filesystem::remove_all(folder.parent_path());
}
BENCHMARK(BM_CheckGameFolder)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tollvane
