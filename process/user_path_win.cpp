// The form in which a program path reaches GetFileAttributesW and CreateProcessW. An extended
// prefix is dropped where the path reads the same without it, because the child sees its
// application name and many programs cannot handle \\?\ paths; a prefix is added only where the
// path is too long to work without one.
#include "platform/wide.h"
#include "process/full_path.h"
#include "process/process.h"

namespace tollvane {
namespace {

constexpr std::size_t kMaxPath = 260;

// `candidate` is NUL-terminated; its own full path gives it back unchanged, or the original stays.
Result<WideString> withoutPrefixIfSame(WideString original, std::u16string candidate) {
  Result<std::u16string> full = fullPathOf(candidate.c_str());
  if (!full) return std::unexpected(std::move(full.error()));
  if (*full == candidate) return WideString(std::move(candidate));
  return original;
}

}  // namespace

Result<WideString> toUserPath(std::string_view path) {
  Result<WideString> wide = toWide(path);
  if (!wide) return wide;
  if (wide->sizeWithTerminator() > kMaxPath) return wide;

  std::u16string_view units = wide->units();
  if (units.size() >= 7 && units.starts_with(u"\\\\?\\") && units[5] == u':' && units[6] == u'\\') {
    std::u16string rest(units.substr(4));
    return withoutPrefixIfSame(std::move(*wide), std::move(rest));
  }
  if (units.starts_with(u"\\\\?\\UNC\\")) {
    std::u16string unc = u"\\\\";
    unc += units.substr(8);
    return withoutPrefixIfSame(std::move(*wide), std::move(unc));
  }
  return longPathForm(std::move(*wide), false);
}

}  // namespace tollvane
