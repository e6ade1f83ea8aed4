/*
 * Compares what was seen of a case with what the case expects and words each difference as a line.
 * differences is the way in: a run error is returned alone, otherwise one vector, found, is handed
 * through compareGame, compareBox and the checks for the case's extra. These only append to it, so
 * an empty vector at the end is a pass. expectedBox builds the wanted box from the same text
 * functions as the launcher's messages, while shown and mismatchLine keep long or unprintable
 * values readable.
 */
#include "selftest/verdict.h"

#include <cstdio>

#include "launcher/messages.h"
#include "platform/paths.h"
#include "platform/wide.h"

namespace tollvane::selftest {
namespace {

// The UTF-8 sequence's length at the start of `text`, 1 for a byte that starts none.
std::size_t sequenceLength(std::string_view text) {
  // The text must not be empty, as its first byte is read unchecked.
  unsigned char lead = static_cast<unsigned char>(text[0]);
  // Only the lead byte is judged; the bytes after it are not checked. 0xE2 gives 3, while a
  // continuation byte (0x80 to 0xBF) gives 1.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence that the end of the text cuts short counts as 1, so a caller can step on by the
  // result without passing the end.
  return length <= text.size() ? length : 1;
}

// The start and the end of a long text, cut between characters.
std::string cutToLimit(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // With a limit of 160 and 200 bytes, head is 80 and tail is 120, and the marker says 40 bytes.
  // Both are then moved off continuation bytes, head back and tail forward, so a character on a
  // cut is left out whole and counted in the marker. The marker itself comes on top of the limit.
  std::size_t head = limit / 2;
  while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) --head;
  std::size_t tail = text.size() - limit / 2;
  while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80) ++tail;
  return std::string(text.substr(0, head)) + "…(" + std::to_string(text.size() - head - (text.size() - tail)) +
         " bytes)…" + std::string(text.substr(tail));
}

std::string nameOf(std::string_view entry) {
  // The search starts at 1 because Windows keeps entries whose name begins with an equals sign:
  // "=C:=C:\Games" has the name "=C:" and the value "C:\Games". valueOf must split at the same
  // place.
  std::size_t equals = entry.find('=', 1);
  return std::string(entry.substr(0, equals == std::string_view::npos ? entry.size() : equals));
}

std::string valueOf(std::string_view entry) {
  std::size_t equals = entry.find('=', 1);
  return equals == std::string_view::npos ? std::string() : std::string(entry.substr(equals + 1));
}

// The name order works on UTF-16 units, while entries are held in UTF-8, so names are converted
// before each comparison.
std::u16string unitsOf(std::string_view text) {
  std::u16string units;
  appendWideUnits(units, text);
  return units;
}

bool sameName(std::string_view left, std::string_view right, rules::NameCompare compare) {
  // With an order that ignores case, "Path" and "PATH" are the same name. Where the spelling
  // matters too, the caller compares the strings as well.
  return compare(unitsOf(left), unitsOf(right)) == rules::NameOrder::Equal;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + shown(items[i], 120);
  return out + "]";
}

void compareArguments(std::string_view reader, const std::vector<std::string>& expected,
                      const std::vector<std::string>& actual, std::vector<std::string>& found) {
  if (expected.size() != actual.size()) {
    // With one argument missing, every later index would be off by one, so the whole list is shown
    // once instead of a line for each index.
    found.push_back("argv (" + std::string(reader) + "): expected " + std::to_string(expected.size()) +
                    " arguments, got " + std::to_string(actual.size()) + ": " + joined(actual));
    return;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      found.push_back(mismatchLine("argv[" + std::to_string(i) + "] (" + std::string(reader) + ")", expected[i], actual[i]));
    }
  }
}

void compareEnvironment(const GameExpectation& game, const Observation& seen, const probe::ProbeReport& report,
                        rules::NameCompare compare, std::vector<std::string>& found) {
  const std::vector<std::string>& block = report.environment;
  // Gives every entry of that name, not just the first, so that duplicates can be told from a
  // single entry. The pointers lead into the report's own list, which must outlive them and stay
  // unchanged.
  auto matching = [&](std::string_view name) {
    std::vector<const std::string*> entries;
    for (const std::string& entry : block) {
      if (sameName(nameOf(entry), name, compare)) entries.push_back(&entry);
    }
    return entries;
  };
  auto expectedHere = [&](std::string_view name) {
    for (std::string_view entry : game.environment) {
      if (sameName(nameOf(entry), name, compare)) return true;
    }
    return false;
  };
  for (std::string_view entry : game.environment) {
    std::string name = nameOf(entry);
    std::vector<const std::string*> entries = matching(name);
    // At most one line for each expected entry, the most basic fault first: missing, repeated,
    // spelled otherwise, wrong value. The later tests read entries[0] and need the earlier ones to
    // have ruled out an empty list.
    if (entries.empty()) {
      found.push_back("environment: " + name + " is missing");
    } else if (entries.size() > 1) {
      found.push_back("environment: " + name + " is there " + std::to_string(entries.size()) + " times");
    } else if (nameOf(*entries[0]) != name) {
      found.push_back(mismatchLine("environment: the name of " + name, name, nameOf(*entries[0])));
    } else if (valueOf(*entries[0]) != valueOf(entry)) {
      found.push_back(mismatchLine("environment: " + name, valueOf(entry), valueOf(*entries[0])));
    }
  }
  if (game.environmentKept) {
    for (const std::string& entry : seen.launcherEnvironment) {
      std::string name = nameOf(entry);
      // A variable the case names itself may differ from the launcher's on purpose, and the loop
      // above has already judged it.
      if (expectedHere(name)) continue;
      std::vector<const std::string*> entries = matching(name);
      if (entries.empty()) {
        found.push_back("environment: the launcher's " + name + " is missing");
      } else if (valueOf(*entries[0]) != valueOf(entry)) {
        found.push_back(mismatchLine("environment: the launcher's " + name, valueOf(entry), valueOf(*entries[0])));
      }
    }
  }
  if (game.environmentExact) {
    for (const std::string& entry : block) {
      std::string name = nameOf(entry);
      bool known = expectedHere(name);
      // An entry is accounted for when either the case or the launcher's environment has its name;
      // values are not compared here.
      for (const std::string& given : seen.launcherEnvironment) known = known || sameName(nameOf(given), name, compare);
      if (!known) found.push_back("environment: " + name + " was not in the launcher's environment");
    }
  }
  if (game.environmentSorted) {
    for (std::size_t i = 1; i < block.size(); ++i) {
      // Anything but Less is reported, so two neighbours with equal names fail as well as two in
      // the wrong order. Only names are compared, without their values, and the first bad pair
      // ends the search.
      if (compare(unitsOf(nameOf(block[i - 1])), unitsOf(nameOf(block[i]))) != rules::NameOrder::Less) {
        found.push_back("environment: not in the order of names: " + shown(nameOf(block[i - 1])) + " before " +
                        shown(nameOf(block[i])));
        break;
      }
    }
  }
}

void compareStream(std::string_view label, std::string_view expectedKind, const probe::ProbeStream& stream,
                   std::string_view write, std::vector<std::string>& found) {
  auto described = [](std::string_view kind) {
    return kind == "char" ? std::string("the null device") : kind == "disk" ? std::string("a file") : std::string(kind);
  };
  if (stream.kind != expectedKind) {
    found.push_back(std::string(label) + ": expected " + described(expectedKind) + ", got " + described(stream.kind));
  }
  // An empty write means there is no write to judge, as for standard input.
  if (!write.empty() && write != "ok") found.push_back(std::string(label) + ": the game's write failed (" + std::string(write) + ")");
}

// An exit status as people write it: a small one in decimal, a Windows status in hexadecimal.
std::string statusText(int status) {
  // A status such as 0xC0000005 is negative as an int, so it fails the first test and is printed
  // as eight hexadecimal digits; 200 stays "200".
  if (status >= 0 && status < 0x10000) return std::to_string(status);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
  return hex;
}

void compareExit(int expected, const Observation& seen, std::string_view notExited, std::vector<std::string>& found) {
  // An empty optional is equal to no int, so a launcher that never exited always gets past this
  // line and is given the notExited text.
  if (seen.launcherExit == expected) return;
  found.push_back(seen.launcherExit ? "launcher exit status: expected " + statusText(expected) + ", got " +
                                          statusText(*seen.launcherExit)
                                    : std::string(notExited));
}

void compareGame(const GameExpectation& game, const CaseFolders& folders, const Observation& seen,
                 rules::NameCompare compare, std::vector<std::string>& found) {
  // The exit status and the boxes are judged first because they need no report. Everything after
  // the two returns below reads the report or takes a started game for granted.
  compareExit(game.launcherExit, seen, "the launcher did not exit", found);
  for (const SeenBox& box : seen.boxes) found.push_back("a box was shown: " + shown(box.text));
  if (seen.reportUnreadable) {
    found.push_back("the game's report is not whole");
    return;
  }
  if (!seen.report) {
    found.push_back("the game did not start (no report)");
    return;
  }
  const probe::ProbeReport& report = *seen.report;
  // An empty command line in the case means that it is not checked.
  if (!game.commandLine.empty()) {
    std::string expected = expandCommandLine(game.commandLine, folders);
    if (report.commandLine != expected) found.push_back(mismatchLine("command line", expected, report.commandLine));
  }
  std::vector<std::string> argv;
  for (std::string_view argument : game.argv) argv.push_back(expandPlaceholders(argument, folders));
  if (!report.crtArgv) {
    found.push_back("the probe did not report the C runtime's arguments");
  } else {
    compareArguments("C runtime", argv, *report.crtArgv, found);
  }
  // The C runtime's arguments are compared for every game, but this second reading, like the
  // startup flags further down, is left out for a game reached through a batch script.
  if (!game.throughBatchScript) compareArguments("CommandLineToArgvW", argv, report.argv, found);
  std::string directory = expandPlaceholders(game.directory, folders);
  if (report.currentDirectory != directory) found.push_back(mismatchLine("working directory", directory, report.currentDirectory));
  compareEnvironment(game, seen, report, compare, found);

  // 0x100 is STARTF_USESTDHANDLES, the flag that says the start passed standard handles.
  if (!game.throughBatchScript && (report.startupFlags & 0x100) == 0) {
    found.push_back("startup flags: the standard handles were not passed");
  }
  if (report.consoleWindow != "none") found.push_back("the game has a console window");
  compareStream("standard input", "char", report.standardInput, {}, found);
  if (report.stdinBytes != 0) found.push_back("standard input gave " + std::to_string(report.stdinBytes) + " bytes");
  compareStream("standard output", game.standardOutput, report.standardOutput, report.stdoutWrite, found);
  compareStream("standard error", game.standardError, report.standardError, report.stderrWrite, found);

  for (std::size_t i = 0; i < game.files.size(); ++i) {
    std::string path = expandPlaceholders(game.files[i].path, folders);
    // seen.files runs parallel to game.files by index, and an index past its end counts as a
    // missing file. The conditional makes a copy, whose life the reference extends to the end of
    // the round.
    const std::optional<std::string>& content = i < seen.files.size() ? seen.files[i] : std::nullopt;
    if (!content) {
      found.push_back("file " + path + " is missing");
    } else if (*content != game.files[i].bytes) {
      found.push_back(mismatchLine("file " + path, game.files[i].bytes, *content));
    }
  }
  for (std::size_t i = 0; i < game.absent.size(); ++i) {
    // Here an index past the end counts as absent, so a path is reported only when it was seen to
    // exist.
    if (i < seen.absentPresent.size() && seen.absentPresent[i]) {
      found.push_back(expandPlaceholders(game.absent[i], folders) + " exists, and must not");
    }
  }
}

void compareBox(const BoxExpectation& box, const CaseFolders& folders, const BoxTexts& texts, const Observation& seen,
                std::vector<std::string>& found) {
  SeenBox expected = expectedBox(box, folders, texts);
  if (seen.boxes.empty()) {
    // This line already tells whether the game started, which is why the check on a started game
    // further down is skipped when there was no box.
    found.push_back("no box was shown (" + std::string(seen.report ? "the game started" : "the game did not start") + ")");
  } else {
    if (seen.boxes.size() > 1) found.push_back(std::to_string(seen.boxes.size()) + " boxes were shown, not one");
    // Only the first box is compared; further ones are reported by their number alone.
    const SeenBox& first = seen.boxes.front();
    if (first.caption != expected.caption) found.push_back(mismatchLine("caption", expected.caption, first.caption));
    if (first.text != expected.text) found.push_back(mismatchLine("text", expected.text, first.text));
    // Both tests are needed: the first finds a button with the id of OK, the second makes sure
    // that nothing stands beside it.
    if (!first.okButton || first.buttons.size() != 1) found.push_back("buttons: expected OK alone, got " + joined(first.buttons));
    if (!first.icon) found.push_back("the box shows no icon");
  }
  compareExit(box.launcherExit, seen, "the launcher did not exit after its box was closed", found);
  // Message 7 tells of a game that started and stopped; every other box of one that never started.
  if (box.message != 7 && seen.report && !seen.boxes.empty()) found.push_back("the game started, and must not");
  for (std::size_t i = 0; i < box.created.size(); ++i) {
    std::string path = expandPlaceholders(box.created[i].path, folders);
    // In a box case seen.files follows box.created by index, not the files of a game.
    const std::optional<std::string>& content = i < seen.files.size() ? seen.files[i] : std::nullopt;
    if (!content) {
      found.push_back("file " + path + " was not created");
    } else if (*content != box.created[i].bytes) {
      found.push_back(mismatchLine("file " + path, box.created[i].bytes, *content));
    }
  }
  for (const std::string& change : seen.folderChanges) found.push_back("game folder: " + change);
}

void comparePlanted(const PlantedDllRun& planted, std::vector<std::string>& found) {
  // Reported whatever the control did, as a planted DLL in the launcher is a failure by itself.
  for (const std::string& name : planted.loadedByLauncher) found.push_back("the launcher loaded the planted " + name);
  // Only a control that loaded a planted DLL shows that the names are the ones a box loads here.
  if (planted.loadedByControl.empty()) {
    found.push_back("a box shown without protection loaded none of the planted DLLs either, so the check proves "
                    "nothing on this system" +
                    (planted.controlError ? " (the control: " + *planted.controlError + ")" : std::string()));
  }
}

}  // namespace

SeenBox expectedBox(const BoxExpectation& box, const CaseFolders& folders, const BoxTexts& texts) {
  if (box.message == 7) {
    // The frame of message 7 with the status's sentence and the status as the case writes it.
    std::string text;
    std::string_view frame = textOf(texts, BoxText::Stopped);
    // One pass over the frame, copying byte by byte between placeholders. Text put in is not
    // searched again, so a brace in the system's sentence or in the status stays as it is.
    for (std::size_t i = 0; i < frame.size();) {
      if (frame.substr(i).starts_with("{error}")) {
        text += box.reason ? textOf(texts, *box.reason) : std::string();
        // The steps are the lengths of the placeholders, 7 for {error} and 8 for {status}, and
        // must change with them.
        i += 7;
      } else if (frame.substr(i).starts_with("{status}")) {
        text += box.status;
        i += 8;
      } else {
        text += frame[i++];
      }
    }
    SeenBox expected;
    expected.caption = textOf(texts, BoxText::Caption);
    expected.text = std::move(text);
    return expected;
  }
  std::string path = expandPlaceholders(box.path, folders);
  std::string error;
  // A fixed message goes before a system error code; with neither, the error text stays empty.
  if (box.fixed != nullptr) {
    error = errorText(SystemError::fromMessage(*box.fixed));
  } else if (box.osError != 0) {
    error = errorText(SystemError::fromOsCode(box.osError));
  }
  LaunchFailure failure{box.message, {}, error};
  // Only messages 5 and 6 are given a path here; for the others failure.path stays empty.
  if (box.message == 5 || box.message == 6) displayPath(path, failure.path);
  SeenBox expected;
  expected.caption = textOf(texts, BoxText::Caption);
  expected.text = failureText(failure, texts);
  return expected;
}

std::vector<std::string> differences(const Case& row, const CaseFolders& folders, const BoxTexts& texts,
                                     const Observation& seen, rules::NameCompare compare) {
  // Without a proper run the other fields hold just their defaults, and comparing them would bury
  // the real reason under false differences.
  if (seen.runError) return {*seen.runError};
  std::vector<std::string> found;
  if (row.game) compareGame(*row.game, folders, seen, compare, found);
  if (row.box) compareBox(*row.box, folders, texts, seen, found);
  if (seen.gameStillRan) {
    found.push_back("the game still ran when the case's time was up, " + std::to_string(kCaseGameSeconds) +
                    " s after the launcher exited: the self-test ended it");
  }
  for (const std::string& problem : seen.startProblems) found.push_back(problem);
  // The flag is false until the runner sets it, so an order of exits that was not recorded counts
  // as a difference.
  if (row.extra == Extra::LauncherOutlivesGame && !seen.gameEndedBeforeLauncher) {
    found.push_back("the launcher exited before the game had ended");
  }
  if (row.extra == Extra::LauncherOutlivesChild && !seen.childEndedBeforeLauncher) {
    found.push_back("the launcher exited before the program the game started had ended");
  }
  if (row.extra == Extra::GameOutlivesLauncher) {
    if (seen.gameEndedBeforeLauncher) found.push_back("the launcher waited for the game to end");
    if (!seen.gameEnded) found.push_back("the game did not run to its end");
  }
  if (row.extra == Extra::PlantedDlls) {
    if (seen.planted) {
      comparePlanted(*seen.planted, found);
    } else {
      // A check that left no result is itself a difference, so the case cannot pass by skipping
      // it.
      found.push_back("the planted DLLs were not checked");
    }
  }
  return found;
}

std::string shown(std::string_view text, std::size_t limit) {
  std::string escaped;
  // Escaping comes before cutting, so the limit applies to the escaped text: 100 line feeds become
  // 200 bytes and are cut at the default 160.
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text.front());
    std::size_t length = sequenceLength(text);
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && length == 1)) {
      // A stray byte of 0x80 or above is written as \xNN, which keeps it from spoiling the
      // characters around it. The buffer needs four characters and the closing zero.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      escaped += hex;
    } else {
      escaped += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return "\"" + cutToLimit(escaped, limit) + "\"";
}

std::string mismatchLine(std::string_view label, std::string_view expected, std::string_view actual) {
  // Equal texts give an empty line, so callers compare first and add a line only for a real
  // difference.
  if (expected == actual) return {};
  std::string line = std::string(label) + ": expected " + shown(expected) + ", got " + shown(actual);
  if (expected.size() <= 160 && actual.size() <= 160) return line;
  // Counts the bytes both texts share, up to the end of the shorter one when it is the start of
  // the other. With the first difference at byte 200, both are shown from byte 180, or a little
  // earlier if that would split a character.
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Show both from a little before the first difference.
  std::size_t from = at > 20 ? at - 20 : 0;
  while (from > 0 && (static_cast<unsigned char>(expected[from]) & 0xC0) == 0x80) --from;
  // from is never past at, so it lies within both texts and substr cannot throw. The bytes before
  // at are equal, so a character's start found in expected holds for actual too.
  return std::string(label) + ": differs from byte " + std::to_string(at) + " of " + std::to_string(expected.size()) +
         ": expected " + shown(expected.substr(from), 80) + ", got " + shown(actual.substr(from), 80);
}

}  // namespace tollvane::selftest
