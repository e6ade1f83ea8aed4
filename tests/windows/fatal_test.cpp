// The silent endings: exhausted memory, the runtime's abort and fatal internal errors.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/fatal.h"
#include "platform/files.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

struct Ending {
  DWORD exitCode = 0;
  std::string output;  // standard output and standard error together
};

// Runs exhaust_memory.exe from beside this test program with its output captured in a file.
Ending runExhaustMemory(const std::string& how) {
  testing::TempFolder folder;
  auto exe = currentExePath();
  EXPECT_TRUE(exe.has_value());
  std::string program = exe->text().substr(0, exe->text().rfind('\\')) + "\\exhaust_memory.exe";
  auto output = openFile(folder.file("output.txt"), createForWritingOpen());
  EXPECT_TRUE(output.has_value());
  SetHandleInformation(output->get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output->get();
  startup.hStdError = output->get();
  std::wstring commandLine = L"exhaust_memory.exe " + testing::toWideChars(how);
  PROCESS_INFORMATION process{};
  Ending ending;
  if (!CreateProcessW(testing::toWideChars(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
    return ending;
  }
  UniqueHandle thread(process.hThread), child(process.hProcess);
  // A hang guard only: a dialog left waiting would block here.
  EXPECT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0) << how;
  GetExitCodeProcess(child.get(), &ending.exitCode);
  output->reset();
  Result<FileText> written = readTextFile(folder.file("output.txt"));
  ending.output = written ? std::string(written->view()) : "(unreadable)";
  return ending;
}

TEST(ExhaustedMemory, EndsAtOnceWithNoMemoryStatusAndShowsNothing) {
  for (const char* how : {"new", "string"}) {
    Ending ending = runExhaustMemory(how);
    EXPECT_EQ(ending.exitCode, kOutOfMemoryExitStatus) << how;
    EXPECT_EQ(ending.output, "") << how;
  }
}

TEST(RuntimeAbort, EndsWithoutTheRuntimesMessage) {
  // A length error is a throw site of the library; with exceptions off it ends in abort().
  for (const char* how : {"length", "abort"}) {
    Ending ending = runExhaustMemory(how);
    EXPECT_EQ(ending.exitCode, kAbortExitStatus) << how;
    EXPECT_EQ(ending.output, "") << how;
  }
}

// Windows hands the process error mode down to every child started without
// CREATE_DEFAULT_ERROR_MODE (Wine does not), so the set-up must leave it exactly as it found it
// and quiet only its own thread. The endings it installs stay for the rest of this program, where
// nothing runs out of memory or aborts.
TEST(ErrorMode, TheSetUpQuietsItsThreadAndLeavesTheProcessModeAsFound) {
  for (UINT found : {0u, static_cast<UINT>(SEM_NOOPENFILEERRORBOX)}) {
    SetErrorMode(found);
    ASSERT_TRUE(SetThreadErrorMode(0, nullptr));
    installOutOfMemoryEnding();
    EXPECT_EQ(GetErrorMode(), found);
    EXPECT_EQ(GetThreadErrorMode(), static_cast<DWORD>(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX));
  }
  SetErrorMode(0);
  SetThreadErrorMode(0, nullptr);
}

TEST(InternalErrorDeathTest, EndsWithStatus101) {
  EXPECT_EXIT(endWithInternalError("comparing environment keys failed: x"),
              ::testing::ExitedWithCode(static_cast<int>(kInternalErrorExitStatus)), "");
}

}  // namespace
}  // namespace tollvane
