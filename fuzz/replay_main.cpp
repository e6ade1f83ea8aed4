// Runs a fuzz target's LLVMFuzzerTestOneInput over corpus files without libFuzzer, so that the
// host build replays the committed corpora under its own compiler and sanitizers as a test.
// Arguments: files or folders (taken recursively, in name order). A failing input ends the run
// through the target's own report (abort) or a sanitizer's, followed by the input's file name.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Present when the replay is built with a sanitizer: called before it ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// The input being replayed, for the report of a failure. Kept outside main only because a signal
// handler and the sanitizers' death callback can reach nothing else.
const char* currentInput = nullptr;

void reportCurrentInput() {
  if (currentInput == nullptr) return;
  const char intro[] = "failing input: ";
  (void)!write(STDERR_FILENO, intro, sizeof intro - 1);
  (void)!write(STDERR_FILENO, currentInput, std::strlen(currentInput));
  (void)!write(STDERR_FILENO, "\n", 1);
}

std::vector<std::filesystem::path> inputsUnder(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGABRT, [](int) { reportCurrentInput(); });
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(reportCurrentInput);
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::filesystem::exists(argv[i])) {
      std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
      return 1;
    }
    for (const std::filesystem::path& file : inputsUnder(argv[i])) {
      std::ifstream stream(file, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
      if (!stream.good() && !stream.eof()) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      std::string name = file.string();
      currentInput = name.c_str();
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      currentInput = nullptr;
      ++replayed;
    }
  }
  std::printf("replayed %zu inputs\n", replayed);
  return replayed == 0 ? 1 : 0;
}
