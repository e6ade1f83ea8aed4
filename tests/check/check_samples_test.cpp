// The sample game folders, checked with the target's own file services: the host build under the
// sanitizers with the Linux model, the Windows build under Wine with the real system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "check/check.h"
#include "check/output.h"
#include "check/player_machine.h"
#include "platform/wide.h"
#include "tests/support/temp_folder.h"
#include "tests/support/check_samples.h"

namespace tollvane::check {
namespace {

using samples::Content;
using samples::Sample;

constexpr std::string_view kRoot = "C:\\Games\\Sample";

std::vector<std::string> findingKeys(const CheckReport& report) {
  std::vector<std::string> keys;
  for (const Finding& finding : report.findings) {
    keys.push_back(std::string(finding.code) + (finding.line ? "@" + std::to_string(*finding.line) : ""));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string systemFolder() { return fromWide(*machineSystemDirectory()); }

class CheckSamples : public ::testing::TestWithParam<Sample> {
 protected:
  std::filesystem::path folder = testing::processTempFolder("tollvane-check-samples") / GetParam().name;
  void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_P(CheckSamples, FindingsAndPlan) {
  const Sample& sample = GetParam();
  samples::layOut(sample, folder, kRoot);
  std::expected<CheckReport, std::string> report = checkGameFolder(
      {.gameFolder = samples::utf8(folder), .installRoot = std::string(kRoot), .launcherArguments = sample.launcherArguments});
  ASSERT_TRUE(report) << report.error();

  std::vector<std::string> expected = sample.findings;
#ifndef _WIN32
  expected.insert(expected.end(), sample.linuxOnlyFindings.begin(), sample.linuxOnlyFindings.end());
#else
  expected.insert(expected.end(), sample.windowsOnlyFindings.begin(), sample.windowsOnlyFindings.end());
#endif
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(findingKeys(*report), expected) << formatText(*report);
  for (const std::string& text : sample.says) EXPECT_NE(formatText(*report).find(text), std::string::npos) << text;

  if (sample.failureMessage != 0) {
    ASSERT_TRUE(report->failure) << formatText(*report);
    EXPECT_EQ(report->failure->message, sample.failureMessage);
    return;
  }
  EXPECT_FALSE(report->failure) << report->failure->text;
  ASSERT_TRUE(report->launch);
  auto expand = [&](const std::string& pattern) {
    return samples::replaced(samples::replaced(pattern, "{root}", kRoot), "{system}", systemFolder());
  };
  if (!sample.program.empty()) EXPECT_EQ(report->launch->program, expand(sample.program));
  if (!sample.commandLine.empty()) EXPECT_EQ(report->launch->commandLine, expand(sample.commandLine));
  if (!sample.workingDirectory.empty()) EXPECT_EQ(report->launch->workingDirectory, expand(sample.workingDirectory));
  EXPECT_EQ(report->launch->batchScript.has_value(), sample.batch);
#ifdef _WIN32
  // The Windows tool shows which inherited variable an override replaces, in its inherited spelling.
  for (const EnvironmentOverride& entry : report->launch->environment) {
    if (entry.name == "TEMP") EXPECT_EQ(entry.replaces, std::optional<std::string>("TEMP"));
    if (entry.name == "TOLLVANE_MODE") EXPECT_FALSE(entry.replaces);
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Folders, CheckSamples, ::testing::ValuesIn(samples::checkSamples()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace tollvane::check
