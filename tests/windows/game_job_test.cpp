// The launcher's wait for the end of the game's job, on real jobs and processes under Wine: the
// port's message, a port that never hears of the job (as when the system drops a message), and a
// port that fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/game_life.h"
#include "platform/handle.h"

namespace tollvane {
namespace {

// cmd.exe, created suspended in `job`, resumed, ending with status 3 after about `pings` seconds.
UniqueHandle startInJob(const UniqueHandle& job, int pings) {
  wchar_t system[MAX_PATH];
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_GT(length, 0u);
  std::wstring program = std::wstring(system, length) + L"\\cmd.exe";
  std::wstring line = L"cmd.exe /d /c ping -n " + std::to_wstring(pings) + L" 127.0.0.1 >nul & exit 3";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cmd.exe did not start: " << GetLastError();
    return UniqueHandle();
  }
  UniqueHandle thread(process.hThread), child(process.hProcess);
  EXPECT_TRUE(AssignProcessToJobObject(job.get(), child.get())) << GetLastError();
  EXPECT_NE(ResumeThread(thread.get()), static_cast<DWORD>(-1));
  return child;
}

bool ended(const UniqueHandle& process) { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }

TEST(GameJob, TheWaitEndsWithTheJobsLastProcess) {
  std::optional<GameJob> job = makeGameJob();
  ASSERT_TRUE(job);
  UniqueHandle child = startInJob(job->job, 2);
  ASSERT_TRUE(child);
  EXPECT_TRUE(waitForEmptyJob(*job));
  EXPECT_TRUE(ended(child)) << "the wait ended before the job's process";
}

// A port the job never reports to hears nothing, as a port whose message the system dropped: the
// wait still ends once the job is empty, by asking the job, and not while its process runs.
TEST(GameJob, ASilentPortStillEndsTheWaitWhenTheJobIsEmpty) {
  GameJob job{UniqueHandle(CreateJobObjectW(nullptr, nullptr)),
              UniqueHandle(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1))};
  ASSERT_TRUE(job.job);
  ASSERT_TRUE(job.port);
  // Longer than one silent wait, so that the job is asked at least once while the process runs.
  UniqueHandle child = startInJob(job.job, static_cast<int>(kJobCheckMilliseconds / 1000) + 3);
  ASSERT_TRUE(child);
  EXPECT_TRUE(waitForEmptyJob(job));
  EXPECT_TRUE(ended(child)) << "the wait ended while the job's process ran";
}

TEST(GameJob, AFailingPortEndsTheWaitAsAFailure) {
  GameJob job{UniqueHandle(CreateJobObjectW(nullptr, nullptr)), UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))};
  ASSERT_TRUE(job.job);
  ASSERT_TRUE(job.port);
  EXPECT_FALSE(waitForEmptyJob(job)) << "an event is no completion port";
}

}  // namespace
}  // namespace tollvane
