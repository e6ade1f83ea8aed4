// The self-test's results as a person reads them (a table on the console) and as a CI service
// reads them (a JUnit XML file, one test case per case), and the exit status they give.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "selftest/startup.h"

namespace tollvane::selftest {

enum class Outcome { Passed, Failed, KnownWineDifference };

struct CaseResult {
  std::string name;
  std::string covers;
  Outcome outcome = Outcome::Passed;
  std::vector<std::string> differences;
  std::string wineReason;  // the known Wine difference's reason, when the case has one
  double seconds = 0;
};

// A case's outcome from its differences: under Wine a case listed as a known difference that
// differed is that, not a failure.
Outcome outcomeOf(bool differed, bool knownWineDifference, bool underWine);

// The machine and the launcher the results belong to.
struct RunFacts {
  std::string launcher;   // the launcher's full path
  std::string system;     // "Windows 10.0.22631 (x64)", "Windows 11 ... on ARM64"
  std::optional<std::string> wine;  // Wine's version, when running under Wine
  std::string longPaths;  // the system's long-path setting: "on", "off"
  std::string timestamp;  // ISO 8601, UTC
  double seconds = 0;     // the whole run
  std::vector<StartupSeries> startup{};  // the start-up measured, when it was
};

// The console table: one line per case (case, result, the first difference), further
// differences on lines of their own below it, then the summary line and the start-up measured.
std::string consoleTable(std::span<const CaseResult> results, const RunFacts& facts);

// The last line of the table: how many passed, failed, differ under Wine, and how long it took.
std::string summaryLine(std::span<const CaseResult> results, const RunFacts& facts);

// The JUnit XML file: one <testsuite> of one <testcase> per case, a <failure> with every
// difference for a failed case, and for a known Wine difference a <skipped> that gives the reason,
// with the differences seen in <system-out>.
std::string junitXml(std::span<const CaseResult> results, const RunFacts& facts);

// 0 when no case failed, 1 otherwise.
int exitStatus(std::span<const CaseResult> results);

// Text for an XML attribute or element: &, <, >, " and ' escaped, characters XML 1.0 does not
// allow (control characters, unpaired surrogates, invalid UTF-8) written as \uXXXX or \xNN.
std::string xmlText(std::string_view text);

}  // namespace tollvane::selftest
