// Running a Windows program that is expected to show its failure box: the box is found on the
// suite's display, read from Wine's traces and closed with the keyboard, as a player would.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/e2e/wine_trace.h"
#include "tests/e2e/xvfb_session.h"

namespace tollvane::e2e {

struct BoxRun {
  ExitStatus exit;
  int windowsClosed = 0;             // windows with the box's caption that were found and closed
  bool exitedWhileBoxOpen = false;   // the program ended before anyone closed its box
  std::vector<TracedString> texts;   // one per box opened, from trace+msgbox
  std::vector<std::string> windowTexts;  // one per box closed, read from the window (readWindow)
  // Relay lines, when relay tracing was asked for (arguments: owner, text, caption, style).
  std::vector<std::vector<RelayArgument>> messageBoxCalls;
  std::vector<std::vector<RelayArgument>> createProcessCalls;
};

struct BoxRunOptions {
  // +relay for MessageBoxW and CreateProcessW too. Off for very long paths: a relay line over
  // about 1020 bytes aborts the traced program.
  bool relay = true;
  bool traceLoads = false;  // +loaddll: every module loaded, with its path
  bool traceModules = false;  // +module: every DLL search, with the folders searched
  std::filesystem::path traceFile;  // where Wine's standard error goes
  std::string caption = "Tollvane";  // the box's caption, exactly
  // tests/programs/read_box.exe under Wine, with the caption and an output file still to be added:
  // each box's whole text is then read from its window before it is closed, where the trace
  // would show only the start of a long text.
  std::optional<ProcessOptions> readWindow = std::nullopt;
};

BoxRun runAndCloseBoxes(ProcessOptions options, const XvfbSession& display, const BoxRunOptions& boxOptions);

}  // namespace tollvane::e2e
