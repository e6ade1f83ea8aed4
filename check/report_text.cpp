/*
 * Turns text that may be ill-formed into what each output format can carry. stepAt decodes one
 * sequence, forEachStep walks a text with it, and wellFormed and the JSON writer build on that
 * walk. The text and GitHub forms repair the text first and then escape it byte by byte, whereas
 * the URI form works on the raw bytes.
 */
#include "check/report_text.h"

#include <cstdio>

namespace tollvane::check {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One step through WTF-8 text: a well-formed sequence (or the three-byte form of a surrogate),
// or the maximal part of an ill-formed one, which stands for one U+FFFD.
struct Step {
  // At least 1, also for ill-formed bytes, which is what makes forEachStep reach the end.
  std::size_t length;
  bool wellFormed;
  bool surrogate;
  char32_t code;
};

Step stepAt(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {1, true, false, lead};
  std::size_t length = 0;
  // These bounds apply to the second byte only; later bytes may be 80..BF. The lead bytes E0, F0
  // and F4 narrow them to rule out overlong forms and values above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;  // no overlong forms; ED A0..BF are surrogates, kept in WTF-8
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 or F5 and above cannot start a sequence and is a step by
    // itself.
    return {1, false, false, 0};
  }
  // Keeps the payload bits of the lead, 5, 4 or 3 for lengths 2, 3 and 4. E2 82 AC: E2 gives 2, 82
  // makes it 0x82, and AC makes it 0x20AC.
  char32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {k, false, false, 0};
    const unsigned char next = byte(at + k);
    // The step ends before the byte that does not fit, and that byte starts the next one: E2 82 41
    // becomes one U+FFFD followed by "A".
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {k, false, false, 0};
    code = (code << 6) | (next & 0x3F);
  }
  return {length, true, code >= 0xD800 && code <= 0xDFFF, code};
}

void appendEscape(std::string& out, const char* format, unsigned value) {
  char escape[16];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

// Calls `each(step, bytes)` for every step of the text.
template <class Each>
void forEachStep(std::string_view text, Each&& each) {
  for (std::size_t at = 0; at < text.size();) {
    Step step = stepAt(text, at);
    each(step, text.substr(at, step.length));
    at += step.length;
  }
}

// Valid UTF-8 with every ill-formed part and unpaired surrogate as U+FFFD.
std::string wellFormed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachStep(text, [&](const Step& step, std::string_view bytes) {
    out += step.wellFormed && !step.surrogate ? bytes : kReplacement;
  });
  return out;
}

}  // namespace

namespace {

// One byte of well-formed text as the text output shows it: C0 controls and DEL escaped.
void appendShown(std::string& out, char c) {
  // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
  // below.
  auto byte = static_cast<unsigned char>(c);
  if (c == '\r') {
    out += "\\r";
  } else if (c == '\n') {
    out += "\\n";
  } else if (c == '\t') {
    out += "\\t";
  } else if (byte < 0x20 || byte == 0x7F) {
    appendEscape(out, "\\x%02X", byte);
  } else {
    out += c;
  }
}

}  // namespace

std::string shownText(std::string_view text, bool keepLineFeeds) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is enough after the repair: in well-formed UTF-8 the bytes of a longer
  // sequence are all 0x80 or above, so none is mistaken for a control character.
  for (char c : wellFormed(text)) {
    if (c == '\n' && keepLineFeeds) {
      out += c;
    } else {
      appendShown(out, c);
    }
  }
  return out;
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  forEachStep(text, [&](const Step& step, std::string_view bytes) {
    if (!step.wellFormed) {
      out += "\\uFFFD";
    } else if (step.surrogate) {
      // An unpaired surrogate keeps its value as an escape, while wellFormed would replace it with
      // U+FFFD.
      appendEscape(out, "\\u%04X", static_cast<unsigned>(step.code));
    } else if (step.code == '"' || step.code == '\\') {
      out += '\\';
      out += static_cast<char>(step.code);
    } else if (step.code < 0x20 || step.code == 0x7F) {
      appendEscape(out, "\\u%04X", static_cast<unsigned>(step.code));
    } else {
      out += bytes;
    }
  });
  out += '"';
}

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

// As a property, "50%, a:b" becomes "50%25%2C a%3Ab"; otherwise the comma and colon stay, since
// they separate only properties. Each input character is handled once, so the percent signs added
// here are not escaped again.
std::string githubEscaped(std::string_view text, bool property) {
  std::string out;
  for (char c : wellFormed(text)) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else if (property && c == ':') {
      out += "%3A";
    } else if (property && c == ',') {
      out += "%2C";
    } else {
      appendShown(out, c);
    }
  }
  return out;
}

// Escapes each byte outside the plain set, so a blank becomes %20 and a two-byte letter two
// escapes. Slash and colon stay, which keeps path separators and the drive colon intact. A percent
// sign is escaped too, so text must pass through only once.
std::string uriEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
    if (plain) {
      out += c;
    } else {
      appendEscape(out, "%%%02X", byte);
    }
  }
  return out;
}

}  // namespace tollvane::check
