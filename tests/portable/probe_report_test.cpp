#include "tests/support/probe_report.h"

#include <gtest/gtest.h>

namespace tollvane::probe {
namespace {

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
  EXPECT_EQ(report->commandLine, "\"C:\\G\\probe.exe\" a\xC3\xA9 \xF0\x9F\x98\x80\xED\xA0\x80");
  ASSERT_EQ(report->argc, 3u);
  EXPECT_EQ(report->argv[1], "a\xC3\xA9");
  EXPECT_EQ(report->argv[2], "\xF0\x9F\x98\x80\xED\xA0\x80");
  EXPECT_EQ(report->currentDirectory, "C:\\G");
  ASSERT_EQ(report->environment.size(), 3u);
  EXPECT_EQ(report->environment[0], "=C:=C:\\G");
  EXPECT_EQ(report->environmentValue("PATH"), "C:\\Windows");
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
}

TEST(ProbeReport, RefusesPartialOrMalformedReports) {
  std::string text(kReport);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"no end line", text.substr(0, text.size() - 4)},
      {"cut mid-line", text.substr(0, 20)},
      {"argc disagrees", std::string(text).replace(text.find("argc=3"), 6, "argc=2")},
      {"bad escape", std::string(text).replace(text.find("\\u00e9"), 6, "\\u00g9")},
      {"short escape", std::string(text).replace(text.find("\\u00e9 "), 7, "\\u00 ")},
      {"keys out of order", "argc=0\ncommand_line=x\n" + text.substr(text.find("current_directory"))},
      {"text after end", text + "argv=x\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(parseProbeReport(c.text)) << c.name;
}

}  // namespace
}  // namespace tollvane::probe
