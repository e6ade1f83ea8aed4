#include "selftest/startup.h"

#include <algorithm>
#include <cstdio>

namespace tollvane::selftest {
namespace {

std::string fixed(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct Medians {
  double launcher;
  double starter;
  double ratio;  // the median of the pairs' ratios, which holds when the machine's speed drifts
};

Medians mediansOf(const StartupSeries& series) {
  std::vector<double> launcher, starter, ratio;
  for (auto [a, b] : series.pairs) {
    launcher.push_back(a);
    starter.push_back(b);
    ratio.push_back(b > 0 ? a / b : 0);
  }
  return {median(launcher), median(starter), median(ratio)};
}

}  // namespace

std::vector<StartupManifest> startupManifests() {
  return {
      {"plain", "without a player's folder",
       "exe=game.exe\r\ncwd=save\r\nenv=DEMO_PLAYER=Ada\r\nstdout=logs/game.log\r\nstderr=logs/game.log\r\n"},
      {"players_folder", "with its log in {LocalAppData}",
       "exe=game.exe\r\ncwd=save\r\nenv=DEMO_PLAYER=Ada\r\n"
       "stdout={LocalAppData}/Tollvane Self-Test/{run}/logs/game.log\r\n"
       "stderr={LocalAppData}/Tollvane Self-Test/{run}/logs/game.log\r\n"},
  };
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string startupText(const std::vector<StartupSeries>& series, std::string_view launcherName) {
  std::size_t runs = 0;
  for (const StartupSeries& one : series) runs = std::max(runs, one.pairs.size());
  std::string text = "\nstart-up, from start to exit, in turn with a minimal starter (KERNEL32 only, one "
                     "CreateProcessW), median of " + std::to_string(runs) + " runs each:\n";
  std::size_t labelColumn = 0;
  for (const StartupSeries& one : series) labelColumn = std::max(labelColumn, one.label.size());
  for (const StartupSeries& one : series) {
    std::string line = "  " + std::string(one.label) + std::string(labelColumn - one.label.size(), ' ') + "  ";
    if (one.error) {
      text += line + "not measured: " + *one.error + "\n";
      continue;
    }
    Medians m = mediansOf(one);
    text += line + std::string(launcherName) + " " + fixed(m.launcher, "%.3f") + " s, starter " +
            fixed(m.starter, "%.3f") + " s: " + fixed(m.ratio, "%.2f") + "x\n";
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> startupProperties(const std::vector<StartupSeries>& series) {
  std::vector<std::pair<std::string, std::string>> properties;
  for (const StartupSeries& one : series) {
    const std::string prefix = "startup." + std::string(one.name) + ".";
    if (one.error) {
      properties.emplace_back(prefix + "error", *one.error);
      continue;
    }
    Medians m = mediansOf(one);
    properties.emplace_back(prefix + "runs", std::to_string(one.pairs.size()));
    properties.emplace_back(prefix + "launcher_s", fixed(m.launcher, "%.4f"));
    properties.emplace_back(prefix + "starter_s", fixed(m.starter, "%.4f"));
    properties.emplace_back(prefix + "ratio", fixed(m.ratio, "%.3f"));
  }
  return properties;
}

}  // namespace tollvane::selftest
