// The sample game folders, checked with the target's own file services: the host build under the
// sanitizers with the Linux model, the Windows build under Wine with the real system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "check/check.h"
#include "check/findings.h"
#include "check/output.h"
#include "check/player_machine.h"
#include "check/tool.h"
#include "platform/wide.h"
#include "tests/support/temp_folder.h"
#include "tests/support/check_samples.h"

namespace tollvane::check {
namespace {

using samples::Content;
using samples::Sample;

// The same root goes to the sample layout, the direct check, the tool's --install-root and the
// {root} placeholder; if one differed, the expected paths would no longer match.
constexpr std::string_view kRoot = "C:\\Games\\Sample";

// A finding as "severity CODE@LINE", sorted by code and line.
std::vector<std::string> sortedByCode(std::vector<std::pair<std::string, std::string_view>> findings) {
  // The order is that of text, so "TV030@10" comes before "TV030@2"; expected and reported
  // findings both pass through here, which keeps the two lists comparable.
  std::sort(findings.begin(), findings.end());
  std::vector<std::string> keys;
  // The severity goes in front only after sorting, giving "error TV010@1"; FindingsAndPlan relies
  // on that prefix.
  for (const auto& [key, severity] : findings) keys.push_back(std::string(severity) + " " + key);
  return keys;
}

std::vector<std::string> findingKeys(const CheckReport& report) {
  std::vector<std::pair<std::string, std::string_view>> findings;
  for (const Finding& finding : report.findings) {
    // A finding without a line keeps the bare code, so a sample must list it without "@".
    findings.emplace_back(std::string(finding.code) + (finding.line ? "@" + std::to_string(*finding.line) : ""),
                          severityName(finding.severity));
  }
  return sortedByCode(std::move(findings));
}

// A sample's finding is "CODE@LINE" at the severity the findings table gives the code, or
// "severity CODE@LINE" where the tool reports it at another one.
std::vector<std::string> expectedKeys(const std::vector<std::string>& written) {
  std::vector<std::pair<std::string, std::string_view>> findings;
  for (const std::string& text : written) {
    // "warning TV011@2" splits into the severity "warning" and the key "TV011@2".
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos) {
      std::optional<Severity> severity = severityNamed(text.substr(0, blank));
      // ASSERT_TRUE cannot be used in a function that returns a value, so the "?" below lets the
      // loop go on without reading an empty optional.
      EXPECT_TRUE(severity) << text;
      findings.emplace_back(text.substr(blank + 1), severity ? severityName(*severity) : "?");
      continue;
    }
    // Without an "@", find gives npos and substr keeps the whole text, so a bare code is looked up
    // too.
    const FindingRule* rule = findingRule(text.substr(0, text.find('@')));
    EXPECT_NE(rule, nullptr) << text;
    findings.emplace_back(text, rule ? severityName(rule->severity) : "?");
  }
  return sortedByCode(std::move(findings));
}

std::string systemFolder() { return fromWide(*machineSystemDirectory()); }

class CheckSamples : public ::testing::TestWithParam<Sample> {
 protected:
  // Only the sample's own subfolder is removed afterwards; the process folder above it stays.
  std::filesystem::path folder = testing::processTempFolder("tollvane-check-samples") / GetParam().name;
  void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_P(CheckSamples, FindingsAndPlan) {
  const Sample& sample = GetParam();
  samples::layOut(sample, folder, kRoot);
  std::expected<CheckReport, std::string> report = checkGameFolder(
      {.gameFolder = samples::utf8(folder), .installRoot = std::string(kRoot), .launcherArguments = sample.launcherArguments});
  ASSERT_TRUE(report) << report.error();

  // The target's own findings are appended to the shared ones; their order is free because
  // expectedKeys sorts.
  std::vector<std::string> written = sample.findings;
#ifndef _WIN32
  written.insert(written.end(), sample.linuxOnlyFindings.begin(), sample.linuxOnlyFindings.end());
#else
  written.insert(written.end(), sample.windowsOnlyFindings.begin(), sample.windowsOnlyFindings.end());
#endif
  const std::vector<std::string> expected = expectedKeys(written);
  // Whole lists are compared, so an extra, missing or repeated finding fails the sample.
  EXPECT_EQ(findingKeys(*report), expected) << formatText(*report);
  for (const std::string& text : sample.says) EXPECT_NE(formatText(*report).find(text), std::string::npos) << text;

  // The whole tool on the same folder: an error among the findings, and only an error, fails it.
  std::vector<std::string> arguments = {samples::utf8(folder), "--install-root", std::string(kRoot)};
  if (sample.launcherArguments) arguments.insert(arguments.end(), {"--launcher-arguments", *sample.launcherArguments});
  // Taken from the expected keys, not from the report; without --strict, warnings and notes leave
  // the exit status clean.
  const bool anError = std::any_of(expected.begin(), expected.end(),
                                   [](const std::string& key) { return key.starts_with("error "); });
  EXPECT_EQ(runCheckTool(arguments).exitStatus, anError ? kExitFindings : kExitClean);

  // A message of 0 means the sample should launch. Any other ends the test here, before the checks
  // of the launch plan.
  if (sample.failureMessage != 0) {
    ASSERT_TRUE(report->failure) << formatText(*report);
    EXPECT_EQ(report->failure->message, sample.failureMessage);
    return;
  }
  // The streamed text is evaluated only when the expectation fails, that is, when there is a
  // failure to read.
  EXPECT_FALSE(report->failure) << report->failure->text;
  ASSERT_TRUE(report->launch);
  // "{root}\game.exe" becomes "C:\Games\Sample\game.exe".
  auto expand = [&](const std::string& pattern) {
    return samples::replaced(samples::replaced(pattern, "{root}", kRoot), "{system}", systemFolder());
  };
  // An empty field in a sample means "not compared", while the batch flag below is checked for
  // every sample that launches.
  if (!sample.program.empty()) EXPECT_EQ(report->launch->program, expand(sample.program));
  if (!sample.commandLine.empty()) EXPECT_EQ(report->launch->commandLine, expand(sample.commandLine));
  if (!sample.workingDirectory.empty()) EXPECT_EQ(report->launch->workingDirectory, expand(sample.workingDirectory));
  EXPECT_EQ(report->launch->batchScript.has_value(), sample.batch);
#ifdef _WIN32
  // The Windows tool shows which inherited variable an override replaces, in its inherited spelling.
  for (const EnvironmentOverride& entry : report->launch->environment) {
    // Checked only if the plan has such an override; a sample without one passes.
    if (entry.name == "TEMP") EXPECT_EQ(entry.replaces, std::optional<std::string>("TEMP"));
    if (entry.name == "TOLLVANE_MODE") EXPECT_FALSE(entry.replaces);
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Folders, CheckSamples, ::testing::ValuesIn(samples::checkSamples()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           // GoogleTest allows only letters, digits and underscores here, and
                           // names must be unique, so two samples may not differ only in "-"
                           // against "_".
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace tollvane::check
