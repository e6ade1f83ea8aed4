// The game's life after the start, in one table from which every form of the report takes it: the
// text report's lines, the JSON members of `launch` (and their schema's descriptions, which the
// pipeline tests hold to this table), and the SARIF manifest artifact's properties.
#include "check/output.h"

#include "check/report_text.h"
#include "launcher/output_files.h"
#include "platform/paths.h"

namespace tollvane::check {
namespace {

std::vector<std::string> waitsText(const LaunchView& launch) {
  return {launch.waits ? "for the game and every process it starts, then exits with the exit status of the process it "
                        "started (wait=game)"
                      : "no: the launcher exits 0 as soon as the game has started"};
}

std::vector<std::string> watchesText(const LaunchView& launch) {
  if (!launch.watchSeconds) return {"no"};
  return {"the first " + std::to_string(*launch.watchSeconds) +
          " s: a game that ends in them with a failure status gets a box (message 7), and its status is the "
          "launcher's exit status"};
}

// The renames of one log, as the launcher makes them: the oldest first, the log itself last.
void addRenames(std::vector<std::string>& lines, const std::optional<OutputFile>& file, unsigned keep) {
  if (!file || file->keptAs.empty()) return;
  for (const LogRename& rename : keepRenames(file->path, keep)) {
    lines.push_back(rename.from.text() + " -> " + std::string(fileName(rename.to.view()).value_or(rename.to.view())));
  }
}

std::vector<std::string> keepsText(const LaunchView& launch) {
  if (launch.keeps == 0) return {"no earlier session's log: each start cuts the output files"};
  std::vector<std::string> lines = {std::to_string(launch.keeps) +
                                    (launch.keeps == 1 ? " earlier session's log" : " earlier sessions' logs") +
                                    ", renamed before the start opens the files (the oldest first, those that are there)"};
  addRenames(lines, launch.standardOutput, launch.keeps);
  addRenames(lines, launch.standardError, launch.keeps);
  return lines;
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

constexpr LifeMember kLifeMembers[] = {
    {"Waits:", "waits",
     "Whether a wait=game line makes the launcher stay until the game and every process it starts have ended, and "
     "exit with the exit status of the process it started.",
     waitsText, [](const LaunchView& launch) { return jsonBool(launch.waits); }},
    {"Watches:", "watchSeconds",
     "The seconds of a watch= line (1 to 60): a game that ends in them with a failure status gets a box (message 7), "
     "and its status is the launcher's exit status; null without such a line.",
     watchesText,
     [](const LaunchView& launch) { return launch.watchSeconds ? std::to_string(*launch.watchSeconds) : std::string("null"); }},
    {"Keeps:", "keeps",
     "The earlier sessions' logs a keep= line keeps (0 to 9): before this start opens an output file, the existing one "
     "is renamed with the number 1 before its extension (game.1.log), each earlier one moved up by one, up to the count.",
     keepsText, [](const LaunchView& launch) { return std::to_string(launch.keeps); }},
};

}  // namespace

std::span<const LifeMember> lifeMembers() { return kLifeMembers; }

}  // namespace tollvane::check
