// The command line of tollvane-check and its exit status.
#include "check/tool.h"

#include "check/check.h"
#include "check/launcher_texts.h"
#include "check/output.h"
#include "check/player_machine.h"
#include "launcher/languages.h"
#include "platform/files.h"

namespace tollvane::check {
namespace {

constexpr std::string_view kUsage =
    "usage: tollvane-check [--install-root WINPATH] [--format text|json|github] [--strict]\n"
    "                      [--launcher FILE [--language TAG]] [GAME_FOLDER]\n";

ToolRun usageError(std::string reason) {
  return ToolRun{2, {}, "tollvane-check: " + reason + "\n"};
}

// The box texts of the launcher in `path` for a player of `language` (nothing: the [default]
// table), or why they cannot be had.
std::expected<BoxTexts, std::string> launcherBoxTexts(const std::string& path, std::optional<std::uint16_t> language) {
  Result<FileMetadata> metadata = fileMetadata(path);
  if (!metadata || (metadata->attributes & 0x10)) return std::unexpected("the launcher " + path + " does not exist");
  Result<std::string> bytes = readLocalBytes(path, 0, static_cast<std::size_t>(metadata->size));
  if (!bytes) return std::unexpected("the launcher " + path + " cannot be read: " + errorText(bytes.error()));
  auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  std::expected<std::vector<FileStringBlock>, std::string> blocks = readStringBlocks(file);
  if (!blocks) return std::unexpected("the launcher " + path + ": " + blocks.error());
  return launcherTexts(*blocks, language.value_or(kDefaultLanguageId)).texts;
}

}  // namespace

ToolRun runCheckTool(const std::vector<std::string>& arguments) {
  CheckOptions options;
  OutputFormat format = OutputFormat::Text;
  bool strict = false;
  bool folderGiven = false;
  std::optional<std::string> launcher;
  std::optional<std::uint16_t> language;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") return ToolRun{0, std::string(kUsage), {}};
    if (argument == "--strict") {
      strict = true;
    } else if (argument == "--install-root" || argument == "--format" || argument == "--launcher" ||
               argument == "--language") {
      if (i + 1 == arguments.size()) return usageError(argument + " needs a value");
      const std::string& value = arguments[++i];
      if (argument == "--launcher") {
        launcher = value;
      } else if (argument == "--language") {
        language = languageIdForTag(value);
        if (!language) return usageError("unknown language tag " + value + " (such as de, pt-BR, zh-CN)");
      } else if (argument == "--install-root") {
        options.installRoot = value;
      } else if (value == "text") {
        format = OutputFormat::Text;
      } else if (value == "json") {
        format = OutputFormat::Json;
      } else if (value == "github") {
        format = OutputFormat::Github;
      } else {
        return usageError("unknown format " + value + " (text, json or github)");
      }
    } else if (argument.starts_with("--")) {
      return usageError("unknown option " + argument);
    } else if (folderGiven) {
      return usageError("only one GAME_FOLDER can be checked at a time");
    } else {
      options.gameFolder = argument;
      folderGiven = true;
    }
  }
  if (language && !launcher) return usageError("--language chooses among a launcher's texts: give --launcher too");
  if (launcher) {
    std::expected<BoxTexts, std::string> texts = launcherBoxTexts(*launcher, language);
    if (!texts) return usageError(texts.error());
    options.boxTexts = std::move(*texts);
  }
  std::expected<CheckReport, std::string> report = checkGameFolder(options);
  if (!report) return usageError(report.error());

  ToolRun run;
  switch (format) {
    case OutputFormat::Text: run.standardOutput = formatText(*report); break;
    case OutputFormat::Json: run.standardOutput = formatJson(*report); break;
    case OutputFormat::Github: run.standardOutput = formatGithub(*report); break;
  }
  const bool failed = report->count(Severity::Error) > 0 || (strict && report->count(Severity::Warning) > 0);
  run.exitStatus = failed ? 1 : 0;
  return run;
}

}  // namespace tollvane::check
