/*
 * Asks the running system what it is and gathers the answers, each found independently, into one
 * Machine. Functions that a system may lack are looked up by name in DLLs already loaded, and a
 * lookup that finds nothing leads to a plainer answer instead of an error: no Wine version,
 * "Windows" without a number, or an unknown long-path effect.
 */
#include <windows.h>

#include "selftest/machine.h"

namespace tollvane::selftest {
namespace {

// Looked up, not imported: the export exists only in Wine's ntdll, and RtlGetVersion tells the
// true version where GetVersionExW tells what the program's manifest asked for.
template <class Function>
Function ntdllFunction(const char* name) {
  // GetModuleHandleW takes no reference, so there is nothing to free. The cast through void (*)()
  // keeps compilers from warning about unlike function types.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  FARPROC found = ntdll ? GetProcAddress(ntdll, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

std::optional<std::string> wineVersion() {
  auto version = ntdllFunction<const char*(CDECL*)()>("wine_get_version");
  if (version == nullptr) return std::nullopt;
  const char* text = version();
  // A null text still means Wine: the result is then an empty string, not nullopt, because callers
  // test for presence.
  return std::string(text ? text : "");
}

std::string_view machineName(USHORT machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_AMD64: return "x64";
    case IMAGE_FILE_MACHINE_ARM64: return "ARM64";
    case IMAGE_FILE_MACHINE_I386: return "x86";
    default: return "another processor";
  }
}

// The processor, and whether this x64 program runs emulated on it (an ARM64 machine).
std::string processorText() {
  using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto isWow64Process2 = reinterpret_cast<IsWow64Process2Function>(
      reinterpret_cast<void (*)()>(kernel32 ? GetProcAddress(kernel32, "IsWow64Process2") : nullptr));
  USHORT process = 0;
  USHORT native = 0;
  // A missing function, a failed call and an unknown machine all end in plain "x64"; a native
  // ARM64 gives "ARM64, this x64 program emulated".
  if (isWow64Process2 != nullptr && isWow64Process2(GetCurrentProcess(), &process, &native) &&
      native != IMAGE_FILE_MACHINE_AMD64 && native != IMAGE_FILE_MACHINE_UNKNOWN) {
    return std::string(machineName(native)) + ", this x64 program emulated";
  }
  return "x64";
}

std::string systemText() {
  RTL_OSVERSIONINFOW version{};
  // RtlGetVersion reads this size, so it must be set before the call; a status of 0 is success.
  version.dwOSVersionInfoSize = sizeof version;
  auto getVersion = ntdllFunction<LONG(WINAPI*)(RTL_OSVERSIONINFOW*)>("RtlGetVersion");
  if (getVersion == nullptr || getVersion(&version) != 0) return "Windows (" + processorText() + ")";
  return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
         std::to_string(version.dwBuildNumber) + " (" + processorText() + ")";
}

bool longPathsEnabled() {
  DWORD value = 0;
  DWORD size = sizeof value;
  // The type filter makes a value that is not a DWORD fail like an absent one, and both read as
  // off.
  return RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem", L"LongPathsEnabled",
                      RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
         value != 0;
}

std::optional<bool> longPathsInEffect() {
  auto inEffect = ntdllFunction<BOOLEAN(NTAPI*)()>("RtlAreLongPathsEnabled");
  if (inEffect == nullptr) return std::nullopt;
  return inEffect() != FALSE;
}

}  // namespace

Machine inspectMachine() {
  return Machine{.wineVersion = wineVersion(),
                 .system = systemText(),
                 .longPathsEnabled = longPathsEnabled(),
                 .longPathsInEffect = longPathsInEffect()};
}

}  // namespace tollvane::selftest
