// Advice that works when followed: for each trap, the fix the tool suggests is applied to the
// manifest literally, and the tool then finds nothing more on that line.
#include <gtest/gtest.h>

#include "tests/check/check_folder.h"
#include "tests/support/json.h"

namespace tollvane::check {
namespace {

// One trap: a manifest with a mistake on `line`, and what the finding there must say.
struct AdviceCase {
  std::string name;
  std::string manifest;
  std::vector<std::string> files;  // relative; a trailing '/' makes a folder, else a program
  std::string code;
  // Counted from 1, as in the tool's report and in replacedLine.
  std::size_t line;
  std::string suggestedLine;       // the line the fix says to write; it then replaces `line`
  // Empty asks for nothing more, since an empty text is found in every message.
  std::string alsoSays;            // a further part of the finding's text
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const AdviceCase& c, std::ostream* out) { *out << c.name; }

// CheckFolderTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Advice : public CheckFolderTest, public ::testing::WithParamInterface<AdviceCase> {
 protected:
  // Runs the tool on the folder as it stands now, so a call after a rewritten manifest sees the
  // new text. The install root is fixed because some cases expect paths below `C:\Games\X` in the
  // fix or the message.
  std::vector<json::Value> findings() const {
    std::optional<json::Value> report = json::parse(run({"--format", "json", "--install-root", "C:\\Games\\X"}).standardOutput);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. Output
    // that does not parse still fails the test, and the empty list keeps the caller from reading a
    // missing report.
    EXPECT_TRUE(report);
    return report ? (*report)["findings"].items : std::vector<json::Value>{};
  }
};

// Copies the manifest line by line and puts `line` in place of line `number`, counted from 1. With
// number 2, `exe=game.exe\nevn=MODE=1\n` becomes `exe=game.exe\nenv=MODE=1\n`. The manifest must
// end with a line end, as each one in the table does, because the loop steps from one `\n` to the
// next.
std::string replacedLine(const std::string& manifest, std::size_t number, const std::string& line) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 1; start < manifest.size(); ++i) {
    std::size_t end = manifest.find('\n', start);
    out += (i == number ? line : manifest.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return out;
}

// Checks the advice in two runs over the same files: the first must report the trap and suggest
// the line, the second sees the manifest with that line written in.
TEST_P(Advice, FollowedLiterallyItClearsTheLine) {
  const AdviceCase& c = GetParam();
  // The files are laid out before the first run because some findings depend on them: in
  // typo_in_arg_file, `data/level1.map` must exist for the misspelt `data/level1.mpa` to be
  // matched to it.
  for (const std::string& file : c.files) {
    if (file.ends_with('/')) {
      std::filesystem::create_directories(folder / file);
    } else {
      writeProgram(file);
    }
  }
  writeManifest(c.manifest);
  const std::vector<json::Value> before = findings();
  // Code and line must both match; other findings may stand beside it in this first run.
  const auto finding = std::find_if(before.begin(), before.end(), [&](const json::Value& f) {
    return f["code"].text == c.code && f["line"].number == static_cast<double>(c.line);
  });
  // ASSERT stops the test here, since the lines below dereference the iterator.
  ASSERT_NE(finding, before.end()) << "no " << c.code << " on line " << c.line;
  // The backticks make the whole suggested line match, so a longer suggestion that merely contains
  // it does not pass.
  EXPECT_NE((*finding)["fix"].text.find("`" + c.suggestedLine + "`"), std::string::npos) << (*finding)["fix"].text;
  EXPECT_NE((*finding)["message"].text.find(c.alsoSays), std::string::npos) << (*finding)["message"].text;

  writeManifest(replacedLine(c.manifest, c.line, c.suggestedLine));
  // No finding of whatever severity may remain on the corrected line. Other lines may still carry
  // warnings or notes, but no error, so a fix cannot move the trouble elsewhere.
  for (const json::Value& after : findings()) {
    EXPECT_NE(after["line"].number, static_cast<double>(c.line)) << after["code"].text << ": " << after["message"].text;
    EXPECT_NE(after["severity"].text, "error") << after["code"].text << ": " << after["message"].text;
  }
}

// The last argument names each test after its case. GoogleTest accepts only letters, digits and
// underscores there and refuses duplicates, so a new case needs a unique name of that form.
INSTANTIATE_TEST_SUITE_P(
    Traps, Advice,
    ::testing::Values(
        AdviceCase{"blanks_around_equals", "exe = bin/game.exe\n", {"bin/game.exe"}, "TV020", 1, "exe=bin/game.exe",
                   "is not `exe`"},
        AdviceCase{"key_in_capitals", "EXE= game.exe\n", {"game.exe"}, "TV020", 1, "exe=game.exe", ""},
        AdviceCase{"swapped_letters", "exe=game.exe\nevn=MODE=1\n", {"game.exe"}, "TV025", 2, "env=MODE=1",
                   "surely meant `env`"},
        AdviceCase{"letter_missing", "exe=game.exe\nstdot=out.txt\n", {"game.exe"}, "TV025", 2, "stdout=out.txt", ""},
        AdviceCase{"plural", "exe=game.exe\nargs=C:\\Tools\\x.cfg\n", {"game.exe"}, "TV025", 2, "arg=C:\\Tools\\x.cfg", ""},
        AdviceCase{"quoted_exe", "exe=\"bin/game.exe\"\n", {"bin/game.exe"}, "TV026", 1, "exe=bin/game.exe",
                   "the path includes them"},
        AdviceCase{"quoted_arg", "exe=game.exe\narg=\"C:\\Games\\X\\data\\game.cfg\"\n", {"game.exe"}, "TV026", 2,
                   "arg=C:\\Games\\X\\data\\game.cfg", ""},
        AdviceCase{"quoted_env_value", "exe=game.exe\nenv=MODE=\"fast\"\n", {"game.exe"}, "TV026", 2, "env=MODE=fast",
                   "the game receives them"},
        AdviceCase{"typo_in_arg_file", "exe=game.exe\narg=data/level1.mpa\n", {"game.exe", "data/level1.map"}, "TV034", 2,
                   "arg=data/level1.map", "looks like a file"},
        AdviceCase{"switch_as_arg", "exe=game.exe\narg=-windowed\n", {"game.exe"}, "TV030", 2, "verbatim=-windowed",
                   "looks like a switch"},
        AdviceCase{"quoted_verbatim", "exe=game.exe\nverbatim=\"-title=A B\"\n", {"game.exe"}, "TV026", 2,
                   "verbatim=-title=A B", "the game receives them"},
        AdviceCase{"blank_before_verbatim", "exe=game.exe\nverbatim= -windowed\n", {"game.exe"}, "TV035", 2,
                   "verbatim=-windowed", "part of the argument"},
        AdviceCase{"misspelt_verbatim", "exe=game.exe\nverbatum=-windowed\n", {"game.exe"}, "TV025", 2,
                   "verbatim=-windowed", ""},
        AdviceCase{"forward_in_capitals", "exe=game.exe\nforward=Arguments\n", {"game.exe"}, "TV028", 2,
                   "forward=arguments", "surely meant `arguments`"},
        AdviceCase{"forward_shortened", "exe=game.exe\nforward=args\n", {"game.exe"}, "TV028", 2, "forward=arguments",
                   "surely meant `arguments`"},
        AdviceCase{"forward_key_in_capitals", "exe=game.exe\nFORWARD=arguments\n", {"game.exe"}, "TV020", 2,
                   "forward=arguments", ""},
        AdviceCase{"output_against_working_directory", "exe=bin/game.exe\ncwd=bin\nstdout=logs/out.txt\n",
                   {"bin/game.exe", "logs/"}, "TV050", 3, "stdout=../logs/out.txt",
                   "resolved against the working directory `C:\\Games\\X\\bin`"}),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return info.param.name; });

// Advice that must not be given: an INI comment is not a key to bring back, and a misspelling is
// read with swaps counted as one edit (`evn` is `env`, not `exe`).
TEST_F(CheckFolderTest, NoAdviceThatInvitesAnOldLineBack) {
  writeProgram("game.exe");
  // By the swap rule `evn` is one edit from `env` and two from `exe`. Were a swap two edits, both
  // would be two away and the suggestion could fall on either.
  writeManifest("; exe=old/game.exe\nexe=game.exe\nevn=A=1\n");
  std::optional<json::Value> report = json::parse(run({"--format", "json"}).standardOutput);
  ASSERT_TRUE(report);
  const std::vector<json::Value>& findings = (*report)["findings"].items;
  // Stops before the indexing below if the count is off: the first finding belongs to the `;`
  // line, the second to `evn`.
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0]["code"].text, "TV024");
  EXPECT_EQ(findings[0]["message"].text.find("`exe`"), std::string::npos) << findings[0]["message"].text;
  EXPECT_EQ(findings[0]["message"].text.find("did you mean"), std::string::npos) << findings[0]["message"].text;
  EXPECT_EQ(findings[0]["fix"].text, "start comments with `#`");
  EXPECT_NE(findings[1]["fix"].text.find("`env=A=1`"), std::string::npos) << findings[1]["fix"].text;
}

}  // namespace
}  // namespace tollvane::check
