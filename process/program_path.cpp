#include "process/program_path.h"

namespace tollvane {

const ErrorMessage kProgramHasNoFileName{SystemErrorKind::InvalidInput, "program path has no file name"};
const ErrorMessage kProgramNotFound{SystemErrorKind::NotFound, "program not found"};

namespace rules {
namespace {

template <class Char>
Char asciiLower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
bool endsWithIgnoringAsciiCase(std::basic_string_view<Char> text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (asciiLower(text[i]) != static_cast<Char>(suffix[i])) return false;
  }
  return true;
}

}  // namespace

bool endsWithSeparator(std::string_view program) {
  if (program.empty()) return false;
  if (program.starts_with("\\\\?\\")) return program.back() == '\\';
  return program.back() == '\\' || program.back() == '/';
}

bool containsSeparator(std::string_view program) { return program.find_first_of("\\/") != std::string_view::npos; }

// Comparing the last four bytes is enough: bytes below 0x80 are only ever ASCII characters in
// WTF-8, so four ASCII bytes at the end are the last four characters.
bool hasExeSuffix(std::string_view program) { return endsWithIgnoringAsciiCase(program, ".exe"); }

bool hasBatchExtension(std::u16string_view path) {
  return endsWithIgnoringAsciiCase(path, ".bat") || endsWithIgnoringAsciiCase(path, ".cmd");
}

std::vector<std::string> splitSearchPath(std::string_view value) {
  std::vector<std::string> entries;
  std::string entry;
  bool inQuotes = false;
  for (char c : value) {
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ';' && !inQuotes) {
      if (!entry.empty()) entries.push_back(std::move(entry));
      entry.clear();
    } else {
      entry += c;
    }
  }
  if (!entry.empty()) entries.push_back(std::move(entry));
  return entries;
}

}  // namespace rules

}  // namespace tollvane
