/*
 * Works on the text of output paths: the names kept logs get, the order in which they are renamed,
 * and which paths are looked at before they are opened. keepRenames builds its names with
 * keptLogPath and only returns the list; the caller carries it out in that order.
 */
#include "launcher/output_files.h"

#include <string>

#include "platform/ascii.h"

namespace tollvane {

std::optional<WinPath> keptLogPath(std::string_view path, unsigned number) {
  std::optional<std::string_view> name = fileName(path);
  if (!name) return std::nullopt;
  // The name is a view into path, so the pointer difference is its offset there.
  const std::size_t nameStart = static_cast<std::size_t>(name->data() - path.data());
  std::optional<std::string_view> extension = fileExtension(path);
  // The stem ends at the extension's dot; a name without one keeps all of itself.
  const std::size_t stemEnd = extension ? nameStart + name->size() - extension->size() - 1 : nameStart + name->size();
  WinPath kept(path.substr(0, stemEnd));
  kept.append(".");
  kept.append(std::to_string(number));
  if (extension && !extension->empty()) {
    kept.append(".");
    kept.append(*extension);
  }
  return kept;
}

std::vector<LogRename> keepRenames(std::string_view path, unsigned keep) {
  std::vector<LogRename> renames;
  if (keep == 0 || !fileName(path)) return renames;
  // Counts down so that each name is vacated before it is filled: keep 3 moves 2 to 3, then 1 to
  // 2, and the log itself to 1 last.
  for (unsigned number = keep; number > 1; --number) renames.push_back({*keptLogPath(path, number - 1), *keptLogPath(path, number)});
  renames.push_back({WinPath(path), *keptLogPath(path, 1)});
  return renames;
}

bool isCheckedOutputPath(std::string_view path) {
  std::optional<PathPrefix> prefix = parsePrefix(path);
  if (!prefix || prefix->kind == PathPrefixKind::Device || prefix->kind == PathPrefixKind::ExtendedName) return false;
  // A server's pipes and mailslots have share names of their own (\\server\pipe\name): devices too.
  const bool share = prefix->kind == PathPrefixKind::UncShare || prefix->kind == PathPrefixKind::ExtendedUnc;
  return !share || (!equalIgnoringAsciiCase(prefix->share, "pipe") && !equalIgnoringAsciiCase(prefix->share, "mailslot"));
}

}  // namespace tollvane
