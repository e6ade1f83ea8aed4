// The order of one check: the file, each line as the launcher's reader sees it, the keys given
// twice, the exe, then the start plan; then the report is filtered by the manifest's own
// directives and the options, and sorted by line.
#include "check/check.h"

#include <algorithm>

#include "check/checking.h"
#include "check/text.h"
#include "launcher/game_life.h"
#include "launcher/launcher.h"
#include "platform/files.h"
#include "platform/win32_constants.h"

namespace tollvane::check {

// With an empty `fix` the dash is left out too, so the text doesn't end in a dangling separator.
std::string Finding::message() const { return fix.empty() ? problem : problem + " — " + fix; }

// On a report returned by checkGameFolder this counts after applyControls: a code named in
// --ignore is not counted at all, and one named in --error counts as an error whatever its rule
// says.
std::size_t CheckReport::count(Severity severity) const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [severity](const Finding& f) { return f.severity == severity; }));
}

// A separator is added only where the folder doesn't end in one, of either kind: `games/X` and
// `games/X/` both give `games/X/installer/launch.txt`.
std::string CheckReport::manifestPath() const {
  std::string path = folder;
  if (!path.ends_with('/') && !path.ends_with('\\')) path += '/';
  return path + manifest;
}

// A `severity` passed in overrides the one in the rule table. The finding stores the table's
// `code`, not the caller's argument, because Finding::code is a view that must outlive this call.
void Checking::add(std::string_view code, Place place, std::string problem, std::string fix,
                   std::optional<Severity> severity) {
  const FindingRule* rule = findingRule(code);
  // Every code comes from the table: a code missing there is a fault of this program.
  if (rule == nullptr) __builtin_trap();
  report.findings.push_back(
      {rule->code, severity.value_or(rule->severity), place.line, place.column, std::move(problem), std::move(fix)});
}

// Caption and text come from one ResolvedTexts, so both speak the same language. Without launcher
// tables the caption stays empty. A later failure replaces an earlier one, since the report holds
// a single prediction.
void Checking::fail(const LaunchFailure& failure) {
  const ResolvedTexts texts = boxTexts();
  std::optional<std::string> caption;
  if (launcherTables) caption = textOf(texts.texts, BoxText::Caption);
  report.failure = PredictedFailure{failure.message, failureText(failure, texts.texts), std::move(caption)};
}

// The box for a watched game that the system ends at once, which has no LaunchFailure to build its
// text from; hence the fixed message number 7. A plan without an exe puts an empty name in the
// text.
void Checking::failStopped(std::uint32_t status) {
  const ResolvedTexts texts = boxTexts();
  std::optional<std::string> caption;
  if (launcherTables) caption = textOf(texts.texts, BoxText::Caption);
  report.failure = PredictedFailure{7,
                                    stoppedText(texts.texts, status, false, plan.exe ? plan.exe->view() : "",
                                                exitStatusText),
                                    std::move(caption)};
}

// Three cases in order of rank: without launcher tables the built-in words, with no table order to
// show; with --language that language alone, whatever the manifest names; otherwise the manifest's
// language, if it names a known one, with kDefaultLanguageId standing in for the player's display
// language, which the tool can't know.
ResolvedTexts Checking::boxTexts() const {
  if (!launcherTables) return ResolvedTexts{std::nullopt, builtInBoxTexts()};
  if (languageOption) return resolveBoxTexts(*launcherTables, *languageOption);
  return resolveBoxTexts(*launcherTables, kDefaultLanguageId, boxLanguageOf(plan));
}

// Relies on `keyLines` holding the lines of a key in file order. A key that doesn't occur gives
// nothing, and the finding built from it then has no line.
std::optional<std::size_t> Checking::lastLine(ManifestKey key) const {
  auto lines = keyLines.find(key);
  if (lines == keyLines.end() || lines->second.empty()) return std::nullopt;
  return lines->second.back();
}

// The 2 is one for the `=` and one because columns count from 1: for `exe=a` the key has 3
// characters and the value starts at column 5. Characters are counted, not bytes, as
// Finding::column requires.
std::size_t valueColumn(const ManifestLine& line) { return characterCount(line.keyText) + 2; }

namespace {

// Leaves out what the manifest's directives and --ignore name, and raises what --error names.
void applyControls(Checking& checking, const CheckOptions& options) {
  std::vector<Finding>& findings = checking.report.findings;
  // A directive covers only findings on its own line, so a finding without a line can be left out
  // by --ignore alone.
  std::erase_if(findings, [&](const Finding& finding) {
    if (options.ignore.contains(finding.code)) return true;
    if (!finding.line) return false;
    auto directive = checking.directives.find(*finding.line);
    return directive != checking.directives.end() &&
           std::find(directive->second.begin(), directive->second.end(), finding.code) != directive->second.end();
  });
  // Runs after the removal, so a code named in both --ignore and --error stays out of the report.
  for (Finding& finding : findings) {
    if (options.asErrors.contains(finding.code)) finding.severity = Severity::Error;
  }
}

CheckReport run(Checking& checking, const CheckOptions& options) {
  FileText text;
  if (readManifestFile(checking, text)) {
    // The line is applied to the plan first, so checkLine sees a plan that already includes it.
    // The checks after the loop read the finished plan and key lines and must not move into it.
    forEachManifestLine(text.view(), [&](const ManifestLine& line) {
      applyManifestLine(checking.plan, line, checking.machine.installRoot, &checking.folders);
      checkLine(checking, line);
    });
    checkRepeatedKeys(checking);
    checkLifeValues(checking);
    checkBoxLanguage(checking);
    if (checkExecutable(checking)) planStart(checking);
  } else if (checking.launcherTables) {
    // Even without a readable manifest a failure box may be shown, so with --launcher the report
    // still tells which tables it would use.
    checkBoxLanguage(checking);
  }
  applyControls(checking, options);
  std::stable_sort(checking.report.findings.begin(), checking.report.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line.value_or(0) < b.line.value_or(0); });
  return std::move(checking.report);
}

}  // namespace

// Only problems that keep the tool from running become the error string; what is wrong with the
// manifest's contents goes into the report as findings or a predicted failure.
std::expected<CheckReport, std::string> checkGameFolder(const CheckOptions& options) {
  Result<FileMetadata> folder = fileMetadata(options.gameFolder);
  if (!folder) return std::unexpected("the game folder " + options.gameFolder + " does not exist");
  if (!(folder->attributes & win32::kFileAttributeDirectory)) {
    return std::unexpected(options.gameFolder + " is not a folder");
  }
  std::optional<std::string> root = options.installRoot;
  if (!root) root = defaultInstallRoot(options.gameFolder);
  if (!root) return std::unexpected("no install root can be made for " + options.gameFolder + ": give --install-root");
  std::optional<PlayerMachine> machine = makePlayerMachine(options.gameFolder, *root);
  if (!machine) return std::unexpected("the install root " + *root + " is not an absolute Windows path");
  Checking checking{.machine = std::move(*machine),
                    .folders = KnownFolders(machineKnownFolders(options.profile)),
                    .languageOption = options.language,
                    .languageOptionText = options.languageText,
                    .launcherArguments = options.launcherArguments,
                    .launcherCommandLine = options.launcherCommandLine,
                    .launcherName = options.launcherName};
  if (options.launcherTables) {
    // Set before the loop, so that a launcher given with no tables at all still differs from no
    // launcher given: the language check then says that it has no tables.
    checking.launcherTables.emplace();
    for (const FileStringBlock& block : *options.launcherTables) {
      checking.launcherTables->push_back({block.languageId, block.bytes});
    }
  }
  checking.report.folder = options.gameFolder;
  checking.report.manifest = "installer/launch.txt";
  checking.report.installRoot = checking.machine.installRoot.text();
  // This moves the report out of `checking`, so from here on use `report`; the two flags tested
  // below are still valid. If either is set, the whole report is dropped for the error.
  CheckReport report = run(checking, options);
  if (checking.outOfMemory) return std::unexpected("out of memory reading " + report.manifestPath());
  if (checking.manifestNotAFile) return std::unexpected("the manifest " + report.manifestPath() + " is not a regular file");
  return report;
}

}  // namespace tollvane::check
