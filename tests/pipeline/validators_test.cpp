// Every sample folder's report through the validators a studio's pipeline uses: the JSON against
// docs/tollvane-check.schema.json (ajv), the SARIF against the SARIF 2.1.0 schema (ajv, with the
// schema Microsoft's multitool ships) and through Microsoft's SARIF multitool, which also applies
// its own rules. Both tools come from tests/tools (npm ci, by scripts/setup); a missing tool fails.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "tests/e2e/process_runner.h"
#include "tests/support/check_samples.h"

namespace tollvane::check {
namespace {

using namespace std::chrono_literals;
using e2e::ExitStatus;
using e2e::ProcessOptions;

const std::filesystem::path kWork = TOLLVANE_PIPELINE_WORK "/validators";
const std::filesystem::path kTools = TOLLVANE_TEST_TOOLS;
const std::filesystem::path kMultitoolFolder = kTools.parent_path() / "@microsoft" / "sarif-multitool-linux";
const std::filesystem::path kSarifSchema = kMultitoolFolder / "sarif-2.1.0.json";
// The multitool's program itself: the package's `sarif-multitool` command hands its arguments to
// a shell unquoted, which breaks them at every blank in a path.
const std::filesystem::path kMultitool = kMultitoolFolder / "Sarif.Multitool";
constexpr std::string_view kRoot = "C:\\Games\\Sample";

// Runs a program with its standard output and error in files; gives the output.
std::string run(std::vector<std::string> argv, const std::filesystem::path& output, int expectedStatus = -1) {
  ProcessOptions options{.argv = std::move(argv), .standardOutput = output, .standardError = output.string() + ".err"};
  ExitStatus status = e2e::runProcess(options, 600s);
  EXPECT_FALSE(status.timedOut || status.signaled) << options.argv[0];
  if (expectedStatus >= 0) EXPECT_EQ(status.code, expectedStatus) << options.argv[0] << ": " << e2e::readWholeFile(output.string() + ".err");
  return e2e::readWholeFile(output);
}

class Validators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::remove_all(kWork);
    for (const samples::Sample& sample : samples::checkSamples()) {
      samples::layOut(sample, kWork / "folders" / sample.name, kRoot);
    }
  }

  void SetUp() override {
    for (const std::filesystem::path& tool : {kTools / "ajv", kMultitool}) {
      ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is missing: run scripts/setup (npm ci in tests/tools)";
    }
  }

  // Each sample's report in the format, one file each, and one report of all folders together;
  // the files' paths.
  std::vector<std::string> reports(std::string_view format, std::string_view extension) {
    std::filesystem::path folder = kWork / format;
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    std::vector<std::string> all = {TOLLVANE_CHECK_TOOL, "--format", std::string(format), "--install-root", std::string(kRoot)};
    for (const samples::Sample& sample : samples::checkSamples()) {
      std::filesystem::path output = folder / (sample.name + std::string(extension));
      const std::string game = (kWork / "folders" / sample.name).string();
      std::vector<std::string> argv = {TOLLVANE_CHECK_TOOL, "--format", std::string(format), "--install-root", std::string(kRoot)};
      if (sample.launcherArguments) argv.insert(argv.end(), {"--launcher-arguments", *sample.launcherArguments});
      argv.push_back(game);
      run(argv, output);
      EXPECT_FALSE(e2e::readWholeFile(output).empty()) << sample.name;
      files.push_back(output.string());
      all.push_back(game);
    }
    std::filesystem::path output = folder / ("all-folders" + std::string(extension));
    run(all, output);
    files.push_back(output.string());
    return files;
  }

  // ajv's verdict on every file: each must be named "valid". `draft` is the JSON Schema draft the
  // schema is written in, as ajv's option for it names drafts (draft7, draft2020).
  void expectValidByAjv(const std::vector<std::string>& files, const std::filesystem::path& schema,
                        std::string_view draft) {
    std::vector<std::string> argv = {(kTools / "ajv").string(), "validate", "--spec=" + std::string(draft),
                                     "--strict=false", "--errors=text", "-s", schema.string()};
    for (const std::string& file : files) {
      argv.push_back("-d");
      argv.push_back(file);
    }
    std::filesystem::path output = kWork / ("ajv-" + schema.filename().string() + ".txt");
    std::string verdict = run(argv, output);
    verdict += e2e::readWholeFile(output.string() + ".err");
    for (const std::string& file : files) {
      EXPECT_NE(verdict.find(file + " valid"), std::string::npos) << verdict;
    }
    EXPECT_EQ(verdict.find(" invalid"), std::string::npos) << verdict;
  }
};

TEST_F(Validators, JsonOfEverySampleMatchesTheSchema) {
  expectValidByAjv(reports("json", ".json"), TOLLVANE_SOURCE_DIR "/docs/tollvane-check.schema.json", "draft7");
}

TEST_F(Validators, SarifOfEverySampleIsValidSarif) {
  // ajv reads a data file by its extension: the SARIF files end in .sarif.json.
  std::vector<std::string> files = reports("sarif", ".sarif.json");
  ASSERT_TRUE(std::filesystem::exists(kSarifSchema)) << kSarifSchema;
  expectValidByAjv(files, kSarifSchema, "draft2020");

  // The multitool exits 0 whatever it finds: its verdict is in what it prints.
  std::vector<std::string> argv = {kMultitool.string(), "validate", "-o",
                                   (kWork / "multitool-result.sarif").string()};
  std::filesystem::remove(kWork / "multitool-result.sarif");
  argv.insert(argv.end(), files.begin(), files.end());
  std::string verdict = run(argv, kWork / "multitool.txt");
  EXPECT_NE(verdict.find("Done. " + std::to_string(files.size()) + " files scanned."), std::string::npos) << verdict;
  EXPECT_FALSE(std::regex_search(verdict, std::regex(R"(\): error )"))) << verdict;
  EXPECT_NE(verdict.find("Analysis completed successfully."), std::string::npos) << verdict;
}

}  // namespace
}  // namespace tollvane::check
