#include "tests/support/probe_report.h"

#include <gtest/gtest.h>

namespace tollvane::probe {
namespace {

// The C++ literal adds a second layer of escaping: four backslashes here are two in the report and
// one in the decoded value. The blank after "char" and "none" separates the kind from a path that
// is empty.
constexpr std::string_view kReport =
    "command_line=\"C:\\\\G\\\\probe.exe\" a\\u00e9 \\ud83d\\ude00\\ud800\n"
    "argc=3\n"
    "argv=C:\\\\G\\\\probe.exe\n"
    "argv=a\\u00e9\n"
    "argv=\\ud83d\\ude00\\ud800\n"
    "current_directory=C:\\\\G\n"
    "environment==C:=C:\\\\G\n"
    "environment=Path=C:\\\\Windows\n"
    "environment=TAB=\\u0009\n"
    "startup_flags=0x00000101\n"
    "stdin=char \n"
    "stdout=disk \\\\\\\\?\\\\C:\\\\out.txt\n"
    "stderr=none \n"
    "stdin_bytes=0\n"
    "stdout_write=ok\n"
    "stderr_write=error 6\n"
    "end\n";

TEST(ProbeReport, ParsesEveryKeyAndUnescapesToWtf8) {
  std::optional<ProbeReport> report = parseProbeReport(kReport);
  ASSERT_TRUE(report);
  // The escapes are UTF-16 units. The pair d83d, de00 merges into four bytes, and the d800 left
  // without a partner becomes the three bytes ED A0 80.
  EXPECT_EQ(report->commandLine, "\"C:\\G\\probe.exe\" a\xC3\xA9 \xF0\x9F\x98\x80\xED\xA0\x80");
  // An ASSERT, because argv is indexed just below.
  ASSERT_EQ(report->argc, 3u);
  EXPECT_EQ(report->argv[1], "a\xC3\xA9");
  EXPECT_EQ(report->argv[2], "\xF0\x9F\x98\x80\xED\xA0\x80");
  EXPECT_EQ(report->currentDirectory, "C:\\G");
  ASSERT_EQ(report->environment.size(), 3u);
  EXPECT_EQ(report->environment[0], "=C:=C:\\G");
  // The entry is spelled Path, so the lookup has to ignore case.
  EXPECT_EQ(report->environmentValue("PATH"), "C:\\Windows");
  // Windows keeps per-drive folders in variables whose names begin with "=". The name therefore
  // ends at the second "=" of "=C:=C:\G", and a search for plain "C:" must find nothing.
  EXPECT_EQ(report->environmentValue("=C:"), "C:\\G");
  EXPECT_EQ(report->environmentValue("TAB"), "\t");
  EXPECT_FALSE(report->environmentValue("C:"));
  EXPECT_EQ(report->startupFlags, 0x101u);
  EXPECT_EQ(report->standardInput.kind, "char");
  EXPECT_EQ(report->standardInput.path, "");
  EXPECT_EQ(report->standardOutput.kind, "disk");
  EXPECT_EQ(report->standardOutput.path, "\\\\?\\C:\\out.txt");
  EXPECT_EQ(report->standardError.kind, "none");
  EXPECT_EQ(report->stdinBytes, 0u);
  EXPECT_EQ(report->stdoutWrite, "ok");
  EXPECT_EQ(report->stderrWrite, "error 6");
  EXPECT_FALSE(report->crtArgv) << "not reported";
  EXPECT_EQ(report->consoleWindow, "");
}

// The C runtime's reading and the console, as the probe writes them after argv and the flags.
std::string withCrtAndConsole(std::string_view crtLines, std::string_view consoleLine) {
  std::string text(kReport);
  text.insert(text.find("current_directory="), crtLines);
  // The text "stdin=" does not match the later stdin_bytes line, so the console line lands
  // straight after the flags. An empty argument inserts nothing and leaves that part of the sample
  // as it was.
  text.insert(text.find("stdin="), consoleLine);
  return text;
}

TEST(ProbeReport, ReadsTheCRuntimesArgumentsAndTheConsoleWindow) {
  std::optional<ProbeReport> report = parseProbeReport(withCrtAndConsole(
      "crt_argc=2\ncrt_argv=C:\\\\G\\\\probe.exe\ncrt_argv=say \"hi\"\n", "console_window=none\n"));
  ASSERT_TRUE(report);
  ASSERT_TRUE(report->crtArgv);
  EXPECT_EQ(*report->crtArgv, (std::vector<std::string>{"C:\\G\\probe.exe", "say \"hi\""}));
  EXPECT_EQ(report->argv.size(), 3u) << "CommandLineToArgvW's reading stays apart";
  EXPECT_EQ(report->consoleWindow, "none");

  // A reported count of zero gives a list that exists but is empty, in contrast to the plain
  // sample, where the crt lines are absent and crtArgv has no value.
  std::optional<ProbeReport> none = parseProbeReport(withCrtAndConsole("crt_argc=0\n", "console_window=shown\n"));
  ASSERT_TRUE(none);
  ASSERT_TRUE(none->crtArgv);
  EXPECT_TRUE(none->crtArgv->empty());
  EXPECT_EQ(none->consoleWindow, "shown");
}

TEST(ProbeReport, ReadsTheChildsProcessId) {
  std::string text(kReport);
  EXPECT_FALSE(parseProbeReport(text)->childPid) << "not asked for";
  std::optional<ProbeReport> report = parseProbeReport(std::string(text).insert(text.find("stdin_bytes="), "child_pid=4242\n"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->childPid, 4242u);
  EXPECT_FALSE(parseProbeReport(std::string(text).insert(text.find("stdin_bytes="), "child_pid=x\n")));
  EXPECT_FALSE(parseProbeReport(std::string(text).insert(text.find("stdin="), "child_pid=1\n"))) << "out of order";
}

TEST(ProbeReport, RefusesPartialOrMalformedReports) {
  std::string text(kReport);
  struct Case {
    const char* name;
    std::string text;
  };
  // Each row makes a single kind of damage, so a refusal can be tied to one rule. Cutting four
  // characters removes exactly "end" and its line break. For the short escape, two hex digits
  // followed by a blank must not be read as a unit. The find calls hit the first match, so "argc
  // twice" puts its extra line between argc and the first argv.
  const Case cases[] = {
      {"no end line", text.substr(0, text.size() - 4)},
      {"cut mid-line", text.substr(0, 20)},
      {"argc disagrees", std::string(text).replace(text.find("argc=3"), 6, "argc=2")},
      {"bad escape", std::string(text).replace(text.find("\\u00e9"), 6, "\\u00g9")},
      {"short escape", std::string(text).replace(text.find("\\u00e9 "), 7, "\\u00 ")},
      {"keys out of order", "argc=0\ncommand_line=x\n" + text.substr(text.find("current_directory"))},
      {"text after end", text + "argv=x\n"},
      {"argc twice", std::string(text).insert(text.find("argv="), "argc=3\n")},
      {"crt_argc disagrees", withCrtAndConsole("crt_argc=2\ncrt_argv=x\n", "")},
      {"crt_argv without crt_argc", withCrtAndConsole("crt_argv=x\n", "")},
      {"crt lines after the directory", std::string(text).insert(text.find("environment="), "crt_argc=0\n")},
      {"console_window unknown", withCrtAndConsole("", "console_window=maybe\n")},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(parseProbeReport(c.text)) << c.name;
}

}  // namespace
}  // namespace tollvane::probe
