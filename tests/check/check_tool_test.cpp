// The tool as a program: its arguments, exit status, the output formats with whatever bytes they
// are handed, and input that must never crash it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "check/findings.h"
#include "check/tool.h"
#include "tests/check/check_folder.h"
#include "tests/support/json.h"

namespace tollvane::check {
namespace {

using samples::utf8;
using CheckTool = CheckFolderTest;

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

#ifndef _WIN32
// A pipe would keep the tool waiting for a writer; the launcher's own readers are never asked.
TEST_F(CheckTool, ManifestThatIsAPipeIsRefusedAtOnce) {
  write("game.exe", program());
  ASSERT_EQ(::mkfifo((folder / "installer" / "launch.txt").c_str(), 0600), 0);
  ToolRun result = run({});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(result.standardOutput.empty()) << result.standardOutput;
  EXPECT_EQ(result.standardError,
            "tollvane-check: the manifest " + utf8(folder) + "/installer/launch.txt is not a regular file\n");
}

// The same for a game program that is a pipe: its header is not read.
TEST_F(CheckTool, ExecutableThatIsAPipeIsNotWaitedOn) {
  ASSERT_EQ(::mkfifo((folder / "game.exe").c_str(), 0600), 0);
  writeManifest("exe=game.exe\n");
  ToolRun result = run({});
  EXPECT_NE(result.exitStatus, 2) << result.standardError;
  EXPECT_NE(result.standardOutput.find("Program:"), std::string::npos) << result.standardOutput;
}
#endif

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

// Install roots and folder names are bytes on Linux and may hold anything; a Windows path may hold
// an unpaired surrogate. The JSON and SARIF stay valid UTF-8 whatever the bytes, with U+FFFD for
// each maximal ill-formed part and the surrogate as an escape.
TEST_F(CheckTool, ReportsStayValidUtf8WhateverTheBytes) {
  write("game.exe", program());
  writeManifest("exe=game.exe\n");
  struct Case {
    std::string root;
    std::string decoded;  // the root as the JSON reader decodes it
  };
  const std::vector<Case> cases = {
      {"C:\\Games\\Sp\xE9l", "C:\\Games\\Sp\xEF\xBF\xBDl"},
      {"C:\\G\xED\xFFx", "C:\\G\xEF\xBF\xBD\xEF\xBF\xBDx"},     // ED FF does not swallow the x
      {"C:\\G\xE2\x82", "C:\\G\xEF\xBF\xBD\xEF\xBF\xBD"},       // as the launcher converts it
      {"C:\\G\xF0\x9F\x8E\xAE", "C:\\G\xF0\x9F\x8E\xAE"},       // a whole sequence stays
      {"C:\\G\xED\xA0\x80", "C:\\G\xED\xA0\x80"},               // an unpaired surrogate, escaped
  };
  for (const Case& c : cases) {
    ToolRun result = run({"--format", "json", "--install-root", c.root});
    std::optional<json::Value> report = json::parse(result.standardOutput);
    ASSERT_TRUE(report) << result.standardOutput;
    EXPECT_EQ((*report)["installRoot"].text, c.decoded);
    EXPECT_EQ((*report)["launch"]["exe"].text, c.decoded + "\\game.exe");
    EXPECT_EQ((*report)["launch"]["program"].text, c.decoded + "\\game.exe");
    ToolRun sarif = run({"--format", "sarif", "--install-root", c.root});
    EXPECT_TRUE(json::parse(sarif.standardOutput)) << sarif.standardOutput;
  }
#ifndef _WIN32
  // A Linux folder whose name is no UTF-8, checked with the install root made from that name; the
  // folder as given keeps one U+FFFD for a sequence cut short.
  folder = folder.parent_path() / "g\xE9\xE2\x82";
  std::filesystem::create_directories(folder / "installer");
  writeManifest("exe=game.exe\n");
  for (std::string_view format : {"json", "sarif"}) {
    ToolRun result = run({"--format", std::string(format)});
    std::optional<json::Value> report = json::parse(result.standardOutput);
    ASSERT_TRUE(report) << result.standardOutput;
    if (format == "json") {
      EXPECT_EQ((*report)["installRoot"].text, "C:\\Games\\g\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
      EXPECT_TRUE((*report)["folder"].text.ends_with("/g\xEF\xBF\xBD\xEF\xBF\xBD")) << (*report)["folder"].text;
    }
  }
#endif
}

// Windows folds case per UTF-16 unit with the simple upper-case mapping: two env lines whose
// names differ only in case beyond ASCII are one variable.
TEST_F(CheckTool, EnvironmentNamesFoldBeyondAscii) {
  write("game.exe", program());
  writeManifest("exe=game.exe\nenv=caf\xC3\xA9=1\nenv=CAF\xC3\x89=2\nenv=\xCE\xA3\xCE\xB9=3\nenv=\xCF\x83\xCE\xB9=4\n");
  std::optional<json::Value> report = json::parse(run({"--format", "json"}).standardOutput);
  ASSERT_TRUE(report);
  const std::vector<json::Value>& environment = (*report)["launch"]["environment"].items;
  ASSERT_EQ(environment.size(), 2u);
  EXPECT_EQ(environment[0]["value"].text, "2");
  EXPECT_EQ(environment[1]["value"].text, "4");
}

// Control characters from a manifest value reach a CI log escaped, as in the text report.
TEST_F(CheckTool, GithubAnnotationsEscapeControlCharacters) {
  writeManifest("exe=game.exe\narg=-\x1B[31mred\x7F\n");
  ToolRun result = run({"--format", "github"});
  EXPECT_NE(result.standardOutput.find("\\x1B[31mred\\x7F"), std::string::npos) << result.standardOutput;
  for (char c = 0; c < 0x20; ++c) {
    if (c != '\n') EXPECT_EQ(result.standardOutput.find(c), std::string::npos) << int(c);
  }
  EXPECT_EQ(result.standardOutput.find('\x7F'), std::string::npos);
}

// The install root as the launcher's own folder would be: full, single backslashes, no trailing
// one, whatever was typed.
TEST_F(CheckTool, InstallRootIsNormalised) {
  write("game.exe", program());
  writeManifest("exe=game.exe\narg=data/x.cfg\n");
  write("data/x.cfg", "x");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:/Games//X/", "C:\\Games\\X"},
      {"C:\\Games\\.\\Y\\..\\X\\\\", "C:\\Games\\X"},
      {"c:\\Games\\X", "c:\\Games\\X"},
      {"\\\\server\\share\\X\\", "\\\\server\\share\\X"},
      {"C:\\", "C:\\"},
  };
  for (const auto& [typed, root] : cases) {
    std::optional<json::Value> report = json::parse(run({"--format", "json", "--install-root", typed}).standardOutput);
    ASSERT_TRUE(report) << typed;
    EXPECT_EQ((*report)["installRoot"].text, root) << typed;
    const std::string base = root.ends_with('\\') ? root : root + "\\";
    EXPECT_EQ((*report)["launch"]["commandLine"].text, "\"" + base + "game.exe\" " + base + "data\\x.cfg") << typed;
    EXPECT_EQ((*report)["findings"].items.size(), 0u) << typed;
  }
}

// A folder the launcher's reader cannot tell from a Windows one: several folders in one run give
// one report each, in order, and the worst exit status.
TEST_F(CheckTool, SeveralFoldersOneReportEach) {
  const std::filesystem::path clean = folder / "Clean";
  const std::filesystem::path broken = folder / "Broken";
  samples::writeBytes(clean / "installer" / "launch.txt", "exe=game.exe\n");
  samples::writeBytes(clean / "game.exe", program());
  samples::writeBytes(broken / "installer" / "launch.txt", "EXE=game.exe\n");
  ToolRun result = runCheckTool({"--format", "json", utf8(clean), utf8(broken)});
  EXPECT_EQ(result.exitStatus, 1);
  std::optional<json::Value> reports = json::parse(result.standardOutput);
  ASSERT_TRUE(reports) << result.standardOutput;
  ASSERT_EQ(reports->items.size(), 2u);
  EXPECT_EQ(reports->items[0]["folder"].text, utf8(clean));
  EXPECT_TRUE(reports->items[0]["findings"].items.empty());
  EXPECT_EQ(reports->items[1]["findings"].items[0]["code"].text, "TV010");

  // A folder that cannot be checked: its reason on standard error, the others still reported.
  result = runCheckTool({utf8(clean), utf8(folder / "missing"), utf8(broken)});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.standardError, "tollvane-check: the game folder " + utf8(folder / "missing") + " does not exist\n");
  EXPECT_NE(result.standardOutput.find("== " + utf8(clean) + " =="), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("== " + utf8(broken) + " =="), std::string::npos);
  EXPECT_NE(result.standardOutput.find("error TV010"), std::string::npos);
}

TEST_F(CheckTool, OptionsAndDirectivesControlTheFindings) {
  write("game.exe", program());
  writeManifest("exe=game.exe\narg=-windowed\n# tollvane-check: ignore TV031\narg=\narg=\n");
  auto codes = [&](std::vector<std::string> arguments) {
    ToolRun result = run(std::move(arguments));
    std::optional<json::Value> report = json::parse(result.standardOutput);
    std::string list;
    if (report && !(*report)["runs"].isNull()) {
      // SARIF: each result's level is its finding's severity, whatever the rule's default.
      for (const json::Value& finding : (*report)["runs"].items[0]["results"].items) {
        list += finding["ruleId"].text + "@" +
                std::to_string(int(finding["locations"].items[0]["physicalLocation"]["region"]["startLine"].number)) + ":" +
                finding["level"].text + " ";
      }
      return std::make_pair(result.exitStatus, list);
    }
    for (const json::Value& finding : (*report)["findings"].items) {
      list += finding["code"].text + "@" + std::to_string(int(finding["line"].number)) + ":" + finding["severity"].text + " ";
    }
    return std::make_pair(result.exitStatus, list);
  };
  // The directive covers the next line only.
  EXPECT_EQ(codes({"--format", "json"}), std::make_pair(0, std::string("TV030@2:warning TV031@5:warning ")));
  EXPECT_EQ(codes({"--format=json", "--ignore", "TV030"}), std::make_pair(0, std::string("TV031@5:warning ")));
  EXPECT_EQ(codes({"--format=json", "--ignore=tv030,TV031"}), std::make_pair(0, std::string()));
  EXPECT_EQ(codes({"--format=json", "--error", "TV030"}), std::make_pair(1, std::string("TV030@2:error TV031@5:warning ")));
  EXPECT_EQ(codes({"--format=sarif", "--error", "TV030"}), std::make_pair(1, std::string("TV030@2:error TV031@5:warning ")));
  EXPECT_EQ(codes({"--format=sarif"}), std::make_pair(0, std::string("TV030@2:warning TV031@5:warning ")));
  EXPECT_EQ(codes({"--format=json", "--strict", "--ignore", "TV030", "--ignore", "TV031"}), std::make_pair(0, std::string()));
}

TEST_F(CheckTool, VersionAndHelp) {
  ToolRun version = runCheckTool({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, "tollvane-check " + std::string(toolVersion()) + "\n");
  write("game.exe", program());
  writeManifest("exe=game.exe\n");
  std::optional<json::Value> report = json::parse(run({"--format", "json"}).standardOutput);
  EXPECT_EQ((*report)["tool"]["version"].text, toolVersion());
  std::optional<json::Value> sarif = json::parse(run({"--format", "sarif"}).standardOutput);
  EXPECT_EQ((*sarif)["runs"].items[0]["tool"]["driver"]["version"].text, toolVersion());

  std::vector<std::string> spellings = {"--help", "-h"};
#ifdef _WIN32
  spellings.push_back("/?");
#endif
  for (const std::string& spelling : spellings) {
    ToolRun help = runCheckTool({spelling});
    EXPECT_EQ(help.exitStatus, 0) << spelling;
    for (std::string_view part : {"usage: tollvane-check", "--install-root WINPATH", "--format", "--ignore", "--error",
                                  "--strict", "--version", "Exit status", "  2  the tool could not run"}) {
      EXPECT_NE(help.standardOutput.find(part), std::string::npos) << spelling << ": " << part;
    }
    for (const FindingRule& rule : findingRules()) {
      EXPECT_NE(help.standardOutput.find("  " + std::string(rule.code) + " " + std::string(severityName(rule.severity))),
                std::string::npos)
          << rule.code;
    }
  }
}

}  // namespace
}  // namespace tollvane::check
