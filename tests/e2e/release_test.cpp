// make dist's zip: the same bytes every time, the files a studio needs with their checksums, and a
// launcher that starts a game from the unpacked folder.
#include <algorithm>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

// A final newline adds no empty entry: "a\nb\n" gives a and b, while "a\n\nb" keeps the empty line
// between them. A last line without a newline is kept as well.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

class ReleaseTest : public LauncherTest {
 protected:
  // The script gets the output folder as its argument and the two build folders through the
  // environment. Each call needs its own output folder and log, or the second run would overwrite
  // what the first is compared by.
  CommandResult dist(const std::filesystem::path& out, const std::filesystem::path& log) {
    return runCommand({"bash", (paths.scripts / "dist").string(), out.string()}, log,
                      {{"TOLLVANE_WINDOWS_BUILD", paths.windowsBuild.string()},
                       {"TOLLVANE_LINUX_BUILD", linuxBuild().string()}});
  }
  // Where `make release` puts the Linux tollvane-check.
  std::filesystem::path linuxBuild() const { return paths.source / "build" / "release"; }
};

// The steps build on each other: two runs of the script, the list of entries, unpacking,
// checksums, README, and last a start from the unpacked folder. A step that later ones depend on
// uses ASSERT, so a failed script or unzip ends the test with its output.
TEST_F(ReleaseTest, ZipIsReproducibleCompleteAndItsLauncherRunsFromTheUnpackedFolder) {
  std::filesystem::path folder = testFolder();
  std::string name = std::string("tollvane-") + TOLLVANE_E2E_VERSION;
  CommandResult first = dist(folder / "first", folder / "first.log");
  ASSERT_TRUE(first.succeeded()) << first.output;
  CommandResult second = dist(folder / "second", folder / "second.log");
  ASSERT_TRUE(second.succeeded()) << second.output;
  std::filesystem::path zip = folder / "first" / (name + ".zip");
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both zips' bytes on a failure.
  EXPECT_TRUE(readWholeFile(zip) == readWholeFile(folder / "second" / (name + ".zip"))) << "two runs, two zips";

  // With -Z1 unzip prints bare entry names, one per line, with no header or totals to strip.
  CommandResult listed = runCommand({"unzip", "-Z1", zip.string()}, folder / "list.txt");
  ASSERT_TRUE(listed.succeeded()) << listed.output;
  std::vector<std::string> expected = {"LICENSE", "README.txt", "SHA256SUMS", "tollvane.exe"};
  // The checker and tollvane-start.exe are expected only if they were built, so the list has four
  // to seven entries.
  if (std::filesystem::exists(paths.windowsBuild / "tollvane-check.exe")) expected.push_back("tollvane-check.exe");
  if (std::filesystem::exists(paths.windowsBuild / "tollvane-start.exe")) expected.push_back("tollvane-start.exe");
  if (std::filesystem::exists(linuxBuild() / "tollvane-check")) expected.push_back("tollvane-check");
  for (std::string& entry : expected) entry = name + "/" + entry;
  // The listing itself is not sorted, so the zip must store its entries in byte order: capitals
  // before small letters, and tollvane-check before tollvane.exe because a hyphen sorts before a
  // dot. An entry for the folder alone would also fail the comparison.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines(listed.output), expected);

  std::filesystem::path unpacked = folder / "unpacked";
  CommandResult unzipped = runCommand({"unzip", "-q", zip.string(), "-d", unpacked.string()}, folder / "unzip.log");
  ASSERT_TRUE(unzipped.succeeded()) << unzipped.output;
  std::filesystem::path release = unpacked / name;
  // The second sh fills $0 and the folder arrives as $1, so no character in its path is read as
  // shell syntax. The cd lets the relative names in SHA256SUMS resolve, and --strict makes a
  // malformed line fail the check.
  CommandResult checked =
      runCommand({"sh", "-c", "cd \"$1\" && sha256sum --check --strict SHA256SUMS", "sh", release.string()},
                 folder / "sha256.log");
  EXPECT_TRUE(checked.succeeded()) << checked.output;
  // The checksums only show that the zip agrees with itself; this ties its launcher to the one the
  // rest of the suite runs.
  EXPECT_TRUE(readWholeFile(release / "tollvane.exe") == readWholeFile(paths.launcher()));
  EXPECT_TRUE(readWholeFile(release / "LICENSE").starts_with("MIT License\n"));

  // README.txt: the manifest reference, how to check a folder and all six messages, without the
  // page's screenshots, markers and links to pages the zip does not hold.
  std::string readme = readWholeFile(release / "README.txt");
  for (std::string_view text : {"installer\\launch.txt", "| `exe`", "| `stderr`", "Worked example",
                                "the system's error text and code", "| no folder |",
                                "The game has not been built yet. / Run Tollvane Setup again to finish the installation.",
                                "launch.txt names no game executable", "*path* is missing.", "Could not start *path*",
                                "Exit status: 0", "tollvane-check --help", "MIT"}) {
    EXPECT_NE(readme.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(readme.find("<!--"), std::string::npos);
  EXPECT_EQ(readme.find("!["), std::string::npos) << "no screenshots in a text file";
  // These two characters join the text and target of a Markdown link, so finding them anywhere
  // means a link was left in.
  EXPECT_EQ(readme.find("]("), std::string::npos) << "no links in a text file";
  EXPECT_EQ(readme.find("docs/"), std::string::npos) << "no paths into the source's documentation";

  // The unpacked folder made a game folder: what an installer does with the release.
  std::filesystem::create_directories(release / "bin");
  std::filesystem::copy_file(probe(), release / "bin" / "probe.exe");
  std::filesystem::create_directories(release / "installer");
  // The path is relative to the folder that holds tollvane.exe, not to installer, where the
  // manifest lies.
  writeFile(release / "installer" / "launch.txt", "exe=bin/probe.exe\n");
  ExitStatus status = runProcess(SharedSessions::get().wine().command({(release / "tollvane.exe").string()}),
                                 std::chrono::seconds(60));
  EXPECT_EQ(status.code, 0);
  // The exit code above does not show that the game ran; the report does, and it appears beside
  // the probe in bin.
  EXPECT_TRUE(waitForReport(release / "bin" / "report.txt")) << "the game did not start";
}

}  // namespace
}  // namespace tollvane::e2e
