// The DLLs a game needs: the PE reader on programs and DLLs built here (tests/programs/libraries),
// damaged copies of them, the walk through a game's own DLLs with the search given, the Visual C++
// runtime's names; and on Windows (under Wine) the system's search for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "check/check.h"
#include "check/libraries.h"
#include "check/output.h"
#include "check/pe_imports.h"
#include "platform/wide.h"
#include "tests/check/check_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tollvane::check {
namespace {

// Where the Windows build put the programs and DLLs of tests/programs/libraries: beside this test
// program under Wine, in the Windows build folder on Linux.
std::filesystem::path librariesFolder() {
#ifdef _WIN32
  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  return std::filesystem::path(own).parent_path() / "libraries";
#else
  return std::filesystem::path(TOLLVANE_TEST_WINDOWS_BUILD) / "tests" / "libraries";
#endif
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The imports of an image held in memory.
std::expected<PeImports, std::string> importsOf(const std::string& image) {
  return readPeImports([&](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
    if (offset > image.size()) return std::string();
    return image.substr(static_cast<std::size_t>(offset), count);
  });
}

std::expected<PeImports, std::string> importsOfFile(const std::filesystem::path& file) {
  const std::string bytes = bytesOf(file);
  if (bytes.empty()) return std::unexpected("cannot read " + file.string());
  return importsOf(bytes);
}

std::vector<std::string> lower(std::vector<std::string> names) {
  for (std::string& name : names) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return names;
}

std::uint32_t at32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

void put(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The offset of the import directory's entry in the optional header of a PE32+ image.
std::size_t importEntryOf(const std::string& image) { return at32(image, 0x3C) + 24 + 112 + 8; }

// A copy of a DLL marked as built for another machine: what a 32-bit DLL beside a 64-bit game is
// to the loader.
std::string withMachine(std::string image, std::uint16_t machine) {
  put(image, at32(image, 0x3C) + 4, machine, 2);
  return image;
}

TEST(PeImports, ReadsTheProgramsAndDllsBuiltHere) {
  const std::filesystem::path folder = librariesFolder();
  struct Case {
    std::string file;
    bool isLibrary;
    std::vector<std::string> libraries;  // lower case, in the import directory's order
  };
  const Case cases[] = {
      {"needs_engine.exe", false, {"kernel32.dll", "msvcrt.dll", "tollvane_engine.dll"}},
      {"tollvane_engine.dll", true, {"kernel32.dll", "msvcrt.dll", "tollvane_missing_component.dll"}},
      {"needs_vc_runtime.exe", false, {"kernel32.dll", "msvcrt.dll", "msvcp140.dll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(std::filesystem::exists(folder / c.file)) << "the Windows build made no " << (folder / c.file);
    std::expected<PeImports, std::string> imports = importsOfFile(folder / c.file);
    ASSERT_TRUE(imports) << imports.error();
    EXPECT_EQ(imports->machine, 0x8664);
    EXPECT_TRUE(imports->is64);
    EXPECT_EQ(imports->isLibrary, c.isLibrary);
    EXPECT_EQ(lower(imports->libraries), c.libraries);
    EXPECT_TRUE(imports->delayLoaded.empty());
  }
}

TEST(PeImports, DamagedImagesAreRefusedNotMisread) {
  const std::string image = bytesOf(librariesFolder() / "needs_engine.exe");
  ASSERT_GT(image.size(), 1024u) << "the Windows build made no needs_engine.exe";
  const std::size_t peOffset = at32(image, 0x3C);
  const std::size_t importEntry = importEntryOf(image);
  const std::uint32_t importRva = at32(image, importEntry);
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // what the refusal says
  };
  auto changed = [&](std::size_t at, std::uint32_t value, std::size_t size) {
    std::string copy = image;
    put(copy, at, value, size);
    return copy;
  };
  const Case cases[] = {
      {"empty", "", "no DOS header"},
      {"text", "@echo off\r\n", "no DOS header"},
      {"cut in the DOS header", image.substr(0, 0x30), "no DOS header"},
      {"cut before the PE header", image.substr(0, peOffset + 2), "no `PE` header"},
      {"PE header past the end", changed(0x3C, 0x7FFFFFF0, 4), "no `PE` header"},
      {"cut in the section table", image.substr(0, peOffset + 24 + 240 + 20), "section table is cut short"},
      {"optional header of no known kind", changed(peOffset + 24, 0x1234, 2), "optional header"},
      {"import directory in no section", changed(importEntry, 0x7FFF0000, 4), "outside the file"},
      // The directory moved into the image's headers, where the descriptors are bytes of the
      // headers: their names point nowhere the file has.
      {"import directory in the headers", changed(importEntry, 0x40, 4), "name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::expected<PeImports, std::string> imports = importsOf(c.bytes);
    ASSERT_FALSE(imports) << "read as an image importing " << imports->libraries.size() << " DLLs";
    EXPECT_NE(imports.error().find(c.error), std::string::npos) << imports.error();
  }
  std::expected<PeImports, std::string> intact = importsOf(image);
  ASSERT_TRUE(intact) << intact.error();
  EXPECT_NE(importRva, 0u);
}

// A small image written out as the PE format lays it down: headers, one section at RVA 0x1000
// holding the import descriptors, the delay-load descriptors and the names. For the parts no
// file built here has: a 32-bit image, and delay-load descriptors (mingw's linker fills no
// delay-load directory), with RVAs or, as the oldest helpers wrote them, addresses.
std::string smallImage(bool is64, std::vector<std::string> imports, std::vector<std::string> delayed, bool addresses) {
  const std::size_t optionalSize = is64 ? 240 : 224;
  const std::size_t peOffset = 0x40;
  const std::uint64_t base = is64 ? 0x140000000u : 0x400000u;
  std::string section(0x200, '\0');
  std::size_t nameAt = 0x100;
  std::vector<std::uint32_t> names;
  auto addName = [&](const std::string& name) {
    names.push_back(0x1000 + static_cast<std::uint32_t>(nameAt));
    section.replace(nameAt, name.size(), name);
    nameAt += name.size() + 1;
  };
  for (const std::string& name : imports) addName(name);
  for (const std::string& name : delayed) addName(name);
  for (std::size_t i = 0; i < imports.size(); ++i) put(section, 20 * i + 12, names[i], 4);
  const std::size_t delayAt = 20 * (imports.size() + 1);
  for (std::size_t i = 0; i < delayed.size(); ++i) {
    const std::uint32_t rva = names[imports.size() + i];
    put(section, delayAt + 32 * i, addresses ? 0 : 1, 4);
    put(section, delayAt + 32 * i + 4, addresses ? static_cast<std::uint32_t>(base + rva) : rva, 4);
  }
  std::string image(0x200, '\0');
  image.replace(0, 2, "MZ");
  put(image, 0x3C, peOffset, 4);
  image.replace(peOffset, 4, std::string("PE\0\0", 4));
  put(image, peOffset + 4, is64 ? 0x8664 : 0x014C, 2);
  put(image, peOffset + 6, 1, 2);
  put(image, peOffset + 20, static_cast<std::uint32_t>(optionalSize), 2);
  put(image, peOffset + 22, 0x0022, 2);
  const std::size_t optional = peOffset + 24;
  put(image, optional, is64 ? 0x20B : 0x10B, 2);
  if (is64) {
    put(image, optional + 24, static_cast<std::uint32_t>(base), 4);
    put(image, optional + 28, static_cast<std::uint32_t>(base >> 32), 4);
  } else {
    put(image, optional + 28, static_cast<std::uint32_t>(base), 4);
  }
  put(image, optional + 60, 0x200, 4);
  const std::size_t countAt = optional + (is64 ? 108 : 92);
  put(image, countAt, 16, 4);
  put(image, countAt + 4 + 8 * 1, 0x1000, 4);
  if (!delayed.empty()) put(image, countAt + 4 + 8 * 13, 0x1000 + static_cast<std::uint32_t>(delayAt), 4);
  const std::size_t sectionHeader = optional + optionalSize;
  put(image, sectionHeader + 8, 0x200, 4);
  put(image, sectionHeader + 12, 0x1000, 4);
  put(image, sectionHeader + 16, 0x200, 4);
  put(image, sectionHeader + 20, 0x200, 4);
  return image + section;
}

TEST(PeImports, ThirtyTwoBitImagesAndDelayLoadDescriptors) {
  for (bool is64 : {false, true}) {
    // Addresses in descriptors are the oldest 32-bit helpers' alone: no 64-bit address fits them.
    for (bool addresses : is64 ? std::vector<bool>{false} : std::vector<bool>{false, true}) {
      SCOPED_TRACE(std::string(is64 ? "PE32+" : "PE32") + (addresses ? ", addresses" : ", RVAs"));
      std::expected<PeImports, std::string> imports =
          importsOf(smallImage(is64, {"KERNEL32.dll", "msvcp140.dll"}, {"xinput1_4.dll", "steam_api.dll"}, addresses));
      ASSERT_TRUE(imports) << imports.error();
      EXPECT_EQ(imports->is64, is64);
      EXPECT_EQ(imports->machine, is64 ? 0x8664 : 0x014C);
      EXPECT_EQ(imports->libraries, (std::vector<std::string>{"KERNEL32.dll", "msvcp140.dll"}));
      EXPECT_EQ(imports->delayLoaded, (std::vector<std::string>{"xinput1_4.dll", "steam_api.dll"}));
    }
  }
  std::expected<PeImports, std::string> none = importsOf(smallImage(true, {}, {}, false));
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->libraries.empty());
  EXPECT_TRUE(none->delayLoaded.empty());
}

TEST(PeImports, AnotherMachineIsTold) {
  const std::string dll = bytesOf(librariesFolder() / "tollvane_engine.dll");
  ASSERT_FALSE(dll.empty());
  std::expected<PeImports, std::string> x86 = importsOf(withMachine(dll, 0x014C));
  ASSERT_TRUE(x86) << x86.error();
  EXPECT_EQ(x86->machine, 0x014C);
  EXPECT_EQ(machineName(x86->machine), "x86");
  EXPECT_EQ(machineName(0xAA64), "ARM64");
  EXPECT_EQ(machineName(0x1234), "0x1234");
}

// A finder that answers from a table; a name not in it is missing. Each name may be asked once.
struct TableFinder {
  std::map<std::string, FoundLibrary> places;
  std::vector<std::string> asked;
  FoundLibrary operator()(std::string_view name) {
    asked.emplace_back(name);
    std::string key = lower({std::string(name)})[0];
    auto found = places.find(key);
    return found == places.end() ? FoundLibrary{} : found->second;
  }
};

ReadImports fromFiles() {
  return [](const std::string& path) { return importsOfFile(std::filesystem::path(path)); };
}

TEST(Libraries, AGamesOwnDllsAreFollowedAndTheSystemsAreNot) {
  const std::filesystem::path folder = librariesFolder();
  std::expected<PeImports, std::string> program = importsOfFile(folder / "needs_engine.exe");
  ASSERT_TRUE(program) << program.error();
  const FoundLibrary system{LibraryPlace::System, {}};
  const FoundLibrary engine{LibraryPlace::ProgramFolder, samples::utf8(folder / "tollvane_engine.dll")};

  TableFinder finder{{{"kernel32.dll", system}, {"msvcrt.dll", system}, {"tollvane_engine.dll", engine}}};
  std::vector<LibraryProblem> problems = libraryProblems(*program, "needs_engine.exe", std::ref(finder), fromFiles());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, LibraryProblem::Kind::Missing);
  EXPECT_EQ(problems[0].name, "tollvane_missing_component.dll");
  EXPECT_EQ(problems[0].neededBy, "tollvane_engine.dll");
  // KERNEL32 and msvcrt are asked once, though both the program and its DLL import them.
  EXPECT_EQ(std::count(finder.asked.begin(), finder.asked.end(), "KERNEL32.dll"), 1);

  // Found in the working directory or PATH: there, but not the game's own, so not followed.
  TableFinder elsewhere{{{"kernel32.dll", system}, {"msvcrt.dll", system}, {"tollvane_engine.dll", {LibraryPlace::Elsewhere, {}}}}};
  EXPECT_TRUE(libraryProblems(*program, "needs_engine.exe", std::ref(elsewhere), fromFiles()).empty());

  // The engine's missing DLL found too: nothing lacks.
  TableFinder all = finder;
  all.places["tollvane_missing_component.dll"] = system;
  EXPECT_TRUE(libraryProblems(*program, "needs_engine.exe", std::ref(all), fromFiles()).empty());
}

TEST_F(CheckFolderTest, ADllOfTheOtherMachineInTheProgramsFolderIsTold) {
  const std::filesystem::path built = librariesFolder();
  write("bin/needs_engine.exe", bytesOf(built / "needs_engine.exe"));
  write("bin/tollvane_engine.dll", withMachine(bytesOf(built / "tollvane_engine.dll"), 0x014C));
  std::expected<PeImports, std::string> program = importsOfFile(folder / "bin" / "needs_engine.exe");
  ASSERT_TRUE(program) << program.error();
  const FoundLibrary system{LibraryPlace::System, {}};
  TableFinder finder{{{"kernel32.dll", system},
                      {"msvcrt.dll", system},
                      {"tollvane_engine.dll", {LibraryPlace::ProgramFolder, samples::utf8(folder / "bin" / "tollvane_engine.dll")}}}};
  std::vector<LibraryProblem> problems = libraryProblems(*program, "needs_engine.exe", std::ref(finder), fromFiles());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].kind, LibraryProblem::Kind::OtherMachine);
  EXPECT_EQ(problems[0].name, "tollvane_engine.dll");
  EXPECT_EQ(problems[0].machine, 0x014C);
}

TEST(Libraries, WhatADelayLoadedDllNeedsIsDelayLoadedToo) {
  const std::filesystem::path folder = librariesFolder();
  PeImports program{.machine = 0x8664, .is64 = true, .libraries = {"KERNEL32.dll"}, .delayLoaded = {"tollvane_engine.dll", "xinput1_4.dll"}};
  const FoundLibrary system{LibraryPlace::System, {}};
  TableFinder finder{{{"kernel32.dll", system},
                      {"msvcrt.dll", system},
                      {"tollvane_engine.dll", {LibraryPlace::ProgramFolder, samples::utf8(folder / "tollvane_engine.dll")}}}};
  std::vector<LibraryProblem> problems = libraryProblems(program, "game.exe", std::ref(finder), fromFiles());
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].name, "xinput1_4.dll");
  EXPECT_EQ(problems[0].kind, LibraryProblem::Kind::DelayLoadedMissing);
  EXPECT_EQ(problems[1].name, "tollvane_missing_component.dll");
  EXPECT_EQ(problems[1].kind, LibraryProblem::Kind::DelayLoadedMissing);
  EXPECT_EQ(problems[1].neededBy, "tollvane_engine.dll");
}

TEST(Libraries, TheVisualCppRuntimesDllsAreNamedAsSuch) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> release;  // nothing: not the runtime; "": a debug build's
  };
  const Case cases[] = {
      {"msvcp140.dll", "2015–2022"},     {"MSVCP140_1.DLL", "2015–2022"},   {"msvcp140_2.dll", "2015–2022"},
      {"msvcp140_atomic_wait.dll", "2015–2022"}, {"vcruntime140.dll", "2015–2022"}, {"vcruntime140_1.dll", "2015–2022"},
      {"concrt140.dll", "2015–2022"},    {"vcomp140.dll", "2015–2022"},     {"mfc140u.dll", "2015–2022"},
      {"ucrtbase.dll", "2015–2022"},     {"api-ms-win-crt-runtime-l1-1-0.dll", "2015–2022"},
      {"msvcr120.dll", "2013"},          {"msvcp110.dll", "2012"},          {"msvcr100.dll", "2010"},
      {"msvcr90.dll", "2008"},           {"msvcp80.dll", "2005"},
      {"msvcp140d.dll", ""},             {"vcruntime140d.dll", ""},         {"vcruntime140_1d.dll", std::nullopt},
      {"msvcp140d_atomic_wait.dll", ""}, {"ucrtbased.dll", ""},             {"mfc140ud.dll", ""},
      // Windows' own C runtimes and look-alikes are not it.
      {"msvcrt.dll", std::nullopt},      {"msvcp_win.dll", std::nullopt},   {"msvcp1400.dll", std::nullopt},
      {"vcruntime140x.dll", std::nullopt}, {"kernel32.dll", std::nullopt},  {"api-ms-win-core-synch-l1-2-0.dll", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    std::optional<VisualCppRuntime> runtime = visualCppRuntimeOf(c.name);
    ASSERT_EQ(runtime.has_value(), c.release.has_value());
    if (!runtime) continue;
    EXPECT_EQ(runtime->release, *c.release);
    EXPECT_EQ(runtime->debug, c.release->empty());
  }
  EXPECT_TRUE(isApiSetName("API-MS-WIN-core-synch-l1-2-0.dll"));
  EXPECT_TRUE(isApiSetName("ext-ms-win-ntuser-window-l1-1-0"));
  EXPECT_FALSE(isApiSetName("apims.dll"));
}

// The whole check on a game folder: the Windows tool searches this machine (Wine builds in
// msvcp140.dll, and no machine has tollvane_missing_component.dll); the Linux tool, which has no
// player's machine to search, reports nothing of it.
TEST_F(CheckFolderTest, TheWindowsToolSearchesItsMachineForWhatTheGameImports) {
  const std::filesystem::path built = librariesFolder();
  write("bin/needs_engine.exe", bytesOf(built / "needs_engine.exe"));
  write("bin/tollvane_engine.dll", bytesOf(built / "tollvane_engine.dll"));
  write("vc/game.exe", bytesOf(built / "needs_vc_runtime.exe"));
  // The missing DLL in a folder of its own, for the working directory and PATH to find.
  write("extra/tollvane_missing_component.dll", bytesOf(built / "tollvane_engine.dll"));
  struct Case {
    std::string manifest;
    std::vector<std::string> windows;  // codes
  };
  const Case cases[] = {
      {"exe=bin/needs_engine.exe\n", {"TV082"}},
      {"exe=vc/game.exe\n", {}},
      {"exe=bin/needs_engine.exe\ncwd=extra\n", {}},
      {"exe=bin/needs_engine.exe\nenv=PATH=" + samples::utf8(folder / "extra") + "\n", {"TV042"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    writeManifest(c.manifest);
    std::expected<CheckReport, std::string> report = checkGameFolder({.gameFolder = samples::utf8(folder)});
    ASSERT_TRUE(report) << report.error();
    std::vector<std::string> codes;
    for (const Finding& finding : report->findings) codes.emplace_back(finding.code);
#ifdef _WIN32
    EXPECT_EQ(codes, c.windows) << formatText(*report);
    if (codes == std::vector<std::string>{"TV082"}) {
      EXPECT_NE(report->findings[0].problem.find("`tollvane_missing_component.dll` (imported by `tollvane_engine.dll`)"),
                std::string::npos)
          << report->findings[0].problem;
      EXPECT_EQ(report->findings[0].severity, Severity::Error);
    }
#else
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "TV082"), 0) << formatText(*report);
#endif
  }
}

}  // namespace
}  // namespace tollvane::check
