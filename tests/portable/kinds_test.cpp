/*
 * Pins the exact English text kindDescription returns for five SystemErrorKind values, so that
 * changing the wording of one of them, even by a letter, fails here.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"

namespace tollvane {
namespace {

TEST(SystemErrorKind, DescriptionsOfTheKindsTheLauncherCreates) {
  EXPECT_EQ(kindDescription(SystemErrorKind::NotFound), "entity not found");
  EXPECT_EQ(kindDescription(SystemErrorKind::InvalidInput), "invalid input parameter");
  EXPECT_EQ(kindDescription(SystemErrorKind::InvalidData), "invalid data");
  EXPECT_EQ(kindDescription(SystemErrorKind::OutOfMemory), "out of memory");
  EXPECT_EQ(kindDescription(SystemErrorKind::BrokenPipe), "broken pipe");
}

}  // namespace
}  // namespace tollvane
