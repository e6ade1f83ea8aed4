// tollvane-start, the exact starter a studio's QA uses: the program it starts receives the command
// line it was given unit for unit, from the rest of its own command line and from a line file;
// the program's exit status comes back, and the starter's own failures say what went wrong.
#include "platform/wide.h"
#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

class StarterTest : public LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    ASSERT_TRUE(built(starter()));
    folder_ = testFolder();
  }

  std::filesystem::path starter() const { return paths.windowsBuild / "tollvane-start.exe"; }

  // tollvane-start with `arguments` as Wine passes them; its standard error in starter.err.
  ExitStatus runStarter(const std::vector<std::string>& arguments,
                        std::vector<std::pair<std::string, std::string>> environment = {}) {
    std::vector<std::string> command = {starter().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options = SharedSessions::get().wine().command(command);
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    options.standardError = folder_ / "starter.err";
    return runProcess(options, 60s);
  }

  // tollvane-start with its own whole command line `line` (UTF-8), given unit for unit by the
  // tests' own starter.
  ExitStatus runStarterWithLine(const std::string& line, std::vector<std::pair<std::string, std::string>> environment) {
    std::u16string units;
    appendWideUnits(units, line);
    std::string bytes;
    for (char16_t unit : units) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    writeFile(folder_ / "starter-line.txt", bytes);
    ProcessOptions options = SharedSessions::get().wine().command(
        {paths.testProgram("start_exactly").string(), windowsPathOf(starter()), windowsPathOf(folder_ / "starter-line.txt")});
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    options.standardError = folder_ / "starter.err";
    return runProcess(options, 60s);
  }

  std::pair<std::string, std::string> reportTo(const std::string& name) const {
    return {"PROBE_REPORT", windowsPathOf(folder_ / name)};
  }

  std::filesystem::path folder_;
};

// Lines a store, a shortcut or a QA script gives, with what NSIS, the C runtime and the launcher
// read differently: blanks that are not separators, quotes, backslashes before quotes, empty
// quoted arguments, tabs, non-ASCII letters and a character beyond the BMP.
const char* const kTails[] = {
    R"(/S /D=C:\Spiele\Nordlicht Höhe)",
    R"(-epicapp=Nordlicht -epicenv=Prod -EpicPortal "-epicusername=Ada Lovelace" -epicsandboxid=nordlicht)",
    "a\\\\\"b \"\" \\ \"x  y\"\t\ttab  trailing  ",
    "\"C:\\Spiele\\Nordlicht H\xC3\xB6he\\\" \xF0\x9F\x8E\xAE",
};

TEST_F(StarterTest, TheRestOfItsOwnLineArrivesUnchanged) {
  std::string program = windowsPathOf(probe());
  for (std::size_t index = 0; index < std::size(kTails); ++index) {
    SCOPED_TRACE(kTails[index]);
    std::string reportName = "report-" + std::to_string(index) + ".txt";
    std::string line = "\"" + program + "\" " + kTails[index];
    // The starter's own token quoted, and followed by two blanks: neither reaches the program.
    ExitStatus status = runStarterWithLine("\"" + windowsPathOf(starter()) + "\"  " + line, {reportTo(reportName)});
    EXPECT_EQ(status.code, 0) << readWholeFile(folder_ / "starter.err");
    std::optional<probe::ProbeReport> report = waitForReport(folder_ / reportName, 5s);
    ASSERT_TRUE(report) << "the probe did not start";
    EXPECT_EQ(report->commandLine, line);
  }
}

TEST_F(StarterTest, ALineFileArrivesUnchangedWhateverStartsTheStarter) {
  std::string program = windowsPathOf(probe());
  for (std::size_t index = 0; index < std::size(kTails); ++index) {
    SCOPED_TRACE(kTails[index]);
    std::string reportName = "report-" + std::to_string(index) + ".txt";
    std::string line = "\"" + program + "\" " + kTails[index];
    // As an editor saves it: a line end at the end; Wine's own quoting starts the starter.
    writeFile(folder_ / "line file.txt", line + "\r\n");
    ExitStatus status = runStarter({"--line-file", windowsPathOf(folder_ / "line file.txt")}, {reportTo(reportName)});
    EXPECT_EQ(status.code, 0) << readWholeFile(folder_ / "starter.err");
    std::optional<probe::ProbeReport> report = waitForReport(folder_ / reportName, 5s);
    ASSERT_TRUE(report) << "the probe did not start";
    EXPECT_EQ(report->commandLine, line);
  }
}

TEST_F(StarterTest, GivesBackTheProgramsExitStatusAndSaysWhatStoppedIt) {
  // The program's own status, whatever it is.
  writeFile(folder_ / "exit.txt", "C:\\windows\\system32\\cmd.exe /c exit 7\n");
  EXPECT_EQ(runStarter({"--line-file", windowsPathOf(folder_ / "exit.txt")}).code, 7);

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string lineFile;  // written to bad.txt first, when not empty
    int status;
    std::string says;
  };
  const std::string missing = windowsPathOf(folder_ / "absent.exe");
  const Case cases[] = {
      {"nothing to start", {}, "", 200, "usage: tollvane-start.exe PROGRAM [ARGUMENTS]"},
      {"help", {"--help"}, "", 0, "usage: tollvane-start.exe PROGRAM [ARGUMENTS]"},
      {"a program that is not there", {missing, "-x"}, "", 202,
       "tollvane-start: cannot start " + missing + ": File not found."},
      {"no line file", {"--line-file", windowsPathOf(folder_ / "absent.txt")}, "", 201,
       "tollvane-start: " + windowsPathOf(folder_ / "absent.txt") + " cannot be read: File not found."},
      {"two lines", {"--line-file", windowsPathOf(folder_ / "bad.txt")}, "x.exe\ny.exe\n", 201,
       "tollvane-start: " + windowsPathOf(folder_ / "bad.txt") + " cannot be used: it holds more than one line"},
      {"not UTF-8", {"--line-file", windowsPathOf(folder_ / "bad.txt")}, "x.exe Str\xF6m", 201,
       "cannot be used: it is not UTF-8 text (byte 10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.lineFile.empty()) writeFile(folder_ / "bad.txt", c.lineFile);
    ExitStatus status = runStarter(c.arguments);
    EXPECT_EQ(status.code, c.status);
    std::string said = readWholeFile(folder_ / "starter.err");
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace tollvane::e2e
