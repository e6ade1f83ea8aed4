// The error value of every failing operation of the Windows layer, and its display text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tollvane {

// Categories of errors. The launcher creates only NotFound, InvalidInput, InvalidData and
// OutOfMemory, and asks only whether an OS error code is BrokenPipe.
enum class SystemErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  InvalidInput,
  InvalidData,
  OutOfMemory,
  BrokenPipe,
  Other,
};

// The fixed lower-case description of a kind, such as "entity not found".
std::string_view kindDescription(SystemErrorKind kind);

// A constant record of the program: a fixed error text and its kind. Always lives in static
// storage, so an error that refers to one allocates nothing.
struct ErrorMessage {
  SystemErrorKind kind;
  std::string_view text;
};

class SystemError {
 public:
  struct OsError {
    std::int32_t code;
  };
  struct KindOnly {
    SystemErrorKind kind;
  };
  struct Wrapped {
    SystemErrorKind kind;
    std::string message;  // the inner error's own text
  };
  using Form = std::variant<OsError, const ErrorMessage*, KindOnly, Wrapped>;

  // A Windows error code; its text is looked up only when displayed.
  static SystemError fromOsCode(std::int32_t code) noexcept { return SystemError(OsError{code}); }
  static SystemError fromOsCode(std::uint32_t code) noexcept {
    return fromOsCode(static_cast<std::int32_t>(code));
  }
  static SystemError fromMessage(const ErrorMessage& message) noexcept { return SystemError(&message); }
  static SystemError fromKind(SystemErrorKind kind) noexcept { return SystemError(KindOnly{kind}); }
  static SystemError wrap(SystemErrorKind kind, std::string_view message) {
    return SystemError(Wrapped{kind, std::string(message)});
  }

  const Form& form() const noexcept { return form_; }

  // The Windows error code of an OS error; nullptr for the other forms.
  const std::int32_t* osCode() const noexcept {
    const auto* os = std::get_if<OsError>(&form_);
    return os ? &os->code : nullptr;
  }

  friend bool operator==(const SystemError&, const SystemError&) = default;

 private:
  explicit SystemError(Form form) noexcept : form_(std::move(form)) {}
  Form form_;
};

inline bool operator==(const SystemError::OsError& a, const SystemError::OsError& b) {
  return a.code == b.code;
}
inline bool operator==(const SystemError::KindOnly& a, const SystemError::KindOnly& b) {
  return a.kind == b.kind;
}
inline bool operator==(const SystemError::Wrapped& a, const SystemError::Wrapped& b) {
  return a.kind == b.kind && a.message == b.message;
}

template <class T>
using Result = std::expected<T, SystemError>;

// The display text of any error: for an OS error the system's text with its inserts put into
// words (see systemTextWithInserts), then " (os error N)". `firstInsert` fills the text's "%1":
// the file name of the program the failure is about, where there is one. Never fails.
std::string errorText(const SystemError& error, std::string_view firstInsert = {});

// A system text as a player may read it. Texts are looked up with their inserts left in place,
// since the system cannot know what fills them; here "%1" (also "%1!s!") becomes `firstInsert`
// when it is the text's only positional insert and `firstInsert` is not empty. Every other insert
// becomes an ellipsis: "%1" beside "%2" (a text with several speaks of other things than the
// program), "%2" to "%99" with or without a "!format!", and the printf style of status texts
// ("%hs", "%s", "%08lx", "%p"…), whose values the launcher does not have.
// The escapes become what they stand for ("%%" a percent sign, "%n" a line break, "%r" a carriage
// return, "%t" a tab, "%." "%!" "% " the character), "%0" ends the text, and a "%" that starts
// none of these stays. Trailing blanks are trimmed as in the lookup. What fills an insert is
// copied as it is and never read for inserts itself.
std::string systemTextWithInserts(std::string_view text, std::string_view firstInsert);

// The system's message text for a Windows error code, or a fallback text, with its inserts as
// the system holds them ("%1" and the like stay). Never fails. On Windows through FormatMessageW;
// the host build, which has no message table, knows a few English texts and otherwise gives the
// fallback text.
std::string osErrorText(std::int32_t code);

// Whether a process's exit status is an NTSTATUS (its two severity bits say warning or error): the
// status a process gets when an exception or the loader ends it, rather than one it chose.
bool isNtStatus(std::uint32_t status);

// The system's own text for the status a process ended with, inserts as the system holds them:
// for an NTSTATUS ntdll's message table (then the system's, which holds the HRESULTs), for any
// other status the system's table, which reads it as a Windows error code. Nothing when neither
// has a text, and always nothing on the host.
std::optional<std::string> exitStatusText(std::uint32_t status);

// The kind of a Windows error code; 109, 232 and 10058 are BrokenPipe.
SystemErrorKind osErrorKind(std::int32_t code);

#ifdef _WIN32
// An OS error with the calling thread's last-error value. Call it right after the failing
// Windows call, before anything else can change that value.
SystemError lastOsError();
#endif

// The pieces of the system message lookup that need no system call, apart so that the host
// tests reach them.
namespace rules {

// Strict UTF-16 decoding of a system text, trimmed at its end of TAB, LF, FF, CR and SPACE.
// Gives nothing when the units hold an unpaired surrogate.
std::optional<std::string> decodeSystemMessage(std::u16string_view units);

// "OS Error <code> (FormatMessageW() returned error <lastError>)"
std::string formatMessageFailedText(std::int32_t lookupCode, std::uint32_t lastError);

// "OS Error <code> (FormatMessageW() returned invalid UTF-16)"
std::string formatMessageInvalidText(std::int32_t lookupCode);

}  // namespace rules

}  // namespace tollvane
