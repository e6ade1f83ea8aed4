// The Linux personality of the calling process, for Windows programs that run under Wine on
// x86-64 Linux only.
//
// Wine runs a Windows program in a Linux process of its own, so the program can ask the kernel
// directly. Reading Z:\proc\self\personality would not do: Wine opens files in its server
// process, so "self" there is the wineserver.
#pragma once

#include <cstdint>

namespace tollvane::test {

// The personality flag that turns address-space randomisation off (setarch -R).
inline constexpr std::uint32_t kAddrNoRandomize = 0x0040000;

inline std::uint32_t linuxPersonality() {
  // personality(0xffffffff) changes nothing and returns the current value (syscall 135 on x86-64).
  long result = 0;
  asm volatile("syscall" : "=a"(result) : "a"(135L), "D"(0xffffffffL) : "rcx", "r11", "memory");
  return static_cast<std::uint32_t>(result);
}

}  // namespace tollvane::test
