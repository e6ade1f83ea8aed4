// Real starts of a batch script through cmd.exe under Wine with arguments built to break out of
// the quoting: none of the injected commands may run, and each argument stays one argument.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "process/process.h"
#include "tests/support/temp_folder_win.h"

namespace tollvane {
namespace {

using testing::TempFolder;

// Each test gets a fresh folder that is both the script's own folder and its working directory.
// The script's markers go to the first, through %~dp0, and a relative pwned.txt would go to the
// second, so exists() finds either.
class BatchStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records that it ran and what it got as its second argument (a sentinel after the payload).
    ASSERT_TRUE(folder.write("args.bat",
                             "@echo off\r\n"
                             "echo ran>\"%~dp0ran.txt\"\r\n"
                             "echo %2>\"%~dp0second.txt\"\r\n"));
    request.program = folder.file("args.bat");
    request.workingDirectory = folder.text();
    request.creationFlags = CREATE_NO_WINDOW;
  }

  // Waits for the exit so that the marker files are complete when a test reads them. A timeout is
  // recorded as a failure, but the result is still returned.
  Result<StartedProcess> startAndWait() {
    Result<StartedProcess> started = startProcess(request);
    if (started) EXPECT_EQ(WaitForSingleObject(started->process.get(), 60000), WAIT_OBJECT_0);
    return started;
  }

  TempFolder folder;
  StartRequest request;
};

TEST_F(BatchStart, InjectedCommandsDoNotRun) {
  const std::string payloads[] = {
      R"("&echo INJECTED>pwned.txt)",
      R"(%CMDCMDLINE:~-1%&echo INJECTED>pwned.txt)",
      R"(^"&echo INJECTED>pwned.txt)",
      R"(\"&echo INJECTED>pwned.txt)",
      R"(a\\"&echo INJECTED>pwned.txt)",
      R"(!x!"|echo INJECTED>pwned.txt)",
      R"(<"" echo INJECTED>pwned.txt)",
      R"(%PATH%"&echo INJECTED>pwned.txt&")",
      R"(%"&echo INJECTED>pwned.txt&"%)",
  };
  for (const std::string& payload : payloads) {
    request.arguments = {payload, "END"};
    // ran.txt must go before each start, or an earlier payload's marker would pass for this one's
    // run.
    DeleteFileW(testing::toWideChars(folder.file("ran.txt")).c_str());
    Result<StartedProcess> started = startAndWait();
    ASSERT_TRUE(started) << payload << ": " << errorText(started.error());
    EXPECT_TRUE(folder.exists("ran.txt")) << payload;
    EXPECT_FALSE(folder.exists("pwned.txt")) << payload;
    Result<FileText> second = readTextFile(folder.file("second.txt"));
    ASSERT_TRUE(second) << payload;
    // A payload split at a space would push END out of %2, so this also proves it stayed one
    // argument.
    EXPECT_EQ(second->view(), "END\r\n") << payload;
  }
}

TEST_F(BatchStart, CommandLineIsExactlyWhatCmdNeeds) {
  request.arguments = {R"("&echo INJECTED>pwned.txt)", "%PATH%", "plain"};
  Result<PreparedCommand> command = prepareCommand(request.program, request.arguments, std::nullopt);
  ASSERT_TRUE(command);
  // The outer quote pair encloses everything after /c. Inside it a quote is doubled, and each
  // percent sign becomes %%cd:~,%, whose empty substring leaves one literal percent sign, so PATH
  // is not expanded; plain needs no quotes.
  EXPECT_EQ(fromWide(command->commandLine), "cmd.exe /e:ON /v:OFF /d /c \"\"" + request.program +
                                                "\" \"\"\"&echo INJECTED>pwned.txt\" \"%%cd:~,%PATH%%cd:~,%\" plain\"");
}

TEST_F(BatchStart, LineBreaksAreRefusedBeforeAnythingStarts) {
  for (std::string argument : {"a\r\necho INJECTED>pwned.txt", "a\necho INJECTED>pwned.txt", "\r"}) {
    request.arguments = {"first", argument};
    Result<StartedProcess> started = startProcess(request);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), SystemError::fromMessage(kInvalidBatchArguments));
  }
  // Gives a script started despite the refusal time to leave its files; checked at once, their
  // absence would prove little.
  Sleep(300);
  EXPECT_FALSE(folder.exists("ran.txt"));
  EXPECT_FALSE(folder.exists("pwned.txt"));
}

}  // namespace
}  // namespace tollvane
