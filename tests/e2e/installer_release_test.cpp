// A studio's releases through make installers, as its players meet them: a release installed over
// an earlier one leaves exactly its own files, a downgrade does what the framework does, and the
// uninstaller leaves nothing of either (the publisher's folder too, when empty) but the player's
// own folders; the language chosen in a silent install is the box's; the studio's
// redistributable runs first, with its switches, unless it is there already, and each of its
// documented exit statuses is handled; names in Polish and Japanese; settings no installer can
// carry are refused before anything is built.
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "tests/e2e/suite.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

enum class Kind { Nsis, Msi, Inno };

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Nsis: return "nsis";
    case Kind::Msi: return "msi";
    case Kind::Inno: return "inno";
  }
  return "";
}

// The files of a release, by their path below the game folder.
using Files = std::map<std::string, std::string>;

std::set<std::string> namesOf(const Files& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

void writeWithFolders(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  writeFile(path, bytes);
}

// Every regular file below `root`, by its path with / between the folders.
std::set<std::string> listing(const std::filesystem::path& root) {
  std::set<std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) files.insert(it->path().lexically_relative(root).generic_string());
  }
  return files;
}

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "  " + name + "\n";
  return text;
}

// What each kind adds to the game's files at the top of the folder: the launcher, its licence,
// and the framework's uninstaller.
std::set<std::string> installedNames(Kind kind, const Files& release, const std::string& launcher) {
  std::set<std::string> names = namesOf(release);
  names.insert(launcher);
  names.insert("tollvane-LICENSE.txt");
  if (kind == Kind::Nsis) names.insert("uninstall.exe");
  if (kind == Kind::Inno) names.insert({"unins000.exe", "unins000.dat"});
  return names;
}

class ReleaseInstallerTest : public LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    folder_ = testFolder();
    std::filesystem::create_directories(driveC() / "Setup");
  }

  void TearDown() override {
    // Whatever a failed test left installed goes, so that the next run starts clean.
    for (const auto& [key, kind] : installed_) uninstall(kind, key);
    for (const std::filesystem::path& leftover : cleanUp_) std::filesystem::remove_all(leftover);
  }

  std::filesystem::path driveC() const { return SharedSessions::get().wine().prefix() / "drive_c"; }

  // C:\... as the Linux path of the prefix.
  std::filesystem::path onDriveC(const std::string& windowsPath) const {
    std::string relative = windowsPath.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return driveC() / relative;
  }

  // The player's own local folder (%LOCALAPPDATA%) in the prefix.
  std::filesystem::path localAppData() const {
    for (const auto& user : std::filesystem::directory_iterator(driveC() / "users")) {
      if (user.path().filename() != "Public") return user.path() / "AppData" / "Local";
    }
    return {};
  }

  // A 64-bit Windows program under the suite's Wine, in a UTF-8 locale (Wine reads non-ASCII
  // arguments and file names in the Unix locale's character set), on the suite's display, as on a
  // player's machine: msiexec /qn refusing an install still tries a box, and one tried without a
  // display leaves Wine's desktop without one for the rest of the session.
  ExitStatus wine(const std::vector<std::string>& command, const std::string& log,
                  const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    return run(SharedSessions::get().wine().command(command), log, environment);
  }

  // A 32-bit one (Inno Setup's setups, which need the display too).
  ExitStatus wine32(const std::vector<std::string>& command, const std::string& log,
                    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    return run(SharedSessions::get().wine().command32(command), log, environment);
  }

  ExitStatus run(ProcessOptions options, const std::string& log,
                 const std::vector<std::pair<std::string, std::string>>& environment) {
    options.setEnvironment.insert(options.setEnvironment.end(),
                                  {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"},
                                   {"DISPLAY", SharedSessions::get().display().display()}});
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    options.standardOutput = folder_ / (log + ".out");
    options.standardError = folder_ / (log + ".err");
    return runProcess(options, 3min);
  }

  struct Release {
    std::string name;       // INSTALLERS_NAME
    std::string publisher;  // INSTALLERS_PUBLISHER
    std::string version;
    std::string scope;      // INSTALLERS_SCOPE
    Files files;
    std::filesystem::path launcher;  // the launcher packed, under the name it is installed as
    std::vector<std::pair<std::string, std::string>> settings = {};  // more INSTALLERS_ settings
  };

  // make installers for `release`, of one kind, into a folder of its own; the installer is copied
  // to C:\Setup as from a player's download folder, and its Windows path returned.
  std::string build(Kind kind, const Release& release) {
    const std::string label = std::string(kindName(kind)) + "-" + release.version;
    std::filesystem::path game = folder_ / ("game " + label);
    std::filesystem::remove_all(game);
    for (const auto& [name, bytes] : release.files) {
      if (name == "bin/game.exe") {
        std::filesystem::create_directories(game / "bin");
        std::filesystem::copy_file(probe(), game / name);
      } else {
        writeWithFolders(game / name, bytes);
      }
    }
    std::filesystem::path buildFolder = folder_ / "studio build";
    const std::string launcher = release.launcher.filename().string();
    writeWithFolders(buildFolder / "CMakeCache.txt", "TOLLVANE_ORIGINAL_FILENAME:STRING=" + launcher + "\n");
    std::filesystem::copy_file(release.launcher, buildFolder / launcher, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::path out = folder_ / ("installers " + label);
    std::vector<std::pair<std::string, std::string>> settings = {
        {"TOLLVANE_WINDOWS_BUILD", buildFolder.string()},
        {"INSTALLERS_GAME_FOLDER", game.string()},
        {"INSTALLERS_NAME", release.name},
        {"INSTALLERS_PUBLISHER", release.publisher},
        {"INSTALLERS_VERSION", release.version},
        {"INSTALLERS_SCOPE", release.scope},
        {"INSTALLERS_KINDS", kindName(kind)},
        {"INSTALLERS_PREREQUISITES", ""},
        {"WINEPREFIX", SharedSessions::get().wine().prefix().string()}};
    settings.insert(settings.end(), release.settings.begin(), release.settings.end());
    CommandResult built = runCommand({"bash", (paths.scripts / "installers").string(), out.string()},
                                     folder_ / (label + ".log"), settings, 5min);
    EXPECT_TRUE(built.succeeded()) << built.output;
    buildOutput_ = built.output;
    const std::string base = launcher.substr(0, launcher.rfind('.'));
    const std::string file = kind == Kind::Nsis ? base + "-nsis.exe" : kind == Kind::Msi ? base + ".msi" : base + "-inno.exe";
    const std::string setup = label + "-" + file;
    std::error_code error;
    std::filesystem::copy_file(out / file, driveC() / "Setup" / setup, std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << out / file << ": " << error.message();
    return "C:\\Setup\\" + setup;
  }

  // A silent install; `target` empty: where the installer chooses (the earlier release's folder,
  // or its default). `options`: the framework's own, such as /LANG=sv.
  ExitStatus install(Kind kind, const std::string& setup, const std::string& target,
                     const std::vector<std::string>& options = {},
                     const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    if (!target.empty()) installed_[kind == Kind::Msi ? setup : target] = kind;
    switch (kind) {
      case Kind::Nsis: {
        // NSIS reads /D= only unquoted and last: an exact command line, through tollvane-start.
        std::string line = setup + " /S";
        for (const std::string& option : options) line += " " + option;
        if (!target.empty()) line += " /D=" + target;
        return startExactly(line, environment);
      }
      case Kind::Msi: {
        // A property's value in quotes after its =, as a player types it (Wine 10's msiexec, as
        // Windows', takes no "NAME=value" quoted whole, which Wine would make of an argument).
        std::string line = "C:\\windows\\system32\\msiexec.exe /i " + setup + " /qn";
        if (!target.empty()) line += " INSTALLDIR=\"" + target + "\"";
        for (const std::string& option : options) line += " " + option;
        return startExactly(line, environment);
      }
      case Kind::Inno: {
        std::vector<std::string> command = {setup, "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"};
        command.insert(command.end(), options.begin(), options.end());
        if (!target.empty()) command.push_back("/DIR=" + target);
        return wine32(command, "install", environment);
      }
    }
    return {};
  }

  // A Windows program started with exactly this command line, through tollvane-start's line file.
  ExitStatus startExactly(const std::string& line, const std::vector<std::pair<std::string, std::string>>& environment) {
    writeWithFolders(folder_ / "setup-line.txt", line + "\n");
    return wine({(paths.windowsBuild / "tollvane-start.exe").string(), "--line-file",
                 windowsPathOf(folder_ / "setup-line.txt")},
                "install", environment);
  }

  // The silent uninstall of what `key` installed: the folder for NSIS and Inno Setup, whose
  // uninstallers go on from a copy of themselves after the first process ends; the package for
  // the MSI.
  ExitStatus uninstall(Kind kind, const std::string& key) {
    ExitStatus status;
    if (kind == Kind::Msi) {
      status = wine({"msiexec", "/x", key, "/qn"}, "uninstall");
    } else {
      std::filesystem::path folder = onDriveC(key);
      const char* uninstaller = kind == Kind::Nsis ? "uninstall.exe" : "unins000.exe";
      if (!std::filesystem::exists(folder / uninstaller)) return {};
      status = kind == Kind::Nsis ? wine({key + "\\" + uninstaller, "/S"}, "uninstall")
                                  : wine32({key + "\\" + uninstaller, "/VERYSILENT", "/SUPPRESSMSGBOXES"}, "uninstall");
      auto deadline = std::chrono::steady_clock::now() + 60s;
      while (std::filesystem::exists(folder / uninstaller) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
      }
    }
    return status;
  }

  void forget(const std::string& key) { installed_.erase(key); }

  // Every Start menu entry of that name, wherever the framework puts it.
  std::vector<std::filesystem::path> shortcuts(const std::string& name) const {
    std::vector<std::filesystem::path> found;
    for (const char* top : {"users", "ProgramData"}) {
      std::error_code error;
      for (auto it = std::filesystem::recursive_directory_iterator(driveC() / top, error);
           it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == name + ".lnk") found.push_back(it->path());
      }
    }
    return found;
  }

  std::filesystem::path folder_;
  std::string buildOutput_;
  std::map<std::string, Kind> installed_;
  std::vector<std::filesystem::path> cleanUp_;
};

// --- Releases: an upgrade, a downgrade and the uninstall. ---

struct ReleaseCase {
  std::string name;
  Kind kind;
  std::string scope;
  std::string gameName;
  std::string publisher;
  std::string localName;  // a data file's name in the game's own language
};

void PrintTo(const ReleaseCase& releaseCase, std::ostream* out) { *out << releaseCase.name; }

const ReleaseCase kReleaseCases[] = {
    {"NsisPerMachine", Kind::Nsis, "per-machine", "Ashen Tide", "\xC5\x81\xC3\xB3" "d\xC5\xBA & S\xC3\xB6ner",
     "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85.txt"},
    {"NsisPerUser", Kind::Nsis, "per-user", "\xE7\x81\xB0\xE3\x81\xAE\xE6\xBD\xAE", "Kestrelmoor Games",
     "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.txt"},
    {"MsiPerMachine", Kind::Msi, "per-machine", "Ashen Tide", "\xC5\x81\xC3\xB3" "d\xC5\xBA & S\xC3\xB6ner",
     "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85.txt"},
    {"MsiPerUser", Kind::Msi, "per-user", "\xE7\x81\xB0\xE3\x81\xAE\xE6\xBD\xAE", "Kestrelmoor Games",
     "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.txt"},
    {"InnoPerMachine", Kind::Inno, "per-machine", "Ashen Tide", "\xC5\x81\xC3\xB3" "d\xC5\xBA & S\xC3\xB6ner",
     "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85.txt"},
    {"InnoPerUser", Kind::Inno, "per-user", "\xE7\x81\xB0\xE3\x81\xAE\xE6\xBD\xAE", "Kestrelmoor Games",
     "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.txt"},
};

class ReleaseTest : public ReleaseInstallerTest, public ::testing::WithParamInterface<ReleaseCase> {};

// Release 1.0.4 renames a pak, removes a file and adds one in a new folder; each install leaves
// exactly its release's files, in the folder the player chose below the publisher's, whose name,
// like the game's and a data file's, is Polish or Japanese.
TEST_P(ReleaseTest, UpgradeLeavesExactlyTheNewReleaseAndUninstallLeavesNothing) {
  const ReleaseCase& c = GetParam();
  const std::string manifest = "exe=bin/game.exe\n";
  const Files first = {{"installer/launch.txt", manifest},
                       {"bin/game.exe", ""},
                       {"Paks/AshenTide-Windows.pak", "pak 1.0.3\n"},
                       {"data/" + c.localName, "1.0.3\n"},
                       {"data/only-in-1.0.3.txt", "old\n"}};
  const Files second = {{"installer/launch.txt", manifest},
                        {"bin/game.exe", ""},
                        {"Paks/AshenTide-Windows-v2.pak", "pak 1.0.4\n"},
                        {"data/" + c.localName, "1.0.4\n"},
                        {"data/added in 1.0.4/new.txt", "new\n"}};
  Release older{c.gameName, c.publisher, "1.0.3", c.scope, first, paths.launcher()};
  Release newer{c.gameName, c.publisher, "1.0.4", c.scope, second, paths.launcher()};
  const std::string launcher = paths.launcher().filename().string();
  const std::string olderSetup = build(c.kind, older);
  ASSERT_FALSE(HasFailure());
  const std::string newerSetup = build(c.kind, newer);
  ASSERT_FALSE(HasFailure());

  // C:\Spiele is the player's; the publisher's folder below it is made by the install.
  const std::string publisherFolder = "C:\\Spiele\\" + c.publisher;
  const std::string target = publisherFolder + "\\" + c.gameName;
  std::filesystem::create_directories(driveC() / "Spiele");
  std::filesystem::remove_all(onDriveC(publisherFolder));
  cleanUp_.push_back(onDriveC(publisherFolder));
  // The player's own folders: a save, which no install or uninstall may touch.
  std::filesystem::path save = localAppData() / c.publisher / c.gameName / "Saved" / "slot1.sav";
  writeWithFolders(save, "the player's save\n");
  cleanUp_.push_back(localAppData() / c.publisher);
  const std::filesystem::path folder = onDriveC(target);

  ExitStatus status = install(c.kind, olderSetup, target);
  ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
  const std::set<std::string> before = listing(folder);
  EXPECT_EQ(before, installedNames(c.kind, first, launcher)) << joined(before);
  EXPECT_EQ(readWholeFile(folder / "tollvane-LICENSE.txt"), readWholeFile(paths.source / "LICENSE"));

  // The upgrade, without a folder: the installer finds the earlier release's.
  status = install(c.kind, newerSetup, "");
  ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
  if (c.kind == Kind::Msi) installed_[newerSetup] = c.kind;
  const std::set<std::string> after = listing(folder);
  EXPECT_EQ(after, installedNames(c.kind, second, launcher)) << "before:\n" << joined(before) << "after:\n" << joined(after);
  std::cout << target << ", " << c.name << ", 1.0.3:\n" << joined(before) << "after the upgrade to 1.0.4:\n" << joined(after);
  EXPECT_EQ(readWholeFile(folder / "data" / c.localName), "1.0.4\n");
  EXPECT_EQ(shortcuts(c.gameName).size(), 1u) << "one Start menu entry";
  std::filesystem::path reportFile = folder_ / "report.txt";
  ExitStatus launched = wine({target + "\\" + launcher}, "launch", {{"PROBE_REPORT", windowsPathOf(reportFile)}});
  EXPECT_EQ(launched.code, 0);
  std::optional<probe::ProbeReport> received = waitForReport(reportFile);
  ASSERT_TRUE(received) << "the upgraded game did not start";
  EXPECT_EQ(received->argv, (std::vector<std::string>{target + "\\bin\\game.exe"}));

  // The downgrade: NSIS and Inno Setup install what they are given, so the earlier release's
  // files replace the later one's; an MSI refuses a downgrade (MajorUpgrade), changing nothing.
  status = install(c.kind, olderSetup, "");
  if (c.kind == Kind::Msi) {
    EXPECT_NE(status.code, 0) << "the MSI installed an earlier release over a later one";
    EXPECT_EQ(listing(folder), after);
  } else {
    EXPECT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
    EXPECT_EQ(listing(folder), installedNames(c.kind, first, launcher)) << joined(listing(folder));
  }

  // The uninstall: nothing of either release, nor the publisher's folder, which is empty now; the
  // player's folder and save stay, and so does C:\Spiele.
  const std::string installedKey = c.kind == Kind::Msi ? newerSetup : target;
  status = uninstall(c.kind, installedKey);
  EXPECT_EQ(status.code, 0) << readWholeFile(folder_ / "uninstall.err");
  forget(installedKey);
  if (c.kind == Kind::Msi) forget(olderSetup);
  EXPECT_FALSE(std::filesystem::exists(folder)) << joined(listing(folder));
  EXPECT_FALSE(std::filesystem::exists(onDriveC(publisherFolder))) << "the publisher's empty folder stayed";
  EXPECT_TRUE(std::filesystem::is_directory(driveC() / "Spiele")) << "a folder the install did not make went";
  EXPECT_EQ(readWholeFile(save), "the player's save\n");
  EXPECT_TRUE(shortcuts(c.gameName).empty()) << "the Start menu entry stayed";
}

INSTANTIATE_TEST_SUITE_P(Releases, ReleaseTest, ::testing::ValuesIn(kReleaseCases),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) { return info.param.name; });

// --- The box in the language of a silent install. ---

class LanguageInstallTest : public ReleaseInstallerTest, public ::testing::WithParamInterface<Kind> {};

// A launcher with Swedish and German tables beside [default] (tests/support/swedish_messages.txt):
// a silent install with the framework's language switch writes language=sv after the shipped
// manifest; with the game then missing, the box speaks Swedish on an English display. A later
// install that names no language keeps the player's choice; a language the launcher has no table
// for is refused before anything is installed (Inno Setup takes an unknown /LANG= for none, as it
// documents).
TEST_P(LanguageInstallTest, SilentInstallInSwedishShowsTheBoxInSwedish) {
  const Kind kind = GetParam();
  const std::filesystem::path launcher = paths.windowsBuild / "tests" / "studio" / "ashen.exe";
  ASSERT_TRUE(built(launcher));
  // The shipped manifest ends without a line break: the language line comes on a line of its own.
  const std::string shipped = "exe=bin/game.exe\nlanguage=de";
  Release release{"Ashen Tide", "Kestrelmoor Games", "2.0.0", "per-user",
                  {{"installer/launch.txt", shipped}, {"bin/game.exe", ""}}, launcher};
  const std::string setup = build(kind, release);
  ASSERT_FALSE(HasFailure());
  const std::string target = "C:\\Spiele\\Kestrelmoor Games\\Ashen Tide " + std::string(kindName(kind));
  const std::filesystem::path folder = onDriveC(target);
  std::filesystem::remove_all(folder);
  cleanUp_.push_back(onDriveC("C:\\Spiele\\Kestrelmoor Games"));

  if (kind != Kind::Inno) {
    const std::string unknown = kind == Kind::Nsis ? "/LANG=fi" : "TOLLVANE_LANGUAGE=fi";
    ExitStatus refused = install(kind, setup, target, {unknown});
    EXPECT_NE(refused.code, 0) << "a language the launcher has no table for";
    EXPECT_FALSE(std::filesystem::exists(folder / "installer" / "launch.txt"));
  }

  const std::string swedish = kind == Kind::Msi ? "TOLLVANE_LANGUAGE=sv" : "/LANG=sv";
  ExitStatus status = install(kind, setup, target, {swedish});
  ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
  const std::string written = readWholeFile(folder / "installer" / "launch.txt");
  EXPECT_EQ(written, shipped + "\nlanguage=sv\n");
  std::cout << target << "\\installer\\launch.txt after a silent install in Swedish (" << kindName(kind) << "):\n"
            << written;

  std::filesystem::remove(folder / "bin" / "game.exe");
  ProcessOptions options = SharedSessions::get().wine().command({target + "\\ashen.exe"});
  options.setEnvironment.insert(options.setEnvironment.end(), {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
  BoxRun run = runAndCloseBoxes(options, SharedSessions::get().display(),
                                {.traceFile = folder_ / "box-trace.txt", .caption = "Ashen Tide"});
  EXPECT_EQ(run.exit.code, 1);
  ASSERT_EQ(run.texts.size(), 1u) << readWholeFile(folder_ / "box-trace.txt");
  EXPECT_EQ(run.texts[0].utf8(), target + "\\bin\\game.exe saknas.\n\nK\xC3\xB6r installationsprogrammet f\xC3\xB6r "
                                          "Ashen Tide igen f\xC3\xB6r att reparera spelet.");
  std::cout << "the box:\n" << run.texts[0].utf8() << "\n";

  // Installed again with no language named: the one chosen before.
  status = install(kind, setup, kind == Kind::Msi ? "" : target);
  ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
  EXPECT_EQ(readWholeFile(folder / "installer" / "launch.txt"), shipped + "\nlanguage=sv\n");
  EXPECT_TRUE(std::filesystem::exists(folder / "bin" / "game.exe"));
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageInstallTest, ::testing::Values(Kind::Nsis, Kind::Msi, Kind::Inno),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(kindName(info.param)); });

// --- The studio's redistributable. ---

class PrerequisiteTest : public ReleaseInstallerTest, public ::testing::WithParamInterface<Kind> {
 protected:
  // The value Microsoft documents for an installed Visual C++ runtime (x64), set or removed.
  void markRuntime(bool installed) {
    const std::string key = "HKLM\\SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x64";
    ExitStatus status = installed ? wine({"reg", "add", key, "/v", "Installed", "/t", "REG_DWORD", "/d", "1", "/f", "/reg:64"}, "reg")
                                  : wine({"reg", "delete", key, "/f", "/reg:64"}, "reg");
    if (installed) ASSERT_EQ(status.code, 0) << readWholeFile(folder_ / "reg.err");
  }

  void TearDown() override {
    markRuntime(false);
    ReleaseInstallerTest::TearDown();
  }
};

// vc_redist.x64.exe, a stand-in that records its command line and whether the game was in place
// (tests/programs/redist_standin.cpp), given with Microsoft's silent switches. NSIS and Inno
// Setup run it before any file of the game is in place, and go on after 0 (installed), 1638 (a
// newer one is there) and 3010 (installed, Windows must restart: the setup then ends with 3010);
// any other status stops the install with nothing installed; with the runtime marked installed it
// is not run at all.
TEST_P(PrerequisiteTest, RedistributableRunsFirstWithItsSwitchesUnlessPresent) {
  const Kind kind = GetParam();
  const std::filesystem::path standIn = folder_ / "redist" / "vc_redist.x64.exe";
  std::filesystem::create_directories(standIn.parent_path());
  std::filesystem::copy_file(paths.testProgram("redist_standin"), standIn);
  Release release{"Ashen Tide", "Kestrelmoor Games", "2.0.0", "per-machine",
                  {{"installer/launch.txt", "exe=bin/game.exe\n"}, {"bin/game.exe", ""}}, paths.launcher(),
                  {{"INSTALLERS_PREREQUISITES", "\"" + standIn.string() + "\" /install /quiet /norestart"}}};
  const std::string setup = build(kind, release);
  ASSERT_FALSE(HasFailure());
  const std::string target = "C:\\Spiele\\Kestrelmoor Games\\Prerequisites " + std::string(kindName(kind));
  const std::filesystem::path folder = onDriveC(target);
  cleanUp_.push_back(onDriveC("C:\\Spiele\\Kestrelmoor Games"));
  const int failed = kind == Kind::Nsis ? 2 : 7;  // NSIS's aborted install; Inno Setup's failed preparation
  struct Case {
    const char* name;
    bool present;
    int status;       // the stand-in's exit status
    int setupStatus;  // the installer's
    bool installs;
  };
  const Case cases[] = {
      {"installed", false, 0, 0, true},
      {"a newer one is there", false, 1638, 0, true},
      {"restart needed", false, 3010, 3010, true},
      {"failed", false, 1603, failed, false},
      {"marked present", true, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    ASSERT_NO_FATAL_FAILURE(markRuntime(c.present));
    const std::filesystem::path record = folder_ / (std::string(c.name) + ".txt");
    ExitStatus status = install(kind, setup, target, {},
                                {{"STANDIN_RECORD", windowsPathOf(record)},
                                 {"STANDIN_GAME", target + "\\bin\\game.exe"},
                                 {"STANDIN_EXIT", std::to_string(c.status)}});
    // Wine hands Linux the low byte of a Windows exit status: 3010 arrives as 194.
    EXPECT_EQ(status.code, c.setupStatus & 0xFF) << readWholeFile(folder_ / "install.err");
    if (c.present) {
      EXPECT_FALSE(std::filesystem::exists(record)) << "run although present:\n" << readWholeFile(record);
    } else {
      const std::string recorded = readWholeFile(record);
      const std::string line = recorded.substr(0, recorded.find('\n'));
      EXPECT_TRUE(line.starts_with("\"") && line.ends_with("\\vc_redist.x64.exe\" /install /quiet /norestart")) << recorded;
      EXPECT_NE(recorded.find("\ngame absent\n"), std::string::npos) << "run after the game was in place:\n" << recorded;
      if (c.status == 0) std::cout << "the stand-in's command line (" << kindName(kind) << "): " << line << "\n";
    }
    EXPECT_EQ(std::filesystem::exists(folder / "bin" / "game.exe"), c.installs);
    if (c.installs) {
      EXPECT_EQ(uninstall(kind, target).code, 0);
      forget(target);
    }
  }
}

// An MSI cannot run another installer (Windows Installer runs one installation at a time): where
// the runtime is missing it refuses, naming the command, and installs nothing; where it is there,
// it installs.
TEST_F(ReleaseInstallerTest, MsiRefusesWithoutTheVisualCppRuntimeNamingTheCommand) {
  const std::filesystem::path standIn = folder_ / "redist" / "vc_redist.x64.exe";
  std::filesystem::create_directories(standIn.parent_path());
  std::filesystem::copy_file(paths.testProgram("redist_standin"), standIn);
  Release release{"Ashen Tide", "Kestrelmoor Games", "2.0.0", "per-machine",
                  {{"installer/launch.txt", "exe=bin/game.exe\n"}, {"bin/game.exe", ""}}, paths.launcher(),
                  {{"INSTALLERS_PREREQUISITES", standIn.string() + " /install /quiet /norestart"}}};
  const std::string setup = build(Kind::Msi, release);
  ASSERT_FALSE(HasFailure());
  const std::string target = "C:\\Spiele\\Kestrelmoor Games\\Prerequisites msi";
  const std::filesystem::path folder = onDriveC(target);
  cleanUp_.push_back(onDriveC("C:\\Spiele\\Kestrelmoor Games"));
  const std::string key = "HKLM\\SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x64";
  wine({"reg", "delete", key, "/f", "/reg:64"}, "reg");
  // The refusal as the player sees it (msiexec /qn shows nothing): the package's launch condition.
  CommandResult conditions = runCommand({"msiinfo", "export",
                                         onDriveC(setup).string(), "LaunchCondition"},
                                        folder_ / "conditions.txt");
  ASSERT_TRUE(conditions.succeeded()) << conditions.output;
  EXPECT_NE(conditions.output.find("Ashen Tide needs the Visual C++ runtime (x64): install it first with "
                                   "vc_redist.x64.exe /install /quiet /norestart, then run this installer again."),
            std::string::npos)
      << conditions.output;
  ExitStatus status = install(Kind::Msi, setup, target);
  EXPECT_NE(status.code, 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
  ASSERT_EQ(wine({"reg", "add", key, "/v", "Installed", "/t", "REG_DWORD", "/d", "1", "/f", "/reg:64"}, "reg").code, 0);
  status = install(Kind::Msi, setup, target);
  EXPECT_EQ(status.code, 0) << readWholeFile(folder_ / "install.err");
  EXPECT_TRUE(std::filesystem::exists(folder / "bin" / "game.exe"));
  EXPECT_EQ(uninstall(Kind::Msi, setup).code, 0);
  forget(setup);
  wine({"reg", "delete", key, "/f", "/reg:64"}, "reg");
}

INSTANTIATE_TEST_SUITE_P(Prerequisites, PrerequisiteTest, ::testing::Values(Kind::Nsis, Kind::Inno),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(kindName(info.param)); });

// --- Settings no installer can carry, refused before anything is built. ---

// Each refusal is one line that names the setting and the reason, and no installer is left: an MSI
// holds its texts in one Windows code page, so a Polish publisher and a Japanese game name cannot
// share one (the other kinds can: INSTALLERS_KINDS leaves the MSI out); prerequisites that are no
// program, or not there.
TEST_F(ReleaseInstallerTest, RefusesWhatNoInstallerCanCarryBeforeBuildingAnything) {
  std::filesystem::path game = folder_ / "game";
  writeWithFolders(game / "installer" / "launch.txt", "exe=bin/game.exe\n");
  writeWithFolders(game / "data" / "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.txt", "save\n");
  writeWithFolders(folder_ / "redist" / "vcredist.msi", "not a program\n");
  const std::string polish = "\xC5\x81\xC3\xB3" "d\xC5\xBA & S\xC3\xB6ner";
  const std::string japanese = "\xE7\x81\xB0\xE3\x81\xAE\xE6\xBD\xAE";
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    std::string says;  // empty: built
  };
  const Case cases[] = {
      {{{"INSTALLERS_NAME", japanese}},
       "installers: INSTALLERS_NAME \"" + japanese + "\" and INSTALLERS_PUBLISHER \"" + polish +
           "\" fit no one Windows code page, and an MSI holds all its texts in one"},
      {{{"INSTALLERS_NAME", "Ashen Tide"}},
       "installers: the game folder's name \"data/\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.txt\" "
       "and INSTALLERS_PUBLISHER \"" + polish + "\" fit no one Windows code page"},
      {{{"INSTALLERS_NAME", japanese}, {"INSTALLERS_KINDS", "nsis"}}, ""},
      {{{"INSTALLERS_KINDS", "nsis wix"}}, "installers: INSTALLERS_KINDS may name nsis, msi and inno: \"nsis wix\""},
      {{{"INSTALLERS_KINDS", "nsis"}, {"INSTALLERS_PREREQUISITES", (folder_ / "redist" / "vc_redist.x64.exe").string()}},
       "installers: INSTALLERS_PREREQUISITES: no file " + (folder_ / "redist" / "vc_redist.x64.exe").string()},
      {{{"INSTALLERS_KINDS", "nsis"}, {"INSTALLERS_PREREQUISITES", (folder_ / "redist" / "vcredist.msi").string() + " /quiet"}},
       "installers: INSTALLERS_PREREQUISITES: vcredist.msi is no program (.exe)"},
      {{{"INSTALLERS_KINDS", "nsis"}, {"INSTALLERS_PREREQUISITES", "\"redist/vc_redist.x64.exe /quiet"}},
       "installers: INSTALLERS_PREREQUISITES: no closing quote in: \"redist/vc_redist.x64.exe /quiet"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> settings = {{"TOLLVANE_WINDOWS_BUILD", paths.windowsBuild.string()},
                                                                  {"INSTALLERS_GAME_FOLDER", game.string()},
                                                                  {"INSTALLERS_NAME", "Ashen Tide"},
                                                                  {"INSTALLERS_PUBLISHER", polish},
                                                                  {"INSTALLERS_KINDS", ""},
                                                                  {"INSTALLERS_PREREQUISITES", ""}};
    for (const auto& [name, value] : c.settings) {
      for (auto& setting : settings) {
        if (setting.first == name) setting.second = value;
      }
    }
    SCOPED_TRACE(c.says);
    std::filesystem::path out = folder_ / "out";
    std::filesystem::remove_all(out);
    CommandResult built = runCommand({"bash", (paths.scripts / "installers").string(), out.string()},
                                     folder_ / "installers.log", settings);
    if (c.says.empty()) {
      EXPECT_TRUE(built.succeeded()) << built.output;
      EXPECT_TRUE(std::filesystem::exists(out / "tollvane-nsis.exe"));
      continue;
    }
    EXPECT_FALSE(built.succeeded());
    EXPECT_TRUE(built.output.starts_with(c.says)) << built.output;
    EXPECT_EQ(std::count(built.output.begin(), built.output.end(), '\n'), 1) << "one line:\n" << built.output;
    EXPECT_FALSE(std::filesystem::exists(out / "tollvane-nsis.exe"));
    EXPECT_FALSE(std::filesystem::exists(out / "tollvane.msi"));
  }
}

}  // namespace
}  // namespace tollvane::e2e
