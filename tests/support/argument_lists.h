// Generated argument lists for round trips through the command-line quoting: each argument is
// built from the pieces that the quoting rules and the child's parser treat specially, so that a
// fault in either shows within a few thousand lists. Portable and header-only.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tollvane::testing {

class ArgumentLists {
 public:
  explicit ArgumentLists(std::uint32_t seed) : random_(seed) {}

  // Up to six arguments; an empty list now and then.
  std::vector<std::u16string> next() {
    std::vector<std::u16string> list(pick(7));
    for (std::u16string& argument : list) argument = nextArgument();
    return list;
  }

  // Up to six pieces, so about one argument in seven is empty.
  std::u16string nextArgument() {
    std::u16string units;
    for (std::size_t pieces = pick(7); pieces > 0; --pieces) appendPiece(units);
    return units;
  }

 private:
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

  void appendPiece(std::u16string& units) {
    // Plain characters, and those that mean something to cmd.exe but nothing to argv parsing.
    static constexpr char16_t kPlain[] = u"aZ09-_./:%&^|<>()!;,=*?";
    // Blanks and line ends other than space and tab, which must not split an argument.
    static constexpr char16_t kOtherBlanks[] = {u'\n', u'\r', 0x0B, 0x0C, 0x00A0, 0x3000, 0x1F, 0x7F};
    static constexpr char16_t kBeyondAscii[] = {0x00E9, 0x00FF, 0x0100, 0x3042, 0xFFFD, 0xFEFF};
    switch (pick(10)) {
      case 0:  // a run of backslashes, which a following quote or the closing quote must double
      case 1:
        units.append(1 + pick(8), u'\\');
        break;
      case 2:
        units += u'"';
        break;
      case 3:
        units += pick(3) == 0 ? u'\t' : u' ';
        break;
      case 4:
        units += kPlain[pick(std::size(kPlain) - 1)];
        break;
      case 5:
        units += kOtherBlanks[pick(std::size(kOtherBlanks))];
        break;
      case 6:
        units += kBeyondAscii[pick(std::size(kBeyondAscii))];
        break;
      case 7:  // a pair: one character above U+FFFF
        units += static_cast<char16_t>(0xD800 + pick(0x400));
        units += static_cast<char16_t>(0xDC00 + pick(0x400));
        break;
      case 8:  // unpaired surrogates, high or low
        units += static_cast<char16_t>((pick(2) == 0 ? 0xD800 : 0xDC00) + pick(0x400));
        break;
      default:  // backslashes right before a quote
        units.append(1 + pick(4), u'\\');
        units += u'"';
        break;
    }
  }

  std::mt19937 random_;
};

}  // namespace tollvane::testing
