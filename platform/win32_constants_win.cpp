// The portable names of Win32 numbers must say exactly what the SDK says.
#include "platform/win32_constants.h"

#include <windows.h>
#include <winsock2.h>

namespace tollvane::win32 {

// These checks run at compile time and add no code to the program. A number that differs from the
// SDK stops the Windows build, so a constant added to the header needs its own line here.
static_assert(kErrorInvalidFunction == ERROR_INVALID_FUNCTION);
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorBadNetpath == ERROR_BAD_NETPATH);
static_assert(kErrorBadNetName == ERROR_BAD_NET_NAME);
static_assert(kErrorInvalidName == ERROR_INVALID_NAME);
// Windows has two separate codes for lack of memory, 8 and 14, and each is checked against its own
// name.
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kErrorOutOfMemory == ERROR_OUTOFMEMORY);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kErrorNotSupported == ERROR_NOT_SUPPORTED);
static_assert(kErrorFileExists == ERROR_FILE_EXISTS);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorBrokenPipe == ERROR_BROKEN_PIPE);
static_assert(kErrorCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED);
static_assert(kErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER);
static_assert(kErrorAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(kErrorNoData == ERROR_NO_DATA);
static_assert(kErrorCantAccessFile == ERROR_CANT_ACCESS_FILE);
static_assert(kWsaEShutdown == WSAESHUTDOWN);

static_assert(kFileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(kFileAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);
// The SDK offers this bit through a macro, so the macro itself is tested: it must accept the bit
// alone and reject a tag with every other bit set, which shows that no bit outside the constant
// counts.
static_assert(IsReparseTagNameSurrogate(kReparseTagNameSurrogateBit));
static_assert(!IsReparseTagNameSurrogate(~kReparseTagNameSurrogateBit));

static_assert(kFileFlagBackupSemantics == FILE_FLAG_BACKUP_SEMANTICS);
static_assert(kFileFlagOpenReparsePoint == FILE_FLAG_OPEN_REPARSE_POINT);
// 1, 2 and 4 combine to 7. The parentheses are needed because == binds tighter than |.
static_assert(kFileShareAll == (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));

static_assert(kCreateUnicodeEnvironment == CREATE_UNICODE_ENVIRONMENT);
static_assert(kCreateNoWindow == CREATE_NO_WINDOW);
static_assert(kCreateSuspended == CREATE_SUSPENDED);

static_assert(kMaxPath == MAX_PATH);

}  // namespace tollvane::win32
