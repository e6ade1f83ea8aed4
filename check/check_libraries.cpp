// What the game's program needs that this machine lacks: the DLLs it imports and those that its
// DLLs in its folder import, searched for as the loader searches (the Windows tool only: the
// search is the player's machine's own). A DLL missing there ends the game before its first
// instruction (0xC0000135), after the launcher has started it and left.
#include "check/checking.h"
#include "check/libraries.h"
#include "check/text.h"

namespace tollvane::check {
namespace {

constexpr std::uint32_t kStatusDllNotFound = 0xC0000135;         // STATUS_DLL_NOT_FOUND
constexpr std::uint32_t kStatusInvalidImageFormat = 0xC000007B;  // STATUS_INVALID_IMAGE_FORMAT

std::string fileNameOf(std::string_view path) { return std::string(fileName(path).value_or(path)); }

std::string bits(bool is64) { return is64 ? "x64" : "x86"; }

// The Visual C++ runtime's own words: which redistributable installs the DLL, or that none does.
void reportMissing(Checking& checking, Place place, const LibraryProblem& problem, const PeImports& program) {
  const std::string needed = quoted(problem.name) + " (imported by " + quoted(problem.neededBy) + ")";
  // With watch= the launcher sees the game end at once, and says so in its box (message 7).
  const std::string cannotStart =
      "the system cannot start the game (0xC0000135)" +
      std::string(checking.plan.watchSeconds ? ", and the launcher, watching it, shows that it stopped right after it "
                                               "started (message 7)"
                                             : "");
  const std::optional<VisualCppRuntime> runtime = visualCppRuntimeOf(problem.name);
  if (problem.kind == LibraryProblem::Kind::DelayLoadedMissing) {
    checking.add("TV084", place,
                 "the game loads " + needed + " only when it first needs it, and this machine has no such DLL: the "
                     "game starts, and may fail when it gets there",
                 runtime ? "install the Visual C++ " + std::string(runtime->release) + " Redistributable (" +
                               bits(program.is64) + ") if the game needs it"
                         : std::string("ship it with the game if the game needs it"));
    return;
  }
  if (runtime && runtime->debug) {
    checking.add("TV082", place,
                 "the game needs " + needed + ", a debug build's Visual C++ runtime, which this machine lacks and no "
                     "redistributable installs: " + cannotStart,
                 "ship the game's release build");
    return;
  }
  if (runtime) {
    checking.add("TV082", place,
                 "the game needs " + needed + ", part of the Visual C++ " + std::string(runtime->release) +
                     " runtime, which this machine lacks: " + cannotStart,
                 "install the Visual C++ " + std::string(runtime->release) + " Redistributable (" + bits(program.is64) +
                     ") from Microsoft, or have the game's installer install it");
    return;
  }
  checking.add("TV082", place,
               "the game needs " + needed + ", which the system's search does not find on this machine (the "
                   "program's folder, the system and Windows folders, the working directory, PATH): " + cannotStart,
               "ship the DLL in the program's folder, or install what provides it");
}

}  // namespace

void checkLibraries(Checking& checking, const LaunchView& view, const std::optional<std::string>& childPath) {
  if (!machineSearchesLibraries()) return;
  std::optional<std::string> program = localPathOf(checking.machine, view.program);
  if (!program) return;
  auto readImports = [](const std::string& localPath) -> std::expected<PeImports, std::string> {
    return readPeImports([&](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
      Result<std::string> bytes = readLocalBytes(localPath, offset, count);
      if (!bytes) return std::nullopt;
      return std::move(*bytes);
    });
  };
  std::expected<PeImports, std::string> imports = readImports(*program);
  if (!imports) return;  // the program's own header has a finding of its own (TV012)
  LibrarySearch search{.programFolder = std::string(parentPath(*program).value_or("")),
                       .workingDirectory = localPathOf(checking.machine, view.workingDirectory),
                       .searchPath = childPath ? childPath : machineSearchPath(),
                       .is64 = imports->is64};
  const std::optional<std::size_t> line = checking.lastLine(ManifestKey::Exe);
  const Place place{line, line ? std::optional<std::size_t>(5) : std::nullopt};
  const std::vector<LibraryProblem> problems = libraryProblems(
      *imports, fileNameOf(view.program), [&](std::string_view name) { return machineFindLibrary(search, name); },
      readImports);
  // Watched, the game that the system refuses ends at once with the loader's status: the player
  // gets the launcher's message 7 for the first such DLL.
  for (const LibraryProblem& problem : problems) {
    if (!checking.plan.watchSeconds || checking.report.failure) break;
    if (problem.kind == LibraryProblem::Kind::Missing) checking.failStopped(kStatusDllNotFound);
    if (problem.kind == LibraryProblem::Kind::OtherMachine) checking.failStopped(kStatusInvalidImageFormat);
  }
  for (const LibraryProblem& problem : problems) {
    if (problem.kind == LibraryProblem::Kind::OtherMachine) {
      checking.add("TV083", place,
                   "the game's " + quoted(problem.name) + " (imported by " + quoted(problem.neededBy) +
                       ") in the program's folder is built for " + machineName(problem.machine) + ", the program for " +
                       machineName(imports->machine) + ": the system cannot start the game (0xC000007B)" +
                       (checking.plan.watchSeconds ? ", and the launcher, watching it, shows that it stopped right "
                                                     "after it started (message 7)"
                                                   : ""),
                   "ship the " + machineName(imports->machine) + " build of the DLL");
      continue;
    }
    reportMissing(checking, place, problem, *imports);
  }
}

}  // namespace tollvane::check
