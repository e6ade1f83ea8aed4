// What a studio reads and what a hosted runner runs say the same: the kit's README lists the
// code's cases and Wine differences, the workflow is valid (by the validator studios use,
// @action-validator/cli from tests/tools) and runs the very commands the studio's page and the
// kit's README give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "selftest/cases.h"
#include "selftest/options.h"
#include "tests/e2e/process_runner.h"

namespace tollvane::selftest {
namespace {

const std::filesystem::path kSource = TOLLVANE_SOURCE_DIR;
const std::filesystem::path kWork = TOLLVANE_SELFTEST_TEST_WORK;
const std::filesystem::path kValidator = std::filesystem::path(TOLLVANE_TEST_TOOLS) / "action-validator";
const std::filesystem::path kWorkflow = kSource / ".github" / "workflows" / "windows.yml";

// The commands of the workflow that build and run the kit, as a studio types them.
constexpr std::string_view kBuildCommand = "make windows-kit";
constexpr std::string_view kRunCommand = "tollvane-selftest.exe --junit results.xml";

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The value of every `run:` line of a workflow, in order.
std::vector<std::string> runCommands(const std::string& workflow) {
  std::vector<std::string> commands;
  std::istringstream lines(workflow);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find("run: ");
    if (at == std::string::npos || line.find_first_not_of(" -") != at) continue;
    commands.push_back(line.substr(at + 5));
  }
  return commands;
}

struct Validation {
  e2e::ExitStatus status;
  std::string output;
};

Validation validate(const std::filesystem::path& workflow, std::string_view name) {
  std::filesystem::create_directories(kWork);
  const std::filesystem::path output = kWork / (std::string(name) + ".out");
  e2e::ProcessOptions options{.argv = {kValidator.string(), workflow.string()},
                              .standardOutput = output,
                              .standardError = output.string() + ".err"};
  Validation result{e2e::runProcess(options, std::chrono::minutes(2)), {}};
  result.output = e2e::readWholeFile(output) + e2e::readWholeFile(output.string() + ".err");
  return result;
}

TEST(KitReadme, ListsEveryCaseAndWineDifferenceOfTheCode) {
  const std::string readme = fileText(kSource / "selftest" / "README.txt");
  ASSERT_FALSE(readme.empty()) << "selftest/README.txt not found";
  EXPECT_NE(readme.find(caseListText()), std::string::npos)
      << "the kit's README lists other cases than selftest/cases.cpp; the list as the code has it:\n"
      << caseListText();
  EXPECT_NE(readme.find(helpText()), std::string::npos) << "the README's options are not --help's:\n" << helpText();
  EXPECT_NE(readme.find(kRunCommand), std::string::npos) << "the README does not say how to run the kit";
  EXPECT_NE(readme.find("results.xml"), std::string::npos) << "nor what to send back";
  EXPECT_NE(readme.find(std::to_string(kCaseGameSeconds) + " seconds after the launcher exited"), std::string::npos)
      << "the README gives another time after which a game still running is ended";
}

// Every workflow of the project, each by the validator; the validator can fail: the same file with
// a job that says nowhere where it runs.
TEST(Workflows, AreAllValid) {
  ASSERT_TRUE(std::filesystem::exists(kValidator)) << kValidator << " is missing: run scripts/setup (npm ci in tests/tools)";
  std::vector<std::filesystem::path> workflows;
  for (const auto& entry : std::filesystem::directory_iterator(kWorkflow.parent_path())) workflows.push_back(entry.path());
  std::sort(workflows.begin(), workflows.end());
  EXPECT_GE(workflows.size(), 2u) << "windows.yml and inno-setup.yml at least";
  for (const std::filesystem::path& workflow : workflows) {
    SCOPED_TRACE(workflow.filename().string());
    EXPECT_EQ(workflow.extension(), ".yml") << "GitHub reads .yml and .yaml files; this project writes .yml";
    Validation valid = validate(workflow, workflow.stem().string());
    EXPECT_EQ(valid.status.code, 0) << valid.output;
    EXPECT_EQ(valid.output, "") << "the validator names no error in a valid file";

    std::string broken = fileText(workflow);
    std::size_t runsOn = broken.find("runs-on:");
    ASSERT_NE(runsOn, std::string::npos);
    broken.replace(runsOn, 8, "runs-at:");
    std::filesystem::create_directories(kWork);
    const std::filesystem::path brokenFile = kWork / ("broken-" + workflow.filename().string());
    std::ofstream(brokenFile, std::ios::binary) << broken;
    Validation invalid = validate(brokenFile, "broken-" + workflow.stem().string());
    EXPECT_EQ(invalid.status.code, 1) << invalid.output;
    EXPECT_NE(invalid.output.find("\"errors\""), std::string::npos) << invalid.output;
  }
}

TEST(WindowsWorkflow, RunsTheCommandsTheReadmesGive) {
  const std::vector<std::string> commands = runCommands(fileText(kWorkflow));
  EXPECT_NE(std::find(commands.begin(), commands.end(), kBuildCommand), commands.end()) << "the kit is built with make";
  EXPECT_NE(std::find(commands.begin(), commands.end(), kRunCommand), commands.end()) << "the kit is run as a studio runs it";
  // The studio's page on the kit gives both, the README's list of targets the first, the kit's
  // README the second.
  const std::string studioPage = fileText(kSource / "docs" / "studio.md");
  for (std::string_view command : {kBuildCommand, kRunCommand}) {
    EXPECT_TRUE(studioPage.find("\n" + std::string(command) + "\n") != std::string::npos ||
                studioPage.find("\n$ " + std::string(command) + "\n") != std::string::npos)
        << "docs/studio.md does not give, on a line of its own: " << command;
  }
  EXPECT_NE(fileText(kSource / "README.md").find("`" + std::string(kBuildCommand) + "`"), std::string::npos);
  EXPECT_NE(fileText(kSource / "selftest" / "README.txt").find("     " + std::string(kRunCommand) + "\n"), std::string::npos);
}

// The release workflow builds, on a tag, what studios download: the release zip and the kit, with
// the commands the studio's page gives, and attaches both with their checksums.
TEST(ReleaseWorkflow, BuildsTheZipAndTheKitAndAttachesThemWithTheirChecksums) {
  const std::string workflow = fileText(kWorkflow.parent_path() / "release.yml");
  ASSERT_FALSE(workflow.empty()) << ".github/workflows/release.yml not found";
  const std::vector<std::string> commands = runCommands(workflow);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "make dist windows-kit"), commands.end());
  EXPECT_NE(workflow.find("sha256sum -- *.zip >SHA256SUMS"), std::string::npos);
  EXPECT_NE(workflow.find("tags: ['v*']"), std::string::npos) << "runs on a tag";
  for (std::string_view attached : {"release/*.zip", "release/SHA256SUMS"}) {
    EXPECT_NE(workflow.find("            " + std::string(attached) + "\n"), std::string::npos) << attached;
  }
  const std::string studioPage = fileText(kSource / "docs" / "studio.md");
  for (std::string_view command : {"make dist", "make windows-kit"}) {
    EXPECT_NE(studioPage.find("$ " + std::string(command) + "\n"), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace tollvane::selftest
