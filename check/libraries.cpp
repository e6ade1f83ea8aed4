#include "check/libraries.h"

#include <cstdio>
#include <set>

namespace tollvane::check {
namespace {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// The name without a trailing ".dll", lower case: what the loader compares.
std::string stemOf(std::string_view name) {
  std::string lower = lowerAscii(name);
  if (lower.ends_with(".dll")) lower.resize(lower.size() - 4);
  return lower;
}

struct RuntimeFamily {
  std::string_view prefix;   // the stem starts with it …
  std::string_view version;  // … followed by this version number
  std::string_view release;
};

// The DLLs each Visual C++ redistributable installs, by stem: msvcp140, msvcp140_1, vcruntime140_1,
// concrt140, vccorlib140, vcomp140, vcamp140, mfc140u, mfcm140, and the older releases' own.
constexpr RuntimeFamily kRuntimeFamilies[] = {
    {"msvcp", "140", "2015–2022"},  {"vcruntime", "140", "2015–2022"}, {"concrt", "140", "2015–2022"},
    {"vccorlib", "140", "2015–2022"}, {"vcomp", "140", "2015–2022"},   {"vcamp", "140", "2015–2022"},
    {"mfc", "140", "2015–2022"},    {"mfcm", "140", "2015–2022"},
    {"msvcp", "120", "2013"},       {"msvcr", "120", "2013"},          {"vcomp", "120", "2013"},
    {"vccorlib", "120", "2013"},    {"mfc", "120", "2013"},            {"mfcm", "120", "2013"},
    {"msvcp", "110", "2012"},       {"msvcr", "110", "2012"},          {"vcomp", "110", "2012"},
    {"mfc", "110", "2012"},         {"msvcp", "100", "2010"},          {"msvcr", "100", "2010"},
    {"vcomp", "100", "2010"},       {"mfc", "100", "2010"},            {"msvcp", "90", "2008"},
    {"msvcr", "90", "2008"},        {"msvcm", "90", "2008"},           {"vcomp", "90", "2008"},
    {"mfc", "90", "2008"},          {"msvcp", "80", "2005"},           {"msvcr", "80", "2005"},
    {"msvcm", "80", "2005"},        {"vcomp", "80", "2005"},           {"mfc", "80", "2005"},
};

// What may follow the version: nothing, "_1", "_2", "_atomic_wait", "_codecvt_ids", "u" (MFC's
// Unicode build), and "d" for a debug build before any of them.
std::optional<bool> runtimeSuffix(std::string_view rest) {
  bool debug = false;
  if (rest == "ud") return true;
  if (rest.starts_with('d') && (rest.size() == 1 || rest[1] == '_')) {
    debug = true;
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest == "u" || rest == "_1" || rest == "_2" || rest == "_atomic_wait" || rest == "_codecvt_ids") {
    return debug;
  }
  return std::nullopt;
}

}  // namespace

bool isApiSetName(std::string_view name) {
  const std::string lower = lowerAscii(name);
  return lower.starts_with("api-ms-win-") || lower.starts_with("ext-ms-");
}

std::optional<VisualCppRuntime> visualCppRuntimeOf(std::string_view name) {
  const std::string stem = stemOf(name);
  if (stem == "ucrtbased") return VisualCppRuntime{"", true};
  if (stem == "ucrtbase" || stem.starts_with("api-ms-win-crt-")) return VisualCppRuntime{"2015–2022", false};
  for (const RuntimeFamily& family : kRuntimeFamilies) {
    const std::string base = std::string(family.prefix) + std::string(family.version);
    if (!stem.starts_with(base)) continue;
    if (std::optional<bool> debug = runtimeSuffix(std::string_view(stem).substr(base.size()))) {
      if (*debug) return VisualCppRuntime{"", true};
      return VisualCppRuntime{family.release, false};
    }
  }
  return std::nullopt;
}

std::string machineName(std::uint16_t machine) {
  switch (machine) {
    case 0x8664: return "x64";
    case 0x014C: return "x86";
    case 0xAA64: return "ARM64";
    case 0x01C4: return "ARM";
    case 0x0200: return "Itanium";
    case 0x01C0: return "ARM (old)";
    default: break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", machine);
  return text;
}

std::vector<LibraryProblem> libraryProblems(const PeImports& program, std::string_view programName,
                                            const FindLibrary& find, const ReadImports& readImports) {
  std::vector<LibraryProblem> problems;
  std::set<std::string> seen;
  struct Importer {
    PeImports imports;
    std::string name;
    bool delayLoaded;  // itself loaded only when first used: so is all it imports
  };
  std::vector<Importer> pending = {{program, std::string(programName), false}};
  // Breadth first, as the loader walks the imports of what it has mapped.
  for (std::size_t next = 0; next < pending.size(); ++next) {
    const Importer importer = pending[next];
    auto visit = [&](const std::string& name, bool delayImport) {
      const bool delayLoaded = delayImport || importer.delayLoaded;
      if (!seen.insert(stemOf(name)).second) return;
      FoundLibrary found = find(name);
      if (found.place == LibraryPlace::Missing) {
        problems.push_back({delayLoaded ? LibraryProblem::Kind::DelayLoadedMissing : LibraryProblem::Kind::Missing, name,
                            importer.name});
        return;
      }
      if (found.place != LibraryPlace::ProgramFolder) return;
      std::expected<PeImports, std::string> imports = readImports(found.localPath);
      // A file the loader cannot map at all fails the start as a bad image: that is the game's own
      // file, which the exe check already looks at for the program itself.
      if (!imports) return;
      if (imports->machine != program.machine) {
        problems.push_back({LibraryProblem::Kind::OtherMachine, name, importer.name, imports->machine});
        return;
      }
      pending.push_back({std::move(*imports), name, delayLoaded});
    };
    for (const std::string& name : importer.imports.libraries) visit(name, false);
    for (const std::string& name : importer.imports.delayLoaded) visit(name, true);
  }
  return problems;
}

}  // namespace tollvane::check
