// Runs out of memory the way named by its argument, after arranging the launcher's ending:
//   exhaust_memory.exe new      one request far beyond any machine's memory
//   exhaust_memory.exe string   a string asked for more memory than any machine has
//   exhaust_memory.exe length   a string asked for more than its largest size (a library throw)
//   exhaust_memory.exe abort    the runtime's abort(), as a library throw site ends
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fatal.h"

int main(int argc, char** argv) {
  tollvane::installOutOfMemoryEnding();
  std::string_view how = argc > 1 ? argv[1] : "new";
  if (how == "new") {
    // 2^46 bytes is still granted by Wine on Linux (as address space only); 2^62 never is.
    volatile std::size_t huge = std::size_t{1} << 62;
    // Kept in a volatile so that the compiler cannot drop the allocation.
    char* volatile bytes = new char[huge];
    return bytes != nullptr;
  }
  if (how == "string") {
    std::string text;
    text.reserve(std::size_t{1} << 62);
    return static_cast<int>(text.capacity() & 1);
  }
  if (how == "length") {
    std::string text;
    text.resize(text.max_size() + 1);
    return static_cast<int>(text.size() & 1);
  }
  if (how == "abort") std::abort();
  return 2;
}
