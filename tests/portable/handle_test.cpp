// The owner of Windows resources, with a resource kind whose release only counts.
#include "platform/handle.h"

#include <gtest/gtest.h>

namespace tollvane {
namespace {

int closed[8];

// Values 1 to 7 stand for resources; -1 means none.
struct CountingTraits {
  using Value = int;
  static Value invalid() noexcept { return -1; }
  static void close(Value value) noexcept { ++closed[value]; }
};

using Owned = UniqueResource<CountingTraits>;

TEST(UniqueResource, ReleasesEachValueExactlyOnceWhateverHappensToIt) {
  for (int& count : closed) count = 0;
  {
    Owned empty;
    EXPECT_FALSE(empty);
    Owned a(1);
    Owned moved(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(moved.get(), 1);

    Owned b(2);
    b = std::move(moved);  // 2 goes, 1 is now b's
    EXPECT_EQ(closed[2], 1);
    b = std::move(b);      // self-assignment keeps it
    EXPECT_EQ(b.get(), 1);

    Owned c(3);
    c.reset(4);            // 3 goes
    EXPECT_EQ(closed[3], 1);

    Owned d(5);
    EXPECT_EQ(d.release(), 5);  // given up: never released by the owner
    EXPECT_FALSE(d);
  }
  EXPECT_EQ(closed[1], 1);
  EXPECT_EQ(closed[2], 1);
  EXPECT_EQ(closed[3], 1);
  EXPECT_EQ(closed[4], 1);
  EXPECT_EQ(closed[5], 0);
}

}  // namespace
}  // namespace tollvane
