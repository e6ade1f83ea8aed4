// The program path rules with the system passed in: the search order, the ".exe" probe, the
// user-path form and the batch route, on a machine made of a list of existing files.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "process/program_path.h"

namespace tollvane {
namespace {

// Stands in for the file system and the system queries. The tests change it between calls, and
// probes grows across calls until a test clears it.
struct FakeMachine {
  std::set<std::string> files;
  std::vector<std::string> probes;  // every existence test, in order
  std::optional<std::string> searchPath;
  bool systemDirectoryFails = false;
};

ProgramPathSystem systemOf(FakeMachine& machine) {
  ProgramPathSystem system;
  // The callbacks capture nothing and reach the machine through this pointer, so the machine must
  // outlive the returned system. The pointer also means that later changes to the machine are
  // seen.
  system.context = &machine;
  // Absolute paths are their own full paths here.
  system.fullPathName = [](void*, const char16_t* path) -> Result<std::u16string> { return std::u16string(path); };
  system.exists = [](void* context, const char16_t* path) {
    auto& fake = *static_cast<FakeMachine*>(context);
    // Recorded before the answer is worked out, so that failed probes count too and the whole
    // search order can be compared.
    fake.probes.push_back(fromWide(path));
    return fake.files.contains(fromWide(path));
  };
  system.launcherFolder = [](void*) -> std::optional<std::string> { return "C:\\Games\\X"; };
  system.systemDirectory = [](void* context) -> Result<std::u16string> {
    if (static_cast<FakeMachine*>(context)->systemDirectoryFails) return std::unexpected(SystemError::fromOsCode(5));
    return std::u16string(u"C:\\Windows\\System32");
  };
  system.windowsDirectory = [](void*) -> Result<std::u16string> { return std::u16string(u"C:\\Windows"); };
  system.searchPath = [](void* context) { return static_cast<FakeMachine*>(context)->searchPath; };
  return system;
}

// Folds success and failure into one string, which lets a test compare either with a single
// literal. The "error: " in front keeps an error text from passing for a path.
std::string applicationName(std::string_view program, FakeMachine& machine,
                            const std::optional<std::string>& childPath = std::nullopt) {
  Result<WideString> name = rules::resolveProgramPath(program, childPath, systemOf(machine));
  return name ? fromWide(name->units()) : "error: " + errorText(name.error());
}

TEST(ProgramPathRules, BareNamesAreSearchedInTheFixedOrder) {
  // The quotes make the semicolon in E:\Quoted;Dir part of the folder name; splitting at each
  // semicolon would give three entries instead of two.
  FakeMachine machine{.searchPath = "D:\\Own;\"E:\\Quoted;Dir\""};
  EXPECT_EQ(applicationName("tool", machine, "F:\\Child"), "error: program not found");
  // The child's path comes first, then the launcher's folder, the system folder, the Windows
  // folder and last the machine's own search path. No file exists yet, so the search runs through
  // all six candidates.
  EXPECT_EQ(machine.probes, (std::vector<std::string>{"F:\\Child\\tool.exe", "C:\\Games\\X\\tool.exe",
                                                      "C:\\Windows\\System32\\tool.exe", "C:\\Windows\\tool.exe",
                                                      "D:\\Own\\tool.exe", "E:\\Quoted;Dir\\tool.exe"}));
  machine.files = {"C:\\Windows\\System32\\tool.exe", "C:\\Windows\\tool.exe"};
  machine.probes.clear();
  EXPECT_EQ(applicationName("tool", machine), "C:\\Windows\\System32\\tool.exe");
  // Without a child path the launcher's folder is tried first and misses, then the system folder
  // hits: two probes, although the Windows folder holds the tool as well.
  EXPECT_EQ(machine.probes.size(), 2u) << "the search stops at the first find";
  machine.systemDirectoryFails = true;
  EXPECT_EQ(applicationName("tool", machine), "C:\\Windows\\tool.exe") << "a failing folder query is skipped";
  machine.files = {"C:\\Games\\X\\tool.cmd"};
  EXPECT_EQ(applicationName("tool.cmd", machine), "C:\\Games\\X\\tool.cmd") << "a name with an extension keeps it";
}

TEST(ProgramPathRules, PathsProbeForExeOnlyWithoutIt) {
  FakeMachine machine{.files = {"C:\\G\\run.exe"}};
  EXPECT_EQ(applicationName("C:\\G\\run", machine), "C:\\G\\run.exe");
  // A miss on absent.exe is no error at this stage; the path is handed back as it was written.
  EXPECT_EQ(applicationName("C:\\G\\absent", machine), "C:\\G\\absent");
  machine.probes.clear();
  // The extension is recognised regardless of case, so nothing is added and the file system is not
  // asked.
  EXPECT_EQ(applicationName("C:\\G\\Game.EXE", machine), "C:\\G\\Game.EXE");
  EXPECT_TRUE(machine.probes.empty());
  EXPECT_EQ(applicationName("C:\\G\\", machine), "error: program path has no file name");
}

TEST(ProgramPathRules, BatchScriptsRunThroughTheInterpreter) {
  FakeMachine machine;
  const std::vector<std::string> arguments = {"C:\\G\\100%", "x"};
  Result<PreparedCommand> command = rules::prepareCommand("C:\\G\\start.bat", arguments, std::nullopt, systemOf(machine));
  ASSERT_TRUE(command);
  // A batch file is not itself the application to start: the interpreter from the system folder
  // takes its place, and the script moves into the command line.
  EXPECT_EQ(fromWide(command->applicationName.units()), "C:\\Windows\\System32\\cmd.exe");
  // The whole command after /c sits in an extra pair of quotes, inside which script and arguments
  // have their own. The "%" of 100% is written as %%cd:~,% because %cd:~,% expands to nothing,
  // which leaves one literal percent sign and keeps cmd from reading a variable there.
  EXPECT_EQ(fromWide(command->commandLine),
            "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\G\\start.bat\" \"C:\\G\\100%%cd:~,%\" x\"");
  // The name search skips a folder query that fails, but here the interpreter's place depends on
  // it, so the error must reach the caller unchanged.
  machine.systemDirectoryFails = true;
  command = rules::prepareCommand("C:\\G\\start.bat", arguments, std::nullopt, systemOf(machine));
  ASSERT_FALSE(command);
  EXPECT_EQ(command.error(), SystemError::fromOsCode(5));
}

TEST(ProgramPathRules, UserPathFormDropsAPrefixOnlyWhenTheFullPathIsTheSame) {
  FakeMachine machine;
  ProgramPathSystem system = systemOf(machine);
  EXPECT_EQ(fromWide(rules::toUserPath("\\\\?\\C:\\G\\x.exe", system)->units()), "C:\\G\\x.exe");
  EXPECT_EQ(fromWide(rules::toUserPath("\\\\?\\UNC\\srv\\share\\x.exe", system)->units()), "\\\\srv\\share\\x.exe");
  // A full path that differs means the short form would name something else, so the extended form
  // is kept.
  system.fullPathName = [](void*, const char16_t*) -> Result<std::u16string> { return std::u16string(u"C:\\other"); };
  EXPECT_EQ(fromWide(rules::toUserPath("\\\\?\\C:\\G\\x.exe", system)->units()), "\\\\?\\C:\\G\\x.exe");
  // A query that fails is not treated like a difference: the error is returned instead of the
  // extended path.
  system.fullPathName = [](void*, const char16_t*) -> Result<std::u16string> {
    return std::unexpected(SystemError::fromOsCode(123));
  };
  EXPECT_FALSE(rules::toUserPath("\\\\?\\C:\\G\\x.exe", system));
  // The failing fullPathName is still installed, so a successful result shows that it was not
  // called.
  EXPECT_EQ(fromWide(rules::toUserPath("C:\\G\\x.exe", system)->units()), "C:\\G\\x.exe") << "short paths ask nothing";
}

}  // namespace
}  // namespace tollvane
