// The Win32 numbers that portable code needs, under names of their own so that the host build can
// use them without <windows.h>. win32_constants_win.cpp checks every one against the SDK.
#pragma once

#include <cstdint>

namespace tollvane::win32 {

// Error codes (GetLastError values).
inline constexpr std::int32_t kErrorInvalidFunction = 1;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorPathNotFound = 3;
inline constexpr std::int32_t kErrorAccessDenied = 5;
inline constexpr std::int32_t kErrorNotEnoughMemory = 8;
inline constexpr std::int32_t kErrorOutOfMemory = 14;
inline constexpr std::int32_t kErrorSharingViolation = 32;
inline constexpr std::int32_t kErrorBadNetpath = 53;
inline constexpr std::int32_t kErrorNotSupported = 50;
inline constexpr std::int32_t kErrorBadNetName = 67;
inline constexpr std::int32_t kErrorFileExists = 80;
inline constexpr std::int32_t kErrorInvalidParameter = 87;
inline constexpr std::int32_t kErrorBrokenPipe = 109;
inline constexpr std::int32_t kErrorCallNotImplemented = 120;
inline constexpr std::int32_t kErrorInsufficientBuffer = 122;
inline constexpr std::int32_t kErrorInvalidName = 123;
inline constexpr std::int32_t kErrorAlreadyExists = 183;
inline constexpr std::int32_t kErrorFilenameExcedRange = 206;
inline constexpr std::int32_t kErrorNoData = 232;
inline constexpr std::int32_t kErrorCantAccessFile = 1920;
inline constexpr std::int32_t kWsaEShutdown = 10058;

// File attributes and reparse tags.
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
// The bit of a reparse tag that marks a link to another name (IsReparseTagNameSurrogate).
inline constexpr std::uint32_t kReparseTagNameSurrogateBit = 0x20000000;

// CreateFileW flags.
inline constexpr std::uint32_t kFileFlagBackupSemantics = 0x02000000;
inline constexpr std::uint32_t kFileFlagOpenReparsePoint = 0x00200000;
inline constexpr std::uint32_t kFileShareAll = 0x7;  // read, write and delete

// Process creation flags.
inline constexpr std::uint32_t kCreateUnicodeEnvironment = 0x00000400;
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;
inline constexpr std::uint32_t kCreateSuspended = 0x00000004;

// The classic path limit, in UTF-16 units with the terminator.
inline constexpr std::uint32_t kMaxPath = 260;

}  // namespace tollvane::win32
