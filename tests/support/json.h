// A small strict JSON reader for the tests of tollvane-check's output: objects, arrays, strings
// (escapes decoded to WTF-8, so \uD8xx without its pair stays an unpaired surrogate), numbers,
// true, false and null. Enough to check that the output is valid and to read its members. The
// text itself must be UTF-8, as JSON requires: a byte that does not belong to a well-formed
// sequence (a Latin-1 byte, an encoded surrogate, an overlong form) makes the document invalid.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane::json {

// One parsed JSON value. The kind decides which other field carries the content, and the fields
// that do not belong to it keep their defaults. A Value owns its strings and children, so it stays
// valid after the parsed text is gone.
struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;

  // An absent name gives a shared Null value instead of failing, so chained lookups work on
  // missing members and on values that are not objects. The result cannot tell an absent member
  // from one that is explicitly null.
  const Value& operator[](const std::string& name) const {
    static const Value null;
    auto found = members.find(name);
    return found == members.end() ? null : found->second;
  }
  bool isNull() const { return kind == Kind::Null; }
};

class Reader {
 public:
  // Keeps only a view, so the caller's text must outlive the Reader.
  explicit Reader(std::string_view text) : text_(text) {}

  // Accepts exactly one value with optional whitespace around it; anything left over, as in "1 x",
  // rejects the whole text.
  std::optional<Value> document() {
    std::optional<Value> value = parseValue();
    skipSpace();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) ++at_;
  }
  // Moves at_ only on a full match, so callers can try alternatives in turn. Near the end substr
  // returns a shorter piece, which simply compares unequal.
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  // Surrogates are not refused here: 0xD800 takes the three-byte branch and becomes ED A0 80,
  // which is how an unpaired escape survives.
  static void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // On a bad digit at_ has already moved, so the caller must either give up or restore it.
  std::optional<std::uint32_t> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[at_++];
      value <<= 4;
      if (h >= '0' && h <= '9') value |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') value |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') value |= static_cast<std::uint32_t>(h - 'A' + 10);
      else return std::nullopt;
    }
    return value;
  }
  // The length of the well-formed UTF-8 sequence at at_ (whose first byte is 0x80 or more), or 0.
  std::size_t utf8SequenceLength() const {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[at_ + i]); };
    const unsigned char lead = byte(0);
    // C0 and C1 could only begin overlong forms, F5 and above would pass U+10FFFF, and 80 to BF
    // are continuation bytes, so none of them may lead.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at_ + length > text_.size()) return 0;
    const unsigned char second = byte(1);
    // The second byte has tighter limits after four leads: E0 and F0 raise the minimum to bar
    // overlong forms, ED lowers the maximum to bar surrogates, and F4 lowers it to stop at
    // U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
      if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
  }
  std::optional<std::string> parseString() {
    if (!take("\"")) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return out;
      // Control characters must arrive escaped, so a raw newline or tab inside a string is an
      // error.
      if (c < 0x20) return std::nullopt;
      if (c >= 0x80) {
        // Steps back onto the lead byte, because utf8SequenceLength measures from at_.
        --at_;
        std::size_t length = utf8SequenceLength();
        if (length == 0) return std::nullopt;
        out.append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<std::uint32_t> unit = hex4();
          if (!unit) return std::nullopt;
          std::uint32_t code = *unit;
          if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            std::size_t back = at_;
            at_ += 2;
            std::optional<std::uint32_t> low = hex4();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
              code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              at_ = back;
            }
          }
          appendUtf8(out, code);
          break;
        }
        default: return std::nullopt;
      }
    }
    // The text ended before the closing quote.
    return std::nullopt;
  }
  // Chooses the form by the first character after whitespace and calls itself for members and
  // items.
  std::optional<Value> parseValue() {
    skipSpace();
    Value value;
    if (at_ >= text_.size()) return std::nullopt;
    char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = Value::Kind::Object;
      skipSpace();
      // The empty object is settled before the loop, since the loop insists on a name each time
      // round; that also makes a comma before the closing brace an error.
      if (take("}")) return value;
      for (;;) {
        skipSpace();
        std::optional<std::string> name = parseString();
        skipSpace();
        if (!name || !take(":")) return std::nullopt;
        std::optional<Value> member = parseValue();
        if (!member) return std::nullopt;
        // When a name is repeated, the last value wins.
        value.members[*name] = std::move(*member);
        skipSpace();
        if (take("}")) return value;
        if (!take(",")) return std::nullopt;
      }
    }
    if (c == '[') {
      ++at_;
      value.kind = Value::Kind::Array;
      skipSpace();
      if (take("]")) return value;
      for (;;) {
        std::optional<Value> item = parseValue();
        if (!item) return std::nullopt;
        value.items.push_back(std::move(*item));
        skipSpace();
        if (take("]")) return value;
        if (!take(",")) return std::nullopt;
      }
    }
    if (c == '"') {
      std::optional<std::string> text = parseString();
      if (!text) return std::nullopt;
      value.kind = Value::Kind::String;
      value.text = std::move(*text);
      return value;
    }
    // Only the prefix is matched; in "truex" the leftover x is rejected by the enclosing container
    // or by document().
    if (take("true")) {
      value.kind = Value::Kind::Bool;
      value.boolean = true;
      return value;
    }
    if (take("false")) {
      value.kind = Value::Kind::Bool;
      return value;
    }
    if (take("null")) return value;
    std::size_t start = at_;
    while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                                  text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E' || text_[at_] == '+')) {
      ++at_;
    }
    // Nothing was consumed, so the character starts no value; this also catches the bracket in
    // "[1,]".
    if (start == at_) return std::nullopt;
    value.kind = Value::Kind::Number;
    value.number = std::stod(std::string(text_.substr(start, at_ - start)));
    return value;
  }

  std::string_view text_;
  // Next unread byte. It never passes text_.size(), which the substr calls rely on because they
  // throw beyond the end.
  std::size_t at_ = 0;
};

inline std::optional<Value> parse(std::string_view text) { return Reader(text).document(); }

}  // namespace tollvane::json
