// How the build's test programs are started under Wine: without address-space randomisation, so
// that no start can die of the loader's heap covering the shared user data (c0000018).
#include <gtest/gtest.h>

#include "tests/support/linux_personality.h"

namespace tollvane {
namespace {

TEST(WineStartTest, TestProgramsRunWithoutAddressRandomisation) {
  const std::uint32_t personality = test::linuxPersonality();
  EXPECT_NE(personality & test::kAddrNoRandomize, 0u) << std::hex << personality;
}

}  // namespace
}  // namespace tollvane
