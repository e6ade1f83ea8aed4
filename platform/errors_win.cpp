#include "platform/errors.h"

#include <windows.h>

#include "platform/wide.h"

namespace tollvane {

SystemError lastOsError() { return SystemError::fromOsCode(static_cast<std::uint32_t>(GetLastError())); }

std::string osErrorText(std::int32_t code) {
  wchar_t buffer[2048];
  auto lookupCode = static_cast<std::uint32_t>(code);
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE source = nullptr;
  if (lookupCode & 0x10000000u) {
    // Codes made from an NT status carry their text in ntdll's message table. The module is
    // always loaded; asking for its handle takes no reference.
    source = GetModuleHandleW(L"NTDLL.DLL");
    if (source) {
      lookupCode &= 0xEFFFFFFFu;
      flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
  }
  DWORD written = FormatMessageW(flags, source, lookupCode, 0, buffer, 2048, nullptr);
  auto signedLookup = static_cast<std::int32_t>(lookupCode);
  if (written == 0) {
    return rules::formatMessageFailedText(signedLookup, GetLastError());
  }
  // FormatMessageW never reports more than the buffer holds; the bound keeps that a fact here.
  std::size_t length = written < 2048 ? written : 2048;
  auto text = rules::decodeSystemMessage(std::u16string_view(utf16Units(buffer), length));
  if (!text) {
    return rules::formatMessageInvalidText(signedLookup);
  }
  return std::move(*text);
}

namespace {

std::optional<std::string> messageTableText(HMODULE source, std::uint32_t code) {
  wchar_t buffer[2048];
  const DWORD flags = (source ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM) | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD written = FormatMessageW(flags, source, code, 0, buffer, 2048, nullptr);
  if (written == 0) return std::nullopt;
  return rules::decodeSystemMessage(std::u16string_view(utf16Units(buffer), written < 2048 ? written : 2048));
}

}  // namespace

std::optional<std::string> exitStatusText(std::uint32_t status) {
  if (isNtStatus(status)) {
    // Always loaded; asking for its handle takes no reference.
    if (HMODULE ntdll = GetModuleHandleW(L"NTDLL.DLL")) {
      if (std::optional<std::string> text = messageTableText(ntdll, status)) return text;
    }
  }
  return messageTableText(nullptr, status);
}

}  // namespace tollvane
