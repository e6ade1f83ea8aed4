// The main of every test program: GoogleTest's, except that a skipped test fails the run.
// A test skips only for a reason it states (a file system that cannot hold such a file, a
// machine that cannot arrange a fault); CTest runs such a test in an entry of its own, with
// --allow-skips, and shows its skip as a skip. Anywhere else a skip would report a pass for a test
// that never ran.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/support/test_main.h"

namespace tollvane::testing {

int runTests(int argc, char** argv) {
  bool allowSkips = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--allow-skips") == 0) {
      allowSkips = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  ::testing::InitGoogleTest(&kept, argv);
  int status = RUN_ALL_TESTS();
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (allowSkips || unit.skipped_test_count() == 0) return status;
  std::fprintf(stderr, "\n%d test(s) skipped, which fails this run (a skip on purpose runs in a CTest entry of its own):\n",
               unit.skipped_test_count());
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(t);
      if (info.result()->Skipped()) std::fprintf(stderr, "  %s.%s\n", suite.name(), info.name());
    }
  }
  return 1;
}

}  // namespace tollvane::testing
