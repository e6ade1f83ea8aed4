// What a game's program needs from the machine before it can run: the DLLs it imports, and those
// that its own DLLs in its folder import, each as the system's search would find it. The rules
// here are portable; the search itself is the machine's (check/player_machine.h).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/pe_imports.h"

namespace tollvane::check {

// Where the search found a DLL.
enum class LibraryPlace {
  Missing,        // nowhere the loader looks
  System,         // KnownDLLs, an API set, the system or Windows folder, the side-by-side store
  ProgramFolder,  // the program's own folder: shipped with the game, so its imports count too
  Elsewhere,      // the working directory or PATH
};

struct FoundLibrary {
  LibraryPlace place = LibraryPlace::Missing;
  std::string localPath;  // where it was found (ProgramFolder), for reading its own imports
};

using FindLibrary = std::function<FoundLibrary(std::string_view name)>;
using ReadImports = std::function<std::expected<PeImports, std::string>(const std::string& localPath)>;

struct LibraryProblem {
  enum class Kind {
    Missing,             // imported, found nowhere: the system cannot start the game
    DelayLoadedMissing,  // delay-loaded, found nowhere: the game fails when it first needs it
    OtherMachine,        // a DLL of the program's folder built for another machine (x86 for x64)
  };
  Kind kind;
  std::string name;      // as imported
  std::string neededBy;  // the file name of the program or DLL that imports it
  std::uint16_t machine = 0;  // OtherMachine: the DLL's
};

// The problems of a program and of its DLLs in its folder, each DLL looked at once (names are
// compared without regard to ASCII case, as the loader compares them), in the order the loader
// meets them.
std::vector<LibraryProblem> libraryProblems(const PeImports& program, std::string_view programName,
                                            const FindLibrary& find, const ReadImports& readImports);

// A DLL of Microsoft's Visual C++ runtime: the release whose redistributable installs it, or a
// debug build's runtime, which none installs. The Universal C Runtime (ucrtbase.dll and its API
// sets) counts too: the 2015 and later redistributables carry it for Windows before 10.
struct VisualCppRuntime {
  std::string_view release;  // "2015–2022", "2013", … ; empty for the debug runtime
  bool debug = false;
};
std::optional<VisualCppRuntime> visualCppRuntimeOf(std::string_view name);

// A name the system resolves through its API set schema: api-ms-win-… and ext-ms-….
bool isApiSetName(std::string_view name);

// "x64", "x86", "ARM64", … for a PE machine number.
std::string machineName(std::uint16_t machine);

}  // namespace tollvane::check
