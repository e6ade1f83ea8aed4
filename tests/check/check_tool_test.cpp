// The tool as a program: its arguments, exit status, the three output formats, and input that
// must never crash it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "check/tool.h"
#include "tests/support/json.h"

namespace tollvane::check {
namespace {

std::string utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class CheckTool : public ::testing::Test {
 protected:
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "tollvane-check-tool" /
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();

  void SetUp() override {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "installer");
  }
  void TearDown() override { std::filesystem::remove_all(folder.parent_path()); }

  void write(const std::filesystem::path& relative, std::string_view bytes) const {
    std::filesystem::create_directories((folder / relative).parent_path());
    std::ofstream file(folder / relative, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void writeManifest(std::string_view bytes) const { write("installer/launch.txt", bytes); }
  ToolRun run(std::vector<std::string> arguments) const {
    arguments.push_back(utf8(folder));
    return runCheckTool(arguments);
  }
};

std::string program() {
  std::string bytes(0x40 + 24, '\0');
  bytes.replace(0, 2, "MZ");
  bytes[0x3C] = 0x40;
  bytes.replace(0x40, 6, std::string("PE\0\0\x64\x86", 6));
  bytes[0x56] = 0x22;
  return bytes;
}

TEST_F(CheckTool, CannotRunIsExitStatusTwoWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {utf8(folder / "no-such-folder")},
      {"--format", "xml", utf8(folder)},
      {"--install-root", "Games\\X", utf8(folder)},
      {"--install-root", "C:Games", utf8(folder)},
      {"--install-root"},
      {"--verbose", utf8(folder)},
      {"--strict=yes", utf8(folder)},
      {"--ignore", "TV999", utf8(folder)},
  };
  for (const std::vector<std::string>& arguments : cases) {
    ToolRun result = runCheckTool(arguments);
    EXPECT_EQ(result.exitStatus, 2) << arguments[0];
    EXPECT_TRUE(result.standardOutput.empty());
    ASSERT_FALSE(result.standardError.empty());
    EXPECT_TRUE(result.standardError.starts_with("tollvane-check: "));
    EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1) << result.standardError;
  }
  write("file.txt", "x");
  EXPECT_EQ(runCheckTool({utf8(folder / "file.txt")}).exitStatus, 2);
}

TEST_F(CheckTool, ExitStatusFollowsTheWorstFinding) {
  write("game.exe", program());
  writeManifest("exe=game.exe\n");
  EXPECT_EQ(run({}).exitStatus, 0);
  writeManifest("exe=game.exe\narg=-windowed\n");  // a warning
  EXPECT_EQ(run({}).exitStatus, 0);
  EXPECT_EQ(run({"--strict"}).exitStatus, 1);
  writeManifest("exe=game.exe\nenv=PATH=C:\\x\n");  // a note only
  EXPECT_EQ(run({"--strict"}).exitStatus, 0);
  writeManifest("EXE=game.exe\n");
  EXPECT_EQ(run({}).exitStatus, 1);
}

TEST_F(CheckTool, ManifestThatIsAFolderIsUnreadable) {
  std::filesystem::create_directories(folder / "installer" / "launch.txt");
  ToolRun result = run({"--format", "json"});
  EXPECT_EQ(result.exitStatus, 1);
  std::optional<json::Value> report = json::parse(result.standardOutput);
  ASSERT_TRUE(report) << result.standardOutput;
  EXPECT_TRUE((*report)["launch"].isNull());
  EXPECT_EQ((*report)["failure"]["message"].number, 3);
  ASSERT_EQ((*report)["findings"].items.size(), 1u);
  EXPECT_EQ((*report)["findings"].items[0]["code"].text, "TV001");
}

TEST_F(CheckTool, JsonHasEveryMemberAndStaysValidUtf8) {
  write("bin/game.exe", program());
  writeManifest("exe=bin/game.exe\narg=\xC3\xA9t\xC3\xA9\narg=say \"hi\"\\\nenv=Mode=\x01\nstdout=out.txt\n");
  // An install root with an unpaired surrogate (WTF-8 ED A0 80), as a Windows path may hold.
  ToolRun result = run({"--format", "json", "--install-root", "C:\\G\xED\xA0\x80"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
  std::optional<json::Value> report = json::parse(result.standardOutput);
  ASSERT_TRUE(report) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("\\uD800"), std::string::npos);
  EXPECT_EQ(result.standardOutput.find("\xED\xA0\x80"), std::string::npos) << "raw surrogates are not UTF-8";
  const json::Value& r = *report;
  EXPECT_EQ(r["format"].number, 1);
  EXPECT_EQ(r["installRoot"].text, "C:\\G\xED\xA0\x80");
  const json::Value& launch = r["launch"];
  EXPECT_EQ(launch["program"].text, "C:\\G\xED\xA0\x80\\bin\\game.exe");
  ASSERT_EQ(launch["arguments"].items.size(), 2u);
  EXPECT_EQ(launch["arguments"].items[1].text, "C:\\G\xED\xA0\x80\\say \"hi\"\\");
  EXPECT_EQ(launch["workingDirectory"].text, "C:\\G\xED\xA0\x80");
  ASSERT_EQ(launch["environment"].items.size(), 1u);
  EXPECT_EQ(launch["environment"].items[0]["value"].text, "\x01");
  EXPECT_EQ(launch["stdout"]["path"].text, "C:\\G\xED\xA0\x80\\out.txt");
  EXPECT_TRUE(launch["stdout"]["folderExists"].boolean);
  EXPECT_TRUE(launch["stderr"].isNull());
  EXPECT_TRUE(r["failure"].isNull());
  EXPECT_EQ(r["findings"].kind, json::Value::Kind::Array);
  // The text form shows the surrogate as U+FFFD and the control character as an escape.
  std::string text = run({"--install-root", "C:\\G\xED\xA0\x80"}).standardOutput;
  EXPECT_NE(text.find("C:\\G\xEF\xBF\xBD\\bin\\game.exe"), std::string::npos) << text;
  EXPECT_NE(text.find("Mode=\\x01"), std::string::npos) << text;
}

TEST_F(CheckTool, GithubAnnotationsEscapeDataAndProperties) {
  folder = folder.parent_path() / "a,b:c";
  std::filesystem::create_directories(folder / "installer");
  writeManifest("exe=100%/start.bat\n");
  write("100%/start.bat", "@echo off\r\n");
  ToolRun result = run({"--format", "github"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.standardOutput.find("::notice file="), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("a%2Cb%3Ac"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find(",line=1,title=TV062::"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("100%25"), std::string::npos) << result.standardOutput;
  EXPECT_EQ(result.standardOutput.find("100%\\"), std::string::npos) << result.standardOutput;
  // A carriage return inside a value stays inside its one annotation line.
  writeManifest("exe=game.exe\rarg=x\n");
  result = run({"--format", "github"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardOutput.find("%0Darg=x"), std::string::npos) << result.standardOutput;
  EXPECT_EQ(result.standardOutput.find('\r'), std::string::npos);
}

TEST_F(CheckTool, RandomBytesNeverCrashIt) {
  std::mt19937 random(20240613);
  std::string bytes(10u << 20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  writeManifest(bytes);
  ToolRun result = run({"--format", "json"});
  EXPECT_EQ(result.exitStatus, 1);
  std::optional<json::Value> report = json::parse(result.standardOutput);
  ASSERT_TRUE(report);
  EXPECT_EQ((*report)["findings"].items[0]["code"].text, "TV002");

  // Random text that is valid UTF-8, made of the format's own characters.
  const std::string_view alphabet = "exe=cwd=arg=env=stdout=stderr=#/\\.:% \t\r\nCON\xC2\xA0\xE2\x80\xA8";
  bytes.resize(1u << 20);
  for (char& byte : bytes) byte = alphabet[random() % (alphabet.size() - 5)];
  writeManifest(bytes);
  result = run({"--format", "json"});
  EXPECT_NE(result.exitStatus, 2);
  EXPECT_TRUE(json::parse(result.standardOutput));
}

TEST_F(CheckTool, AMillionLines) {
  write("game.exe", program());
  std::string manifest = "exe=game.exe\n";
  manifest.reserve(13u << 20);
  for (int i = 0; i < 1000000; ++i) manifest += i % 2 ? "# comment\n" : "env=K=v\n";
  writeManifest(manifest);
  ToolRun result = run({});
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput.substr(0, 2000);
  EXPECT_NE(result.standardOutput.find("K=v"), std::string::npos);
}

}  // namespace
}  // namespace tollvane::check
