// The GitHub Action of action.yml as a studio's workflow uses it: the file is a valid action by the
// validator studios use (a broken copy is not); its check step (scripts/action-check) takes the
// studio's options one a line, annotates, writes SARIF that code scanning takes, and reports the
// status the job then fails by; it builds tollvane-check from the source when given none; and the
// documentation's GitHub recipes use the action with inputs it has.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/e2e/process_runner.h"
#include "tests/support/json.h"

namespace tollvane {
namespace {

const std::filesystem::path kSource = TOLLVANE_SOURCE_DIR;
// The running test's own work folder: CTest runs this program's entries side by side, and two
// tests writing the same files (the step's output, the report, the runner's folder) would read
// each other's.
std::filesystem::path work() {
  std::filesystem::path folder = std::filesystem::path(TOLLVANE_PIPELINE_WORK) / "action";
  if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    folder /= std::string(test->test_suite_name()) + "." + test->name();
  }
  return folder;
}
const std::filesystem::path kValidator = std::filesystem::path(TOLLVANE_TEST_TOOLS) / "action-validator";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
  e2e::ExitStatus status;
  std::string output;
};

Outcome run(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> environment,
        const std::string& name, std::chrono::minutes timeout = std::chrono::minutes(2)) {
  std::filesystem::create_directories(work());
  const std::filesystem::path output = work() / (name + ".out");
  e2e::ProcessOptions options{.argv = std::move(argv),
                              .setEnvironment = std::move(environment),
                              .standardOutput = output,
                              .standardError = output.string() + ".err"};
  Outcome result{e2e::runProcess(options, timeout), {}};
  result.output = readFile(output) + readFile(output.string() + ".err");
  return result;
}

// The names of the action's inputs, from the lines of its `inputs:` block.
std::set<std::string> actionInputs() {
  std::set<std::string> names;
  std::istringstream lines(readFile(kSource / "action.yml"));
  bool inInputs = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ' && line[0] != '#') inInputs = line == "inputs:";
    std::smatch match;
    static const std::regex input("^  ([a-z-]+):$");
    if (inInputs && std::regex_match(line, match, input)) names.insert(match[1]);
  }
  return names;
}

TEST(Action, IsValidAndABrokenCopyIsNot) {
  ASSERT_TRUE(std::filesystem::exists(kValidator)) << kValidator << " is missing: run scripts/setup (npm ci in tests/tools)";
  Outcome valid = run({kValidator.string(), (kSource / "action.yml").string()}, {}, "validate");
  EXPECT_EQ(valid.status.code, 0) << valid.output;
  EXPECT_EQ(valid.output, "");
  // The validator tells an action from a workflow by the file's name.
  std::string broken = readFile(kSource / "action.yml");
  std::size_t runs = broken.find("\nruns:");
  ASSERT_NE(runs, std::string::npos);
  broken.replace(runs, 6, "\nrunz:");
  writeFile(work() / "broken" / "action.yml", broken);
  Outcome invalid = run({kValidator.string(), (work() / "broken" / "action.yml").string()}, {}, "validate-broken");
  EXPECT_EQ(invalid.status.code, 1) << invalid.output;
  EXPECT_NE(invalid.output.find("\"actionType\": \"action\""), std::string::npos) << invalid.output;
}

// Game folders the check step meets: clean, with a warning only, with an error.
struct Folder {
  const char* name;
  const char* manifest;
};
const Folder kFolders[] = {
    {"clean", "exe=bin/game.exe\n"},
    {"warning", "exe=bin/game.exe\nexe=bin/game.exe\n"},  // TV023: a key given twice
    {"error", "exe=bin/missing.exe\n"},                  // TV011: the exe does not exist
};

class ActionCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Folder& folder : kFolders) {
      writeFile(work() / "games" / folder.name / "installer" / "launch.txt", folder.manifest);
      std::filesystem::create_directories(work() / "games" / folder.name / "bin");
      std::filesystem::copy_file(std::filesystem::path(TOLLVANE_WINDOWS_BUILD) / "tests" / "probe.exe",
                                 work() / "games" / folder.name / "bin" / "game.exe",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  Outcome check(const std::string& folder, const std::string& options, const std::string& tool = TOLLVANE_CHECK_TOOL) {
    const std::filesystem::path output = work() / (folder + ".output");
    std::filesystem::remove(output);
    std::filesystem::remove(work() / "report.sarif");
    Outcome result = run({"bash", (kSource / "scripts" / "action-check").string()},
                     {{"INPUT_FOLDER", (work() / "games" / folder).string()},
                      {"INPUT_OPTIONS", options},
                      {"INPUT_TOLLVANE_CHECK", tool},
                      {"INPUT_SARIF", (work() / "report.sarif").string()},
                      {"GITHUB_ACTION_PATH", kSource.string()},
                      {"GITHUB_OUTPUT", output.string()},
                      {"RUNNER_TEMP", (work() / "runner").string()}},
                     "check-" + folder, std::chrono::minutes(15));
    outputs_ = readFile(output);
    return result;
  }

  std::string outputs_;  // what the step wrote to GITHUB_OUTPUT
};

// The status the job fails by, for each folder and the options a studio gives; the annotations in
// the log, and SARIF with the same findings, whatever the status.
TEST_F(ActionCheckTest, ReportsTheStatusTheJobFailsByAndWritesSarif) {
  struct Case {
    const char* folder;
    std::string options;
    int status;
    const char* finding;  // a code the report names; empty: none
  };
  const Case cases[] = {
      {"clean", "", 0, ""},
      {"warning", "", 0, "TV023"},
      {"warning", "--strict\n", 1, "TV023"},
      {"warning", "  --error=TV023 \r\n\n", 1, "TV023"},
      {"error", "", 1, "TV011"},
      // A value with blanks, on its line: the path the error names is in that folder.
      {"error", "--install-root=C:\\Games\\Ashen Tide\n--ignore=TV023", 1, "C:\\\\Games\\\\Ashen Tide\\\\bin\\\\missing.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " with options: " + c.options);
    Outcome result = check(c.folder, c.options);
    EXPECT_EQ(result.status.code, 0) << "the step itself fails only when the check cannot run\n" << result.output;
    EXPECT_NE(outputs_.find("status=" + std::to_string(c.status) + "\n"), std::string::npos) << outputs_;
    EXPECT_NE(outputs_.find("sarif=" + (work() / "report.sarif").string() + "\n"), std::string::npos) << outputs_;
    const std::string sarif = readFile(work() / "report.sarif");
    std::optional<json::Value> report = json::parse(sarif);
    ASSERT_TRUE(report) << sarif;
    EXPECT_EQ((*report)["version"].text, "2.1.0");
    if (*c.finding != '\0') {
      EXPECT_NE(sarif.find(c.finding), std::string::npos) << sarif;
      EXPECT_NE(result.output.find("::"), std::string::npos) << "no annotation in the log\n" << result.output;
    } else {
      EXPECT_EQ((*report)["runs"].items.at(0)["results"].items.size(), 0u) << sarif;
    }
  }
}

// What the step cannot do ends the step with status 2 and one line that says why.
TEST_F(ActionCheckTest, RefusesWhatItCannotRun) {
  struct Case {
    std::string folder;
    std::string options;
    std::string tool;
    std::string says;
  };
  const Case cases[] = {
      {"clean", "--format=json", TOLLVANE_CHECK_TOOL, "the action chooses the format itself"},
      {"absent", "", TOLLVANE_CHECK_TOOL, "is no folder"},
      {"clean", "", (work() / "no-such-tool").string(), "is no program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Outcome result = check(c.folder, c.options, c.tool);
    EXPECT_EQ(result.status.code, 2) << result.output;
    EXPECT_NE(result.output.find("tollvane-check action: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    EXPECT_EQ(outputs_.find("status="), std::string::npos) << outputs_;
  }
}

// Given no tollvane-check, the step builds one from the action's own source (as a hosted runner
// does with this repository), without the tests, and checks with it.
TEST_F(ActionCheckTest, BuildsTollvaneCheckFromTheSourceWhenGivenNone) {
  std::filesystem::remove_all(work() / "runner");
  Outcome result = check("error", "", "");
  EXPECT_EQ(result.status.code, 0) << result.output;
  EXPECT_NE(result.output.find("building tollvane-check from " + kSource.string()), std::string::npos) << result.output;
  EXPECT_TRUE(std::filesystem::exists(work() / "runner" / "tollvane-check-build" / "tollvane-check"));
  EXPECT_FALSE(std::filesystem::exists(work() / "runner" / "tollvane-check-build" / "tests")) << "the tests were built too";
  EXPECT_NE(outputs_.find("status=1\n"), std::string::npos) << outputs_;
}

// The documentation's GitHub Actions recipes use the action, with inputs it has.
TEST(Action, DocsRecipesUseItWithItsInputs) {
  const std::set<std::string> inputs = actionInputs();
  ASSERT_TRUE(inputs.contains("folder") && inputs.contains("options")) << "the action's inputs were not read";
  int uses = 0;
  for (const char* page : {"docs/tollvane-check.md", "docs/studio.md"}) {
    std::istringstream lines(readFile(kSource / page));
    bool inStep = false;
    std::size_t indent = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("uses: ") != std::string::npos && line.find("/tollvane@") != std::string::npos) {
        inStep = true;
        indent = line.find_first_not_of(" -");
        ++uses;
        continue;
      }
      if (!inStep) continue;
      std::size_t at = line.find_first_not_of(' ');
      if (at == std::string::npos || at < indent || line.find("- ") == at) {
        inStep = false;
        continue;
      }
      std::smatch match;
      static const std::regex key("^ +([a-z-]+):( .*)?$");
      if (at == indent + 2 && std::regex_match(line, match, key)) {
        EXPECT_TRUE(inputs.contains(match[1])) << page << ": " << match[1] << " is no input of the action";
      }
    }
  }
  EXPECT_GE(uses, 2) << "the recipes do not use the action";
}

}  // namespace
}  // namespace tollvane
