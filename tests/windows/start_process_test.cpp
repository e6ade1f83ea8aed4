// Real starts of the probe game under Wine: what the child receives is read back from its report.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "process/process.h"
#include "tests/support/argument_lists.h"
#include "tests/support/probe_report.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

using probe::ProbeReport;
using testing::TempFolder;
using testing::toText;
using testing::toWideChars;

// 300 generated argument lists through real starts of the probe game.
constexpr int kRealStarts = 20;
constexpr int kListsPerStart = 15;

std::string probePath() {
  Result<WinPath> self = currentExePath();
  return std::string(*parentPath(self->view())) + "\\probe.exe";
}

// Open handles of this process. Wine's GetProcessHandleCount gives 0, so the handle table is
// walked instead: every value that GetHandleInformation accepts is an open handle.
DWORD handleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
  for (std::uintptr_t value = 4; value < 4 * 8192; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// Names Wine moves to the end of a child's block.
bool movedByWine(std::string_view entry) {
  auto startsWithIgnoringCase = [&](std::string_view prefix) {
    if (entry.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (ProbeReport::asciiUpper(entry[i]) != prefix[i]) return false;
    }
    return true;
  };
  return startsWithIgnoringCase("WINE") || startsWithIgnoringCase("SYSTEMDRIVE=") ||
         startsWithIgnoringCase("SYSTEMROOT=");
}

std::vector<std::string> ownEnvironment() {
  std::vector<std::string> strings;
  UniqueEnvironmentStrings block(utf16Units(GetEnvironmentStringsW()));
  for (const wchar_t* entry = wideChars(block.get()); *entry != L'\0'; entry += wcslen(entry) + 1) {
    strings.push_back(toText(entry));
  }
  return strings;
}

class StartProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"PROBE_REPORT", toWideChars(reportPath()).c_str());
    request.program = probePath();
    request.workingDirectory = folder.text();
    request.creationFlags = CREATE_NO_WINDOW;
  }
  void TearDown() override { SetEnvironmentVariableW(L"PROBE_REPORT", nullptr); }

  std::string reportPath() const { return folder.file("report.txt"); }

  // Starts the request, waits for the probe and reads its report.
  std::optional<ProbeReport> run() {
    DeleteFileW(toWideChars(reportPath()).c_str());
    Result<StartedProcess> started = startProcess(request);
    EXPECT_TRUE(started) << (started ? "" : errorText(started.error()));
    if (!started) return std::nullopt;
    EXPECT_EQ(WaitForSingleObject(started->process.get(), 60000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(started->process.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    return probe::readProbeReport(reportPath());
  }

  TempFolder folder;
  StartRequest request;
};

TEST_F(StartProcess, WithoutOverridesTheChildGetsTheParentsEnvironmentAndNullDevices) {
  std::optional<ProbeReport> report = run();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->commandLine, "\"" + request.program + "\"");
  EXPECT_EQ(report->argv, std::vector<std::string>{request.program});
  EXPECT_EQ(report->currentDirectory, folder.text());
  EXPECT_EQ(report->startupFlags, static_cast<std::uint32_t>(STARTF_USESTDHANDLES));
  // Inherited handles work in the child: bInheritHandles was TRUE.
  EXPECT_EQ(report->standardInput.kind, "char");
  EXPECT_EQ(report->standardOutput.kind, "char");
  EXPECT_EQ(report->standardError.kind, "char");
  EXPECT_EQ(report->stdinBytes, 0u);
  EXPECT_EQ(report->stdoutWrite, "ok");
  EXPECT_EQ(report->stderrWrite, "ok");

  std::vector<std::string> parent = ownEnvironment();
  std::vector<std::string> child = report->environment;
  std::erase_if(parent, movedByWine);
  std::erase_if(child, movedByWine);
  std::sort(parent.begin(), parent.end());
  std::sort(child.begin(), child.end());
  EXPECT_EQ(child, parent);
}

TEST_F(StartProcess, OverridesGiveASortedMergedBlock) {
  SetEnvironmentVariableW(L"Tollvane_Mixed", L"inherited");
  SetEnvironmentVariableW(L"=T:", L"T:\\drive");
  setEnvironmentOverride(request.environmentOverrides, "TOLLVANE_MIXED", "overridden");
  setEnvironmentOverride(request.environmentOverrides, "FOO_TV", "1");
  setEnvironmentOverride(request.environmentOverrides, "foo_tv", "2");
  setEnvironmentOverride(request.environmentOverrides, "EMPTY_TV", "");
  setEnvironmentOverride(request.environmentOverrides, "", "x");
  setEnvironmentOverride(request.environmentOverrides, "UNI_TV", "\xC3\xA9\xF0\x9F\x98\x80");
  std::optional<ProbeReport> report = run();
  SetEnvironmentVariableW(L"Tollvane_Mixed", nullptr);
  SetEnvironmentVariableW(L"=T:", nullptr);
  ASSERT_TRUE(report);

  std::vector<std::string> child = report->environment;
  std::erase_if(child, movedByWine);
  auto has = [&](std::string_view entry) { return std::ranges::count(child, entry) == 1; };
  EXPECT_TRUE(has("Tollvane_Mixed=overridden"));
  EXPECT_TRUE(has("FOO_TV=2"));
  EXPECT_FALSE(has("foo_tv=2"));
  EXPECT_TRUE(has("EMPTY_TV="));
  EXPECT_TRUE(has("=x"));
  EXPECT_TRUE(has("=T:=T:\\drive"));
  EXPECT_TRUE(has("UNI_TV=\xC3\xA9\xF0\x9F\x98\x80"));
  EXPECT_EQ(report->environmentValue("PROBE_REPORT"), reportPath());
  // The empty name sorts before every other; the child reads that string as the name "=x".
  ASSERT_EQ(child.front(), "=x");
  // The rest are in CompareStringOrdinal's order, ignoring case, on the names.
  for (std::size_t i = 2; i < child.size(); ++i) {
    auto name = [](const std::string& entry) {
      std::u16string units;
      appendWideUnits(units, entry.substr(0, entry.find('=', 1)));
      return units;
    };
    EXPECT_EQ(compareEnvironmentNames(name(child[i - 1]), name(child[i])), rules::NameOrder::Less)
        << child[i - 1] << " / " << child[i];
  }
}

TEST_F(StartProcess, OutputFilesReceiveTheStreamsThroughInheritableCopies) {
  Result<FileHandle> output = openFile(folder.file("out.txt"), createForWritingOpen());
  ASSERT_TRUE(output);
  request.standardOutput.file = &*output;
  std::optional<ProbeReport> report = run();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->standardOutput.kind, "disk");
  EXPECT_EQ(report->standardError.kind, "char");
  EXPECT_EQ(report->stdoutWrite, "ok");
  // The launcher's own handle is still open and still not inheritable.
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(output->get(), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  output->reset();
  Result<FileText> out = readTextFile(folder.file("out.txt"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->view(), "probe stdout\n");
}

TEST_F(StartProcess, ExtendedWorkingDirectoryIsPassedWithoutPrefix) {
  request.workingDirectory = "\\\\?\\" + folder.text();
  std::optional<ProbeReport> report = run();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->currentDirectory, folder.text());
}

// Lists from the generator of the million round trips (argv_round_trip_test) through real starts:
// the command line crosses CreateProcessW and is split by the child's own parser. Several lists
// go to one start, which for the child is just a longer list: each start of a console program
// under Wine is two processes (the game and a headless conhost.exe), and Wine now and then loses
// a new process before it runs (CreateProcessW fails with ERROR_INTERNAL_ERROR), so the number of
// starts, not of lists, is what makes such a test flaky.
TEST_F(StartProcess, ArgumentsArriveExactlyAsListed) {
  testing::ArgumentLists lists(7);
  for (int start = 0; start < kRealStarts; ++start) {
    request.arguments.clear();
    for (int list = 0; list < kListsPerStart; ++list) {
      for (const std::u16string& units : lists.next()) request.arguments.push_back(fromWide(units));
    }
    std::optional<ProbeReport> report = run();
    ASSERT_TRUE(report) << "start " << start;
    std::vector<std::string> expected{request.program};
    expected.insert(expected.end(), request.arguments.begin(), request.arguments.end());
    ASSERT_EQ(report->argv, expected) << "start " << start << ": " << report->commandLine;
  }
}

TEST_F(StartProcess, EveryChildHandleIsClosedAfterSuccessAndFailure) {
  Result<FileHandle> output = openFile(folder.file("out.txt"), createForWritingOpen());
  ASSERT_TRUE(output);
  request.standardError.file = &*output;
  ASSERT_TRUE(run());  // warms up whatever the system opens once per process

  const DWORD before = handleCount();
  {
    // The count notices one more open handle.
    UniqueHandle extra(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_EQ(handleCount(), before + 1);
  }
  {
    Result<StartedProcess> started = startProcess(request);
    ASSERT_TRUE(started);
    WaitForSingleObject(started->process.get(), 60000);
  }
  EXPECT_EQ(handleCount(), before);

  request.workingDirectory = folder.file("missing");
  Result<StartedProcess> failed = startProcess(request);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), SystemError::fromOsCode(std::int32_t{ERROR_DIRECTORY}));
  EXPECT_EQ(handleCount(), before);
}

TEST_F(StartProcess, InvalidRequestsStartNothing) {
  struct Case {
    const char* name;
    void (*change)(StartRequest&);
    const ErrorMessage* message;
  };
  const Case cases[] = {
      {"name with NUL",
       [](StartRequest& r) { setEnvironmentOverride(r.environmentOverrides, std::string("A\0B", 3), "1"); },
       &kNulInProvidedData},
      {"value with NUL",
       [](StartRequest& r) { setEnvironmentOverride(r.environmentOverrides, "A", std::string("1\0", 2)); },
       &kNulInProvidedData},
      {"bare name not found", [](StartRequest& r) { r.program = "surely-not-a-program-tv"; }, &kProgramNotFound},
      {"working directory with NUL", [](StartRequest& r) { r.workingDirectory += std::string("\0x", 2); },
       &kNulInProvidedData},
      {"argument with NUL", [](StartRequest& r) { r.arguments.push_back(std::string("a\0", 2)); },
       &kNulInProvidedData},
  };
  ASSERT_TRUE(run());
  const DWORD before = handleCount();
  for (const Case& c : cases) {
    StartRequest request{this->request.program, {}, {}, this->request.workingDirectory, {}, {}, {}, CREATE_NO_WINDOW};
    c.change(request);
    DeleteFileW(toWideChars(reportPath()).c_str());
    Result<StartedProcess> started = startProcess(request);
    ASSERT_FALSE(started) << c.name;
    EXPECT_EQ(started.error(), SystemError::fromMessage(*c.message)) << c.name;
    EXPECT_EQ(handleCount(), before) << c.name;
  }
  Sleep(200);
  EXPECT_FALSE(folder.exists("report.txt"));
}

}  // namespace
}  // namespace tollvane
