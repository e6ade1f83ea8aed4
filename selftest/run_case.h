// One case on this machine: its folder laid out under the run's folder, the launcher started, the
// game waited for, and everything seen gathered for the verdict.
#pragma once

#ifdef _WIN32

#include <string>

#include "selftest/cases.h"
#include "selftest/verdict.h"

namespace tollvane::selftest {

// The kit's files, full paths.
struct Kit {
  std::string launcher;
  std::string probe;
  std::string marker;    // the marker DLL of the planted-DLL case
  std::string starter;   // the minimal starter the start-up is measured against
  std::string selfTest;  // this program: the planted-DLL case's control
};

struct CaseRun {
  CaseFolders folders;
  Observation seen;
};

// Runs the case in `caseFolder` (made here; the caller removes it).
CaseRun runCase(const Case& row, const Kit& kit, const std::string& caseFolder);

// The caption of the control program's box (tollvane-selftest --control-box).
inline constexpr std::wstring_view kControlCaption = L"tollvane-selftest control";

}  // namespace tollvane::selftest

#endif
