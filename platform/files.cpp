#include "platform/files.h"

namespace tollvane {

namespace {

constexpr std::uint32_t kBackupSemantics = 0x02000000;
constexpr std::uint32_t kOpenReparsePoint = 0x00200000;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeReparsePoint = 0x400;
constexpr std::uint32_t kNameSurrogateBit = 0x20000000;

}  // namespace

const ErrorMessage kInvalidUtf8Stream{SystemErrorKind::InvalidData,
                                      "stream did not contain valid UTF-8"};

FileOpenOptions readOnlyOpen() {
  FileOpenOptions options;
  options.read = true;
  return options;
}

FileOpenOptions attributeOnlyOpen() {
  FileOpenOptions options;
  options.accessOverride = 0;
  // Folders open only with backup semantics.
  options.customFlags = kBackupSemantics;
  return options;
}

FileOpenOptions attributeOnlyOpenNotFollowingLinks() {
  FileOpenOptions options = attributeOnlyOpen();
  options.customFlags |= kOpenReparsePoint;
  return options;
}

FileOpenOptions createForWritingOpen() {
  FileOpenOptions options;
  options.write = true;
  options.truncate = true;
  options.create = true;
  return options;
}

FileOpenOptions nullDeviceOpen(bool forInput) {
  FileOpenOptions options;
  options.read = forInput;
  options.write = !forInput;
  options.inheritable = true;
  return options;
}

bool isRegularFile(const FileMetadata& metadata) {
  if (metadata.attributes & kAttributeDirectory) return false;
  bool nameSurrogate = (metadata.attributes & kAttributeReparsePoint) &&
                       (metadata.reparseTag & kNameSurrogateBit);
  return !nameSurrogate;
}

}  // namespace tollvane
