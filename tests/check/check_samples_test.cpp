// The sample game folders, checked with the target's own file services: the host build under the
// sanitizers with the Linux model, the Windows build under Wine with the real system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "check/check.h"
#include "check/output.h"
#include "check/player_machine.h"
#include "platform/wide.h"
#include "tests/support/check_samples.h"

namespace tollvane::check {
namespace {

using samples::Content;
using samples::Sample;

constexpr std::string_view kRoot = "C:\\Games\\Sample";

std::string utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path fromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string replaced(std::string text, std::string_view name, std::string_view value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

// Lays out a sample under `folder`; the manifest's {root} stands for the install root.
void layOut(const Sample& sample, const std::filesystem::path& folder, std::string_view root) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!sample.noManifest) writeBytes(folder / "installer" / "launch.txt", replaced(sample.manifest, "{root}", root));
  for (const samples::SampleFile& file : sample.files) {
    std::filesystem::path path = folder / fromUtf8(file.path);
    switch (file.content) {
      case Content::Folder: std::filesystem::create_directories(path); break;
      case Content::Program: writeBytes(path, samples::peImage(0x8664, 0x0022)); break;
      case Content::Library: writeBytes(path, samples::peImage(0x8664, 0x2022)); break;
      case Content::Arm64Program: writeBytes(path, samples::peImage(0xAA64, 0x0022)); break;
      case Content::Text: writeBytes(path, "@echo off\r\n"); break;
    }
  }
}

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
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "tollvane-check-samples" / GetParam().name;
  void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_P(CheckSamples, FindingsAndPlan) {
  const Sample& sample = GetParam();
  layOut(sample, folder, kRoot);
  std::expected<CheckReport, std::string> report = checkGameFolder({utf8(folder), std::string(kRoot)});
  ASSERT_TRUE(report) << report.error();

  std::vector<std::string> expected = sample.findings;
#ifndef _WIN32
  expected.insert(expected.end(), sample.linuxOnlyFindings.begin(), sample.linuxOnlyFindings.end());
#endif
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(findingKeys(*report), expected) << formatText(*report);

  if (sample.failureMessage != 0) {
    ASSERT_TRUE(report->failure) << formatText(*report);
    EXPECT_EQ(report->failure->message, sample.failureMessage);
    return;
  }
  EXPECT_FALSE(report->failure) << report->failure->text;
  ASSERT_TRUE(report->launch);
  auto expand = [&](const std::string& pattern) {
    return replaced(replaced(pattern, "{root}", kRoot), "{system}", systemFolder());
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
