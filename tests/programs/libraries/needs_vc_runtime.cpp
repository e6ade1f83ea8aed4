// A game built with the Visual C++ 2015-2022 runtime: it imports msvcp140.dll, which the
// redistributable installs (and Wine builds in).
#include <cstdio>

extern "C" long long _Query_perf_frequency();

int main() {
  std::printf("%lld\n", _Query_perf_frequency());
  return 0;
}
