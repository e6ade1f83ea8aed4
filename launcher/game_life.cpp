#include "launcher/game_life.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/errors.h"

namespace tollvane {
namespace {

// The statuses a player can do something about, each with its sentence. Two statuses that call
// for the same step share one.
constexpr NamedStatus kNamedStatuses[] = {
    {0xC0000135, BoxText::MissingComponent, false},  // STATUS_DLL_NOT_FOUND: an imported DLL is not found
    {0xC000007B, BoxText::WrongBitness, false},      // STATUS_INVALID_IMAGE_FORMAT: a DLL of the other bitness
    {0xC0000142, BoxText::ComponentFailed, false},   // STATUS_DLL_INIT_FAILED: a DLL failed to start
    {0xC000001D, BoxText::OldProcessor, false},      // STATUS_ILLEGAL_INSTRUCTION: AVX2 on an older CPU, say
    {0xC0000005, BoxText::Crashed, false},           // STATUS_ACCESS_VIOLATION
    {0xC0000409, BoxText::Crashed, false},           // STATUS_STACK_BUFFER_OVERRUN: a fail-fast exception
    {0xC0000017, BoxText::OutOfMemory, false},       // STATUS_NO_MEMORY
    {0xC000012D, BoxText::OutOfMemory, false},       // STATUS_COMMITMENT_LIMIT: the page file is full
    {9009, BoxText::ScriptProgramMissing, true},     // cmd.exe: a command that is not found
};

}  // namespace

std::span<const NamedStatus> namedStatusTable() { return kNamedStatuses; }

std::optional<BoxText> namedStatusReason(std::uint32_t status, bool batchScript) {
  const auto* found = std::find_if(std::begin(kNamedStatuses), std::end(kNamedStatuses),
                                   [&](const NamedStatus& named) { return named.status == status; });
  if (found == std::end(kNamedStatuses) || (found->batchOnly && !batchScript)) return std::nullopt;
  return found->reason;
}

// The hexadecimal digits by hand: a printf would link the C library's whole formatting engine
// into the launcher.
std::string statusDisplay(std::uint32_t status) {
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(status >> shift) & 0xF];
  if (status < 0x10000) text += " (" + std::to_string(status) + ")";
  return text;
}

std::string_view withoutTitleLine(std::string_view text) {
  if (!text.starts_with('{')) return text;
  const std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos) return text;
  std::string_view title = text.substr(0, lineEnd);
  if (title.ends_with('\r')) title.remove_suffix(1);
  std::string_view rest = text.substr(lineEnd + 1);
  if (!title.ends_with('}') || title.find_first_of("{}", 1) != title.size() - 1 || rest.empty()) return text;
  return rest;
}

std::string stoppedText(const BoxTexts& texts, std::uint32_t status, bool batchScript, std::string_view program,
                        StatusTextLookup systemText) {
  std::string reason;
  if (std::optional<BoxText> named = namedStatusReason(status, batchScript)) {
    reason = textOf(texts, *named);
  } else if (std::optional<std::string> text = systemText(status); text && !text->empty()) {
    reason = systemTextWithInserts(withoutTitleLine(*text), program);
  } else {
    reason = textOf(texts, BoxText::NoStatusText);
  }
  return fillPlaceholders(textOf(texts, BoxText::Stopped), {}, reason, statusDisplay(status));
}

}  // namespace tollvane
