// What the launcher's start-up costs on the machine the kit runs on: the launcher timed from its
// start to its exit, in turn with a minimal starter (KERNEL32 only, one CreateProcessW of the
// same game), with a manifest that names none of the player's own folders and with one that
// does ({LocalAppData}, which the launcher asks the shell for). Printed under the table and
// written into the JUnit file; it never fails a case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tollvane::selftest {

// The runs of each manifest when every case runs; --startup-runs changes it.
inline constexpr unsigned kStartupRuns = 21;

// One manifest's runs: the seconds of each pair (the launcher's and the starter's, timed in turn).
struct StartupSeries {
  std::string_view name;   // for the JUnit properties: "plain", "players_folder"
  std::string_view label;  // for the table
  std::vector<std::pair<double, double>> pairs{};
  std::optional<std::string> error{};  // why it was not measured
};

// The manifests the start-up is measured with: like the demo game's, its log in the game folder,
// and the same with its log below the player's local folder ({run}: a name of the run's own).
struct StartupManifest {
  std::string_view name;
  std::string_view label;
  std::string_view manifest;
};
std::vector<StartupManifest> startupManifests();

double median(std::vector<double> values);

// The lines under the table: one per manifest, the medians and the median of the pairs' ratios.
std::string startupText(const std::vector<StartupSeries>& series, std::string_view launcherName);

// The JUnit properties: startup.NAME.launcher_s, .starter_s, .ratio and .runs, or .error.
std::vector<std::pair<std::string, std::string>> startupProperties(const std::vector<StartupSeries>& series);

}  // namespace tollvane::selftest

#ifdef _WIN32

#include "selftest/run_case.h"

namespace tollvane::selftest {

// `runs` pairs for each manifest, in `folder` (made here; the caller removes it): the launcher and
// the minimal starter started in turn in a game folder there. `runName` names the run's files in
// the player's local folder, which are removed again.
std::vector<StartupSeries> measureStartup(const Kit& kit, const std::string& folder, const std::string& runName,
                                          unsigned runs);

}  // namespace tollvane::selftest

#endif
