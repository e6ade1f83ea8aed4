// Verbatim arguments and the launcher's own arguments (forward=arguments, --launcher-arguments) in
// the report: the command line the launcher would build, how the plan shows where they go, and
// the starts the launcher refuses because of them.
#include <gtest/gtest.h>

#include "tests/check/check_folder.h"
#include "tests/support/json.h"

namespace tollvane::check {
namespace {

constexpr std::string_view kRoot = "C:\\Games\\X";
constexpr std::string_view kGame = "\"C:\\Games\\X\\game.exe\"";

class LauncherArguments : public CheckFolderTest {
 protected:
  void SetUp() override {
    CheckFolderTest::SetUp();
    writeProgram("game.exe");
    write("start.bat", "@echo off\r\n");
  }
  // The tool on the folder with the install root and `arguments` before it.
  ToolRun check(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--install-root", std::string(kRoot)});
    return run(std::move(arguments));
  }
  json::Value report(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--format", "json"});
    ToolRun result = check(std::move(arguments));
    std::optional<json::Value> parsed = json::parse(result.standardOutput);
    EXPECT_TRUE(parsed) << result.standardOutput << result.standardError;
    return parsed.value_or(json::Value{});
  }
};

std::string codesOf(const json::Value& report) {
  std::string codes;
  for (const json::Value& finding : report["findings"].items) codes += finding["code"].text + " ";
  return codes;
}

// The plan as a person reads it: the copyable line, then where the launcher's own arguments go,
// then each argument with verbatim ones marked.
TEST_F(LauncherArguments, TextShowsTheLineThenWhereTheLaunchersArgumentsGo) {
  writeManifest("exe=game.exe\nverbatim=-windowed\narg=data\nforward=arguments\n");
  std::filesystem::create_directories(folder / "data");
  const std::string plan = "Program:           C:\\Games\\X\\game.exe (regular file)\n"
                           "Command line:      \"C:\\Games\\X\\game.exe\" -windowed C:\\Games\\X\\data";
  const std::string arguments = "Arguments:\n"
                                "  1. -windowed (verbatim: passed as written)\n"
                                "  2. C:\\Games\\X\\data\n";
  EXPECT_NE(check({}).standardOutput.find(
                plan + "\nForwarded:         the launcher's own arguments, unchanged, after one blank at the end of the "
                       "line above (forward=arguments)\n" + arguments),
            std::string::npos)
      << check({}).standardOutput;
  EXPECT_NE(check({"--launcher-arguments", " -a \"b c\""}).standardOutput.find(
                plan + " -a \"b c\"\nForwarded:         -a \"b c\" (the launcher's own arguments, at the end of the line "
                       "above)\n" + arguments),
            std::string::npos)
      << check({"--launcher-arguments", " -a \"b c\""}).standardOutput;
}

struct ForwardCase {
  std::string name;
  std::string manifest;
  std::optional<std::string> launcherArguments;
  std::string commandLine;              // {game} stands for the quoted program
  std::optional<std::string> forwarded;  // the text after "Forwarded:", or no such line
  std::string codes;                    // the findings' codes, in report order
};

void PrintTo(const ForwardCase& c, std::ostream* out) { *out << c.name; }

class Forwarding : public LauncherArguments, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(Forwarding, CommandLineAndPlan) {
  const ForwardCase& c = GetParam();
  writeManifest(c.manifest);
  std::vector<std::string> arguments;
  if (c.launcherArguments) arguments = {"--launcher-arguments", *c.launcherArguments};
  const json::Value r = report(arguments);
  const json::Value& launch = r["launch"];
  ASSERT_FALSE(launch.isNull()) << r["failure"]["text"].text;
  EXPECT_EQ(launch["commandLine"].text, samples::replaced(c.commandLine, "{game}", kGame));
  EXPECT_EQ(launch["forwardsArguments"].boolean, c.manifest.find("forward=arguments\n") != std::string::npos);
  EXPECT_EQ(launch["launcherArguments"].isNull(), !c.launcherArguments);
  EXPECT_EQ(codesOf(r), c.codes);

  const std::string text = check(arguments).standardOutput;
  const std::size_t row = text.find("\nForwarded:         ");
  if (!c.forwarded) {
    EXPECT_EQ(row, std::string::npos) << text;
  } else {
    ASSERT_NE(row, std::string::npos) << text;
    EXPECT_EQ(text.substr(row + 20, text.find('\n', row + 1) - row - 20), *c.forwarded);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Forwarding,
    ::testing::Values(
        ForwardCase{"no_forward_no_arguments", "exe=game.exe\n", std::nullopt, "{game}", std::nullopt, ""},
        ForwardCase{"no_forward_given_none", "exe=game.exe\n", "", "{game}", std::nullopt, ""},
        // The launcher never reads its command line: the line stays plain, and the author is told.
        ForwardCase{"arguments_dropped", "exe=game.exe\n", "-a b", "{game}",
                    "nothing: without a forward=arguments line the launcher drops its own arguments", "TV018 "},
        ForwardCase{"forward_unknown_tail", "exe=game.exe\nforward=arguments\n", std::nullopt, "{game}",
                    "the launcher's own arguments, unchanged, after one blank at the end of the line above "
                    "(forward=arguments)",
                    ""},
        // Leading blanks and tabs go as the launcher drops them after its program name; the rest,
        // inner runs of blanks and trailing ones included, is passed unchanged.
        ForwardCase{"leading_blanks_dropped", "exe=game.exe\nforward=arguments\n", " \t -a  \"b\"\\ c ",
                    "{game} -a  \"b\"\\ c ", "-a  \"b\"\\ c  (the launcher's own arguments, at the end of the line above)",
                    ""},
        ForwardCase{"only_blanks", "exe=game.exe\nforward=arguments\n", "   ", "{game}",
                    "nothing: the launcher is given no arguments (forward=arguments)", ""},
        // Forwarded text follows every manifest argument, whatever their order in the file.
        ForwardCase{"after_the_manifests_arguments", "exe=game.exe\nforward=arguments\nverbatim=-x\nverbatim=\n",
                    "-y", "{game} -x \"\" -y", "-y (the launcher's own arguments, at the end of the line above)", ""},
        // Repeated valid lines say the same thing; a later wrong one takes nothing back.
        ForwardCase{"repeated_and_wrong_after", "exe=game.exe\nforward=arguments\nforward=arguments\nforward=no\n",
                    "-y", "{game} -y", "-y (the launcher's own arguments, at the end of the line above)", "TV028 "},
        ForwardCase{"batch_split_and_quoted", "exe=start.bat\nforward=arguments\n", "a \"b c\" d&e 50%",
                    "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\Games\\X\\start.bat\" a \"b c\" \"d&e\" \"50%%cd:~,%\"\"",
                    "a \"b c\" d&e 50% (the launcher's own arguments, split and quoted in the line above)",
                    "TV067 TV060 "},
        // A quote within a forwarded argument: the two parsers of the game see other arguments.
        ForwardCase{"batch_forwarded_quote", "exe=start.bat\nforward=arguments\n", "\"a\\\" b\" x",
                    "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\Games\\X\\start.bat\" \"a\"\" b\" x\"",
                    "\"a\\\" b\" x (the launcher's own arguments, split and quoted in the line above)", "TV066 TV060 "},
        ForwardCase{"batch_unknown_tail", "exe=start.bat\nforward=arguments\n", std::nullopt,
                    "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\Games\\X\\start.bat\"\"",
                    "the launcher's own arguments, split and each quoted, before the last quote of the line above "
                    "(forward=arguments)",
                    "TV060 "}),
    [](const ::testing::TestParamInfo<ForwardCase>& info) { return info.param.name; });

// The launcher's whole command line, as a caller wrote it: its own path unquoted, blanks and all,
// is found as the launcher finds it; another path that ends in its name is flagged.
TEST_F(LauncherArguments, AWholeCommandLineIsReadAsTheLauncherReadsItsOwn) {
  constexpr std::string_view root = "C:\\Program Files\\Kestrelmoor Games\\Ashen Tide";
  const std::string game = "\"" + std::string(root) + "\\game.exe\"";
  struct Case {
    std::string manifest;
    std::string line;
    std::string commandLine;  // {game} stands for the quoted program
    std::string codes;
  };
  const std::string forward = "exe=game.exe\nforward=arguments\n";
  const Case cases[] = {
      {forward, std::string(root) + "\\tollvane.exe -epicapp=AshenTide", "{game} -epicapp=AshenTide", ""},
      {forward, "c:/program files/KESTRELMOOR GAMES/ashen tide/Tollvane.EXE  -a \"b c\"", "{game} -a \"b c\"", ""},
      {forward, "\"" + std::string(root) + "\\tollvane.exe\" -x", "{game} -x", ""},
      {forward, std::string(root) + "\\tollvane.exe", "{game}", ""},
      {forward, "tollvane.exe -x", "{game} -x", ""},
      // Another folder: the launcher, as the system, reads its name up to the first blank.
      {forward, "C:\\Program Files\\Other Games\\tollvane.exe -x", "{game} Files\\Other Games\\tollvane.exe -x",
       "TV019 "},
      {forward, "C:\\Program Files\\Kestrelmoor Games\\Ashen Tide\\other.exe -x",
       "{game} Files\\Kestrelmoor Games\\Ashen Tide\\other.exe -x", ""},
      // Without forward=arguments none of it reaches the game.
      {"exe=game.exe\n", std::string(root) + "\\tollvane.exe -x", "{game}", "TV018 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    writeManifest(c.manifest);
    ToolRun result = run({"--install-root", std::string(root), "--format", "json", "--launcher-command-line", c.line});
    std::optional<json::Value> parsed = json::parse(result.standardOutput);
    ASSERT_TRUE(parsed) << result.standardOutput << result.standardError;
    const json::Value& launch = (*parsed)["launch"];
    ASSERT_FALSE(launch.isNull());
    EXPECT_EQ(launch["commandLine"].text, samples::replaced(c.commandLine, "{game}", game));
    EXPECT_EQ(codesOf(*parsed), c.codes);
  }
  writeManifest(forward);
  ToolRun both = run({"--launcher-arguments", "-x", "--launcher-command-line", "tollvane.exe -x"});
  EXPECT_EQ(both.exitStatus, kExitCannotRun);
  EXPECT_NE(both.standardError.find("give either --launcher-arguments or --launcher-command-line"), std::string::npos)
      << both.standardError;
}

TEST_F(LauncherArguments, JsonMarksEachArgumentsKey) {
  writeManifest("exe=game.exe\narg=a\nverbatim=-b\nverbatim=\narg=c\n");
  const json::Value launch = report({})["launch"];
  std::vector<std::string> texts;
  std::vector<std::string> keys;
  for (const json::Value& argument : launch["arguments"].items) texts.push_back(argument.text);
  for (const json::Value& key : launch["argumentKeys"].items) keys.push_back(key.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"C:\\Games\\X\\a", "-b", "", "C:\\Games\\X\\c"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"arg", "verbatim", "verbatim", "arg"}));
  EXPECT_FALSE(launch["forwardsArguments"].boolean);
  EXPECT_TRUE(launch["launcherArguments"].isNull());
}

// An argument that fills the line after the quoted program and its blank to 32,766 characters.
const std::string kFits(32766 - kGame.size() - 1, 'a');

// Each refusal is the launcher's message 6, with the error it would show.
TEST_F(LauncherArguments, RefusalsPredictMessageSix) {
  struct Case {
    std::string name;
    std::string manifest;
    std::optional<std::string> launcherArguments;
    std::string code;
    std::string says;  // part of the finding's message
  };
  const std::vector<Case> cases = {
      {"line break in the launcher's arguments", "exe=start.bat\nforward=arguments\n", "a\nb", "TV061",
       "passes on from its own command line"},
      {"line one over the limit", "exe=game.exe\nverbatim=" + kFits + "a\n", std::nullopt, "TV065",
       "the command line would be longer than 32,766 characters"},
      {"limit passed by the launcher's arguments", "exe=game.exe\nverbatim=" + kFits + "\nforward=arguments\n", "b",
       "TV065", "with the launcher's own arguments passed on, the command line"},
      {"batch limit passed by the launcher's arguments", "exe=start.bat\nforward=arguments\n", std::string(8200, 'b'),
       "TV063", "with the launcher's own arguments passed on, the command interpreter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeManifest(c.manifest);
    std::vector<std::string> arguments;
    if (c.launcherArguments) arguments = {"--launcher-arguments", *c.launcherArguments};
    const json::Value r = report(arguments);
    EXPECT_TRUE(r["launch"].isNull());
    EXPECT_EQ(r["failure"]["message"].number, 6);
    EXPECT_TRUE(r["failure"]["text"].text.starts_with("Could not start C:\\Games\\X\\")) << r["failure"]["text"].text;
    ASSERT_EQ(r["findings"].items.size(), 1u) << codesOf(r);
    const json::Value& finding = r["findings"].items[0];
    EXPECT_EQ(finding["code"].text, c.code);
    EXPECT_NE(finding["message"].text.find(c.says), std::string::npos) << finding["message"].text;
    if (c.code == "TV061") continue;
    EXPECT_TRUE(r["failure"]["text"].text.ends_with("(os error 206)")) << r["failure"]["text"].text;
#ifndef _WIN32
    EXPECT_NE(r["failure"]["text"].text.find(": The filename or extension is too long."), std::string::npos);
#endif
  }
}

TEST_F(LauncherArguments, LineOfExactlyTheLimitStarts) {
  writeManifest("exe=game.exe\nverbatim=" + kFits + "\n");
  const json::Value r = report({});
  EXPECT_TRUE(r["failure"].isNull()) << r["failure"]["text"].text;
  EXPECT_EQ(r["launch"]["commandLine"].text.size(), 32766u);
  // Dropped arguments cannot make the line too long.
  writeManifest("exe=game.exe\n");
  EXPECT_TRUE(report({"--launcher-arguments", std::string(40000, 'x')})["failure"].isNull());
}

TEST_F(LauncherArguments, OptionTakesItsValueAsGiven) {
  writeManifest("exe=game.exe\nforward=arguments\n");
  EXPECT_EQ(report({"--launcher-arguments", "--strict"})["launch"]["launcherArguments"].text, "--strict");
  EXPECT_EQ(report({"--launcher-arguments=-a=b"})["launch"]["launcherArguments"].text, "-a=b");
  ToolRun missing = runCheckTool({"--launcher-arguments"});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.standardError, "tollvane-check: --launcher-arguments needs a value\n");
}

}  // namespace
}  // namespace tollvane::check
