// The studio's messages file reader never crashes, on any bytes, and agrees with a plain reading
// of its own, line by line:
//  - bytes that are not UTF-8 are refused, on the line of the first bad byte;
//  - a file it reads has, line by line (split at LF, one CR cut, blanks cut, a BOM skipped), the
//    sections and key=text lines it reports, each text with \n and \\ resolved;
//  - a file it refuses reads well up to the line before the one it names;
//  - the string tables made from a file it reads give back every text it read, string by string.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launcher/messages_file.h"

namespace tollvane::fuzzing {
namespace {

struct PlainSection {
  std::string tag;
  std::map<std::string, std::string> texts;
};

std::string_view cutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string resolveEscapes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string_view> linesOf(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// The sections of lines the reader accepted, read plainly.
std::vector<PlainSection> plainReading(const std::vector<std::string_view>& lines) {
  std::vector<PlainSection> sections;
  for (std::string_view raw : lines) {
    std::string_view line = cutBlanks(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      sections.push_back({std::string(cutBlanks(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    std::size_t equals = line.find('=');
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    sections.back().texts[std::string(cutBlanks(line.substr(0, equals)))] = resolveEscapes(value);
  }
  return sections;
}

std::string joined(const std::vector<std::string_view>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::string(lines[i]) + "\n";
  return text;
}

void check(std::string_view bytes) {
  auto about = [&](const char* what) { return std::string(what) + ": " + escaped(bytes); };
  std::expected<MessagesFile, MessagesFileError> parsed = parseMessagesFile(bytes);
  if (!isUtf8(bytes)) {
    FUZZ_CHECK(!parsed, about("bytes that are not UTF-8 were read"));
    return;
  }
  std::vector<std::string_view> lines = linesOf(bytes);
  if (!parsed) {
    const std::size_t line = parsed.error().line;
    FUZZ_CHECK(line >= 1 && line <= lines.size(), about("the refusal names no line of the file"));
    FUZZ_CHECK(parseMessagesFile(joined(lines, line - 1)), about("the lines before the one refused do not read"));
    return;
  }
  std::vector<PlainSection> plain = plainReading(lines);
  FUZZ_CHECK(plain.size() == parsed->sections.size(), about("a different number of sections"));
  for (std::size_t s = 0; s < plain.size(); ++s) {
    const MessagesSection& section = parsed->sections[s];
    FUZZ_CHECK(section.tag == plain[s].tag, about("a section's tag differs"));
    std::size_t given = 0;
    for (const BoxTextInfo& info : boxTextTable()) {
      const std::optional<std::string>& text = section.texts[static_cast<std::size_t>(info.text)];
      auto found = plain[s].texts.find(std::string(info.key));
      FUZZ_CHECK(text.has_value() == (found != plain[s].texts.end()), about("a key is read in one reading only"));
      FUZZ_CHECK(!text || *text == found->second, about("a text differs from the plain reading"));
      given += text ? 1 : 0;
    }
    FUZZ_CHECK(given == plain[s].texts.size(), about("a key the reader does not know was taken"));
  }
  // Every text read comes back out of the string table it goes into.
  std::vector<StringTable> tables = stringTablesFor(*parsed);
  for (const MessagesSection& section : parsed->sections) {
    const StringTable* table = nullptr;
    for (const StringTable& candidate : tables) {
      if (candidate.languageId == section.languageId) table = &candidate;
    }
    FUZZ_CHECK(table != nullptr, about("a section has no table"));
    std::vector<std::uint8_t> block = stringBlockBytes(table->strings);
    for (const BoxTextInfo& info : boxTextTable()) {
      const std::optional<std::string>& text = section.texts[static_cast<std::size_t>(info.text)];
      FUZZ_CHECK(!text || wtf8Of(blockString(block, info.stringId)) == *text, about("a table gives back another text"));
    }
  }
}

}  // namespace
}  // namespace tollvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tollvane::fuzzing::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
