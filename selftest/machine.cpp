/*
 * Turns a filled-in Machine's two long-path facts into the words that the reports show.
 */
#include "selftest/machine.h"

namespace tollvane::selftest {

std::string longPathText(const Machine& machine) {
  std::string text = machine.longPathsEnabled ? "on" : "off";
  // Without a known effect the setting stands alone: "on" or "off".
  if (machine.longPathsInEffect && *machine.longPathsInEffect != machine.longPathsEnabled) {
    text += *machine.longPathsInEffect ? " (but still on for programs started now, until Windows restarts)"
                                       : " (but not yet in effect, until Windows restarts)";
  }
  return text;
}

}  // namespace tollvane::selftest
