// make sign's script with a certificate made on the spot, its key in a file or on a software token
// (SoftHSM2): the signed copy verifies against its issuer, still starts a game under Wine, a failed
// signing leaves no signed file behind, and the token's PIN is never an argument of any program.
#include <cstdlib>
#include <thread>

#include "tests/e2e/suite.h"
#include "tests/support/json.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPassphrase = "throwaway p\xC3\xA4ssphrase 7";

// A throwaway issuer and a code-signing certificate from it, with a passphrase on the key.
struct Credentials {
  std::filesystem::path issuer;  // the issuer's certificate, for verification
  std::filesystem::path certificate;
  std::filesystem::path key;
  std::filesystem::path passphraseFile;
};

class SigningTest : public LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    folder_ = testFolder();
    ASSERT_NO_FATAL_FAILURE(makeCredentials());
  }

  void openssl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "openssl");
    CommandResult result = runCommand(arguments, folder_ / "openssl.log");
    ASSERT_TRUE(result.succeeded()) << result.output;
  }

  void makeCredentials() {
    std::filesystem::path issuerKey = folder_ / "issuer.key";
    credentials_ = {folder_ / "issuer.pem", folder_ / "studio.pem", folder_ / "studio.key", folder_ / "passphrase.txt"};
    writeFile(credentials_.passphraseFile, std::string(kPassphrase) + "\n");
    writeFile(folder_ / "studio.ext",
              "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n");
    std::string passphrase = "file:" + credentials_.passphraseFile.string();
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", issuerKey.string(), "-out",
             credentials_.issuer.string(), "-days", "2", "-subj", "/CN=Tollvane Throwaway Issuer", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
    openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-aes-256-cbc", "-pass", passphrase,
             "-out", credentials_.key.string()});
    openssl({"req", "-new", "-key", credentials_.key.string(), "-passin", passphrase, "-subj",
             "/CN=Throwaway Studio", "-out", (folder_ / "studio.csr").string()});
    openssl({"x509", "-req", "-in", (folder_ / "studio.csr").string(), "-CA", credentials_.issuer.string(), "-CAkey",
             issuerKey.string(), "-CAcreateserial", "-days", "2", "-extfile", (folder_ / "studio.ext").string(), "-out",
             credentials_.certificate.string()});
  }

  // scripts/sign on the suite's Windows build, with these variables, into folder/signed.
  // Variables not given are empty, whatever the suite's own environment holds.
  CommandResult sign(const std::vector<std::pair<std::string, std::string>>& variables) {
    return signFrom({}, variables);
  }

  // The same, started in `from` (relative paths in the variables are taken from there).
  CommandResult signFrom(const std::filesystem::path& from,
                         const std::vector<std::pair<std::string, std::string>>& variables) {
    std::vector<std::pair<std::string, std::string>> environment = {
        {"SIGN_CERT", ""}, {"SIGN_KEY", ""}, {"SIGN_PKCS12", ""}, {"SIGN_KEY_PASSWORD", ""},
        {"SIGN_KEY_PASSWORD_FILE", ""}, {"SIGN_TIMESTAMP_URL", ""}, {"SIGN_INPUT", ""}, {"SIGN_INPUT_LIST", ""},
        {"SIGN_PKCS11_MODULE", ""}, {"SIGN_PKCS11_KEY", ""}, {"SIGN_PKCS11_PIN", ""},
        {"SIGN_PKCS11_PIN_FILE", ""}, {"SIGN_PKCS11_ENGINE", ""}};
    environment.insert(environment.end(), variables.begin(), variables.end());
    environment.emplace_back("SIGN_OUT", signedFolder().string());
    environment.emplace_back("TOLLVANE_WINDOWS_BUILD", paths.windowsBuild.string());
    std::vector<std::string> command = {"bash", (paths.scripts / "sign").string()};
    if (!from.empty()) command = {"bash", "-c", "cd \"$0\" && exec bash \"$1\"", from.string(), command[1]};
    return runCommand(command, folder_ / "sign.log", environment);
  }

  CommandResult verify(const std::filesystem::path& program) {
    return runCommand({"osslsigncode", "verify", "-CAfile", credentials_.issuer.string(), "-in", program.string()},
                      folder_ / "verify.log");
  }

  std::filesystem::path signedFolder() const { return folder_ / "signed"; }

  // The demo game's folder, as make demo lays it out, started by `launcher`.
  void expectToStartTheDemoGame(const std::filesystem::path& launcher) {
    GameFolder game(folder_ / "Game", launcher);
    game.copyInto(paths.windowsBuild / "demo_game.exe", "bin/demo_game.exe");
    game.writeManifest(readWholeFile(paths.source / "examples" / "demo" / "launch.txt"));
    for (const char* part : {"data/levels", "config", "save"}) {
      std::filesystem::create_directories(game.root() / part);
    }
    // The demo logs into the player's own folder: the profile of the prefix's one user.
    std::filesystem::path log;
    for (const auto& user : std::filesystem::directory_iterator(SharedSessions::get().wine().prefix() / "drive_c" / "users")) {
      if (user.path().filename() == "Public") continue;
      std::filesystem::remove_all(user.path() / "AppData" / "Local" / "Tollvane" / "Demo");
      log = user.path() / "AppData" / "Local" / "Tollvane" / "Demo" / "logs" / "game.log";
    }
    ExitStatus status = launch(game);
    EXPECT_FALSE(status.timedOut);
    EXPECT_EQ(status.code, 0);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (readWholeFile(log).find("Demo game finished.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(readWholeFile(log).find("Demo game finished."), std::string::npos) << readWholeFile(log);
  }

  std::vector<std::pair<std::string, std::string>> keyFiles() const {
    return {{"SIGN_CERT", credentials_.certificate.string()},
            {"SIGN_KEY", credentials_.key.string()},
            {"SIGN_KEY_PASSWORD_FILE", credentials_.passphraseFile.string()}};
  }

  // A copy of `from` at `to`, its folders made.
  static void copyTo(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }

  std::filesystem::path folder_;
  Credentials credentials_;
};

TEST_F(SigningTest, SignedCopyVerifiesAgainstItsIssuerAndStartsTheDemoGame) {
  std::string unsignedBefore = readWholeFile(paths.launcher());
  CommandResult signing = sign({{"SIGN_CERT", credentials_.certificate.string()},
                                {"SIGN_KEY", credentials_.key.string()},
                                {"SIGN_KEY_PASSWORD", kPassphrase}});
  ASSERT_TRUE(signing.succeeded()) << signing.output;
  EXPECT_EQ(signing.output.find(kPassphrase), std::string::npos) << "the passphrase was written out";
  EXPECT_EQ(readWholeFile(paths.launcher()), unsignedBefore) << "the build's own file was changed";

  std::filesystem::path signedLauncher = signedFolder() / "tollvane.exe";
  CommandResult verified = verify(signedLauncher);
  EXPECT_TRUE(verified.succeeded()) << verified.output;
  EXPECT_NE(verified.output.find("Message digest algorithm  : SHA256"), std::string::npos) << verified.output;
  EXPECT_NE(verified.output.find("Signature verification: ok"), std::string::npos) << verified.output;

  expectToStartTheDemoGame(signedLauncher);
}

TEST_F(SigningTest, PassphraseFromAFileServesTheSame) {
  CommandResult signing = sign({{"SIGN_CERT", credentials_.certificate.string()},
                                {"SIGN_KEY", credentials_.key.string()},
                                {"SIGN_KEY_PASSWORD_FILE", credentials_.passphraseFile.string()}});
  ASSERT_TRUE(signing.succeeded()) << signing.output;
  CommandResult verified = verify(signedFolder() / "tollvane.exe");
  EXPECT_TRUE(verified.succeeded()) << verified.output;
}

// Whatever stops the signing, no file is left where the signed launcher would be, not even the
// one an earlier signing made.
TEST_F(SigningTest, FailedSigningLeavesNoSignedFile) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> variables;
  };
  const Case cases[] = {
      {"no certificate", {}},
      {"wrong passphrase",
       {{"SIGN_CERT", credentials_.certificate.string()},
        {"SIGN_KEY", credentials_.key.string()},
        {"SIGN_KEY_PASSWORD", "not it"}}},
      // Port 9 on the loopback: nothing listens, the connection is refused at once.
      {"time-stamp server unreachable",
       {{"SIGN_CERT", credentials_.certificate.string()},
        {"SIGN_KEY", credentials_.key.string()},
        {"SIGN_KEY_PASSWORD_FILE", credentials_.passphraseFile.string()},
        {"SIGN_TIMESTAMP_URL", "http://127.0.0.1:9/"}}},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(signedFolder());
    writeFile(signedFolder() / "tollvane.exe", "signed by an earlier run");
    CommandResult signing = sign(c.variables);
    EXPECT_FALSE(signing.succeeded()) << c.name;
    EXPECT_NE(signing.output.find("sign: "), std::string::npos) << c.name << ": says why\n" << signing.output;
    EXPECT_FALSE(std::filesystem::exists(signedFolder() / "tollvane.exe")) << c.name;
  }
}

// A launcher renamed and branded elsewhere, and a second program, signed as they are: each copy
// keeps its name and verifies, the files given stay unsigned, and the build's programs are left
// alone.
TEST_F(SigningTest, SignInputSignsEachFileUnderItsOwnName) {
  ASSERT_TRUE(built(paths.windowsBuild / "tollvane-check.exe"));
  std::filesystem::path launcher = folder_ / "brand" / "nordlicht.exe";
  std::filesystem::path tool = folder_ / "tools" / "nordlicht-check.exe";
  copyTo(paths.launcher(), launcher);
  copyTo(paths.windowsBuild / "tollvane-check.exe", tool);
  std::string launcherBefore = readWholeFile(launcher);

  auto variables = keyFiles();
  variables.emplace_back("SIGN_INPUT", "  " + launcher.string() + "\t" + tool.string() + " ");
  CommandResult signing = sign(variables);
  ASSERT_TRUE(signing.succeeded()) << signing.output;
  EXPECT_EQ(readWholeFile(launcher), launcherBefore) << "the file given was changed";
  for (const char* name : {"nordlicht.exe", "nordlicht-check.exe"}) {
    CommandResult verified = verify(signedFolder() / name);
    EXPECT_TRUE(verified.succeeded()) << name << "\n" << verified.output;
    EXPECT_NE(signing.output.find("sign: " + (signedFolder() / name).string()), std::string::npos) << signing.output;
  }
  EXPECT_FALSE(std::filesystem::exists(signedFolder() / "tollvane.exe")) << "the build's launcher was signed too";
}

// Installers as make installers names them, after a game and a studio with blanks, & and letters
// beyond ASCII in their names: given by the whole name, one a line in SIGN_INPUT, or in a list
// file (saved on Windows, with CR LF), each is signed whole under its own name, as a relative path
// from the folder the signing was started in too.
TEST_F(SigningTest, SignInputTakesNamesWithBlanksAndLettersBeyondAsciiOneALine) {
  const std::string nsis = "Fj\xC3\xA4ll & Fika-nsis.exe";
  const std::string inno = "Fj\xC3\xA4ll & Fika-inno.exe";
  std::filesystem::path installers = folder_ / "build" / "installers";
  copyTo(paths.launcher(), installers / nsis);
  copyTo(paths.launcher(), installers / inno);
  const std::string nsisPath = (installers / nsis).string();
  const std::string innoPath = (installers / inno).string();
  writeFile(folder_ / "sign-list.txt", "build/installers/" + nsis + "\r\n\r\n" + innoPath + "\r\n");

  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::string> signedNames;
  };
  const Case cases[] = {
      {"one file by its whole name", {{"SIGN_INPUT", nsisPath}}, {nsis}},
      {"one file a line", {{"SIGN_INPUT", nsisPath + "\n" + innoPath}}, {nsis, inno}},
      {"one file and a line end", {{"SIGN_INPUT", nsisPath + "\n"}}, {nsis}},
      {"a list file, CR LF and a relative path", {{"SIGN_INPUT_LIST", "sign-list.txt"}}, {nsis, inno}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(signedFolder());
    auto variables = keyFiles();
    variables.insert(variables.end(), c.variables.begin(), c.variables.end());
    CommandResult signing = signFrom(folder_, variables);
    ASSERT_TRUE(signing.succeeded()) << signing.output;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(signedFolder())) {
      (void)entry;
      ++count;
    }
    EXPECT_EQ(count, c.signedNames.size()) << signing.output;
    for (const std::string& name : c.signedNames) {
      CommandResult verified = verify(signedFolder() / name);
      EXPECT_TRUE(verified.succeeded()) << name << "\n" << verified.output;
      EXPECT_NE(signing.output.find("sign: " + (signedFolder() / name).string() + " (Authenticode"), std::string::npos)
          << signing.output;
    }
  }
  EXPECT_EQ(readWholeFile(installers / nsis), readWholeFile(paths.launcher())) << "the file given was changed";

  // Two such names on one line are split at blanks, as a line that is no file's name is, and
  // refused before anything is signed; so are a list that names nothing and both ways at once.
  const Case refused[] = {
      {"SIGN_INPUT: no file " + (installers / "Fj\xC3\xA4ll").string() + "\n",
       {{"SIGN_INPUT", nsisPath + " " + (folder_ / "nordlicht.exe").string()}}, {}},
      {"SIGN_INPUT_LIST names no file", {{"SIGN_INPUT_LIST", (folder_ / "empty.txt").string()}}, {}},
      {"give SIGN_INPUT or SIGN_INPUT_LIST, not both",
       {{"SIGN_INPUT", nsisPath + "\n"}, {"SIGN_INPUT_LIST", "sign-list.txt"}}, {}},
  };
  writeFile(folder_ / "empty.txt", "\n\n");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(signedFolder());
    auto variables = keyFiles();
    variables.insert(variables.end(), c.variables.begin(), c.variables.end());
    CommandResult signing = signFrom(folder_, variables);
    EXPECT_FALSE(signing.succeeded());
    EXPECT_NE(signing.output.find(c.name), std::string::npos) << signing.output;
    EXPECT_FALSE(std::filesystem::exists(signedFolder() / nsis));
  }
}

// A list that would overwrite one copy with another, or lose a file, is refused before anything
// is signed, and the files given are left as they were.
TEST_F(SigningTest, SignInputRefusesAListThatWouldLoseAFile) {
  std::filesystem::path first = folder_ / "a" / "nordlicht.exe";
  std::filesystem::path second = folder_ / "b" / "nordlicht.exe";
  std::filesystem::path inOutput = signedFolder() / "nordlicht.exe";
  struct Case {
    const char* name;
    std::string input;
    const char* says;
  };
  const Case cases[] = {
      {"two files of one name", first.string() + " " + second.string(), "two files called nordlicht.exe"},
      {"a file that is not there", (folder_ / "none.exe").string(), "no file"},
      {"a file in the output folder", inOutput.string(), "sign it into another folder"},
  };
  for (const Case& c : cases) {
    for (const auto& file : {first, second, inOutput}) copyTo(paths.launcher(), file);
    auto variables = keyFiles();
    variables.emplace_back("SIGN_INPUT", c.input);
    CommandResult signing = sign(variables);
    EXPECT_FALSE(signing.succeeded()) << c.name;
    EXPECT_NE(signing.output.find(c.says), std::string::npos) << c.name << "\n" << signing.output;
    for (const auto& file : {first, second, inOutput}) {
      EXPECT_EQ(readWholeFile(file), readWholeFile(paths.launcher())) << c.name << ": " << file;
    }
  }
}

// A studio that takes tollvane.exe from the release zip brands it without building: rcedit (the
// npm registry's, its own Windows program run under Wine) sets the caption, the default texts,
// the version texts and the icon; make sign signs the result (SIGN_INPUT). The signature
// verifies, and the player sees the new caption and words.
TEST_F(SigningTest, LauncherFromTheReleaseZipRebrandedWithRcEditSignedAndShown) {
  std::filesystem::path rcedit = paths.source / "tests" / "tools" / "node_modules" / "rcedit" / "bin" / "rcedit-x64.exe";
  ASSERT_TRUE(std::filesystem::exists(rcedit)) << rcedit << " is missing: scripts/setup installs it (npm ci)";
  std::filesystem::path reader = paths.testProgram("report_version_info");
  ASSERT_TRUE(built(reader));

  // The launcher as the zip ships it.
  CommandResult dist = runCommand({"bash", (paths.scripts / "dist").string(), (folder_ / "dist").string()},
                                  folder_ / "dist.log", {{"TOLLVANE_WINDOWS_BUILD", paths.windowsBuild.string()}});
  ASSERT_TRUE(dist.succeeded()) << dist.output;
  std::string name = std::string("tollvane-") + TOLLVANE_E2E_VERSION;
  CommandResult unzipped = runCommand({"unzip", "-q", "-o", (folder_ / "dist" / (name + ".zip")).string(),
                                       name + "/tollvane.exe", "-d", (folder_ / "zip").string()},
                                      folder_ / "unzip.log");
  ASSERT_TRUE(unzipped.succeeded()) << unzipped.output;
  std::filesystem::path launcher = folder_ / "brand" / "nordlicht.exe";
  copyTo(folder_ / "zip" / name / "tollvane.exe", launcher);

  std::filesystem::path icon = folder_ / "studio.ico";
  CommandResult drawn = runCommand({"convert", "-size", "32x32", "xc:#1F6F8B", icon.string()}, folder_ / "icon.log");
  ASSERT_TRUE(drawn.succeeded()) << drawn.output;

  const std::string caption = "Nordlicht";
  const std::string missing = "{path} is missing.\n\nRun the Nordlicht installer again to repair the game.";
  ProcessOptions edit = SharedSessions::get().wine().command(
      {rcedit.string(), windowsPathOf(launcher), "--set-resource-string", "1", caption, "--set-resource-string", "3",
       "Nordlicht is not installed completely.", "--set-resource-string", "5", missing, "--set-version-string",
       "ProductName", "Nordlicht", "--set-version-string", "FileDescription", "Nordlicht launcher",
       "--set-version-string", "CompanyName", "Str\xC3\xB6m Studios", "--set-version-string", "OriginalFilename",
       "nordlicht.exe", "--set-icon", windowsPathOf(icon)});
  edit.standardError = folder_ / "rcedit.log";
  ExitStatus edited = runProcess(edit, 120s);
  ASSERT_EQ(edited.code, 0) << readWholeFile(folder_ / "rcedit.log");

  auto variables = keyFiles();
  variables.emplace_back("SIGN_INPUT", launcher.string());
  CommandResult signing = sign(variables);
  ASSERT_TRUE(signing.succeeded()) << signing.output;
  std::filesystem::path signedLauncher = signedFolder() / "nordlicht.exe";
  CommandResult verified = verify(signedLauncher);
  EXPECT_TRUE(verified.succeeded()) << verified.output;
  EXPECT_NE(verified.output.find("Signature verification: ok"), std::string::npos) << verified.output;

  // The icon's image, as the .ico holds it after its 22-byte header, is the program's icon now.
  std::string iconImage = readWholeFile(icon).substr(22);
  ASSERT_FALSE(iconImage.empty());
  EXPECT_NE(readWholeFile(signedLauncher).find(iconImage), std::string::npos) << "the icon was not replaced";
  std::optional<std::string> info =
      wineOutput({reader.string(), windowsPathOf(signedLauncher)}, folder_ / "version.txt");
  ASSERT_TRUE(info);
  for (std::string_view line : {"CompanyName=Str\xC3\xB6m Studios\n", "FileDescription=Nordlicht launcher\n",
                                "OriginalFilename=nordlicht.exe\n", "ProductName=Nordlicht\n"}) {
    EXPECT_NE(info->find(line), std::string::npos) << line << "\n" << *info;
  }

  // A broken game folder: the box has the new caption and the new words.
  GameFolder game(folder_ / "Game", signedLauncher);
  game.writeManifest("exe=bin/game.exe\n");
  ProcessOptions options = SharedSessions::get().wine().command({game.launcher().string()});
  BoxRun run = runAndCloseBoxes(options, SharedSessions::get().display(),
                                {.traceFile = folder_ / "trace.txt", .caption = caption});
  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(run.windowsClosed, 1) << "one box captioned " << caption;
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(), withGamePath("{game}\\bin\\game.exe is missing.\n\nRun the Nordlicht installer again to "
                                              "repair the game.",
                                              game));

  // tollvane-check reads the same file and predicts that box, caption and words.
  CommandResult checked = runCommand({TOLLVANE_E2E_HOST_CHECK, "--launcher", signedLauncher.string(), "--format", "json",
                                      "--install-root", windowsPathOf(game.root()), game.root().string()},
                                     folder_ / "check.json");
  EXPECT_EQ(checked.status.code, 1) << checked.output;
  std::optional<json::Value> report = json::parse(readWholeFile(folder_ / "check.json"));
  ASSERT_TRUE(report) << checked.output;
  const json::Value& failure = (*report)["failure"];
  EXPECT_EQ(failure["text"].text, run.texts[0].utf8());
  EXPECT_EQ(failure["caption"].text, caption);
}

constexpr const char* kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";
constexpr const char* kPin = "t0ken-PIN-4711";
constexpr const char* kTokenKey = "pkcs11:token=Tollvane%20Test%20Token;object=codesign;type=private";

// The studio's key on a software token of this test's own, as a hardware token or an HSM holds it:
// the private key is imported and the file it came from is deleted. osslsigncode is reached
// through a shim on PATH that writes down the arguments and environment of every call.
class TokenSigningTest : public SigningTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SigningTest::SetUp());
    ASSERT_TRUE(std::filesystem::exists(kSoftHsmModule)) << kSoftHsmModule << " is missing: run scripts/setup (softhsm2)";
    std::filesystem::create_directories(folder_ / "tokens");
    writeFile(softHsmConfig(), "directories.tokendir = " + (folder_ / "tokens").string() + "\nlog.level = ERROR\n");
    std::filesystem::path plainKey = folder_ / "token-import.key";
    openssl({"pkey", "-in", credentials_.key.string(), "-passin", "file:" + credentials_.passphraseFile.string(),
             "-out", plainKey.string()});
    // p11tool takes the PINs from the environment only.
    const std::string token = "pkcs11:token=Tollvane%20Test%20Token";
    ASSERT_NO_FATAL_FAILURE(p11tool({"--initialize", "--label", "Tollvane Test Token", "pkcs11:model=SoftHSM%20v2"}));
    ASSERT_NO_FATAL_FAILURE(p11tool({"--initialize-pin", token}));
    ASSERT_NO_FATAL_FAILURE(p11tool({"--login", "--write", "--load-privkey", plainKey.string(), "--label",
                                     "codesign", "--id", "01", token}));
    std::filesystem::remove(plainKey);

    std::filesystem::create_directories(shimFolder());
    writeFile(shimFolder() / "osslsigncode",
              "#!/bin/sh\n"
              "{ echo '== call'; printf '%s\\n' \"$@\"; echo '== environment'; env; } >>'" + callLog().string() + "'\n"
              "exec /usr/bin/osslsigncode \"$@\"\n");
    std::filesystem::permissions(shimFolder() / "osslsigncode", std::filesystem::perms::owner_all);
    writeFile(pinFile(), std::string(kPin) + "\n");
  }

  std::filesystem::path softHsmConfig() const { return folder_ / "softhsm2.conf"; }
  std::filesystem::path shimFolder() const { return folder_ / "shim"; }
  std::filesystem::path callLog() const { return folder_ / "osslsigncode-calls.txt"; }
  std::filesystem::path pinFile() const { return folder_ / "pin.txt"; }

  void p11tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"p11tool", "--provider", kSoftHsmModule});
    CommandResult result = runCommand(arguments, folder_ / "p11tool.log",
                                      {{"SOFTHSM2_CONF", softHsmConfig().string()},
                                       {"GNUTLS_SO_PIN", "so-PIN-0815"},
                                       {"GNUTLS_PIN", kPin}});
    ASSERT_TRUE(result.succeeded()) << result.output;
  }

  // scripts/sign with the key on the token, these variables added, osslsigncode through the shim.
  CommandResult signWithToken(std::vector<std::pair<std::string, std::string>> variables) {
    variables.insert(variables.begin(), {{"SIGN_CERT", credentials_.certificate.string()},
                                         {"SIGN_PKCS11_MODULE", kSoftHsmModule},
                                         {"SIGN_PKCS11_KEY", kTokenKey}});
    variables.emplace_back("SOFTHSM2_CONF", softHsmConfig().string());
    variables.emplace_back("PATH", shimFolder().string() + ":" + std::getenv("PATH"));
    return sign(variables);
  }

  // How often osslsigncode was started, and whether the PIN stood in any of its arguments or its
  // environment.
  std::size_t calls() const {
    std::string log = readWholeFile(callLog());
    std::size_t count = 0;
    for (std::size_t at = log.find("== call\n"); at != std::string::npos; at = log.find("== call\n", at + 1)) ++count;
    return count;
  }
  bool pinWasExposed() const { return readWholeFile(callLog()).find(kPin) != std::string::npos; }
};

// Both programs signed with the key on the token, the PIN given in the environment or in a file:
// the copies verify against the issuer, the PIN reaches osslsigncode on neither its command line
// nor its environment, and the token-signed launcher starts the demo game.
TEST_F(TokenSigningTest, SignsBothProgramsWithTheKeyOnTheToken) {
  ASSERT_TRUE(built(paths.windowsBuild / "tollvane-check.exe"));
  const std::pair<std::string, std::string> pins[] = {{"SIGN_PKCS11_PIN", kPin},
                                                      {"SIGN_PKCS11_PIN_FILE", pinFile().string()}};
  for (const auto& pin : pins) {
    std::filesystem::remove(callLog());
    CommandResult signing = signWithToken({pin});
    ASSERT_TRUE(signing.succeeded()) << pin.first << "\n" << signing.output;
    EXPECT_EQ(signing.output.find(kPin), std::string::npos) << pin.first << ": the PIN was written out";
    EXPECT_EQ(calls(), 2u) << pin.first;
    EXPECT_FALSE(pinWasExposed()) << pin.first << ": the PIN reached osslsigncode's arguments or environment\n"
                                  << readWholeFile(callLog());
    for (const char* name : {"tollvane.exe", "tollvane-check.exe"}) {
      EXPECT_NE(signing.output.find("sign: " + (signedFolder() / name).string() +
                                    " (Authenticode, SHA-256, key on a PKCS#11 token)"),
                std::string::npos)
          << signing.output;
      CommandResult verified = verify(signedFolder() / name);
      EXPECT_TRUE(verified.succeeded()) << pin.first << " " << name << "\n" << verified.output;
      EXPECT_NE(verified.output.find("Signature verification: ok"), std::string::npos) << verified.output;
    }
  }
  expectToStartTheDemoGame(signedFolder() / "tollvane.exe");
}

// Each mistake stops the signing with its reason and no signed file; a wrong PIN is tried once, not
// once a program, since a real token locks itself after a few wrong PINs.
TEST_F(TokenSigningTest, RefusesWhatCannotWorkAndTriesAWrongPinOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> variables;
    const char* says;
    std::size_t calls;
  };
  const Case cases[] = {
      {"wrong PIN", {{"SIGN_PKCS11_PIN", "not-the-PIN"}}, "could not sign", 1},
      {"PIN in the key's URI",
       {{"SIGN_PKCS11_KEY", std::string(kTokenKey) + "?pin-value=" + kPin}},
       "holds the PIN", 0},
      {"passphrase variable for a token", {{"SIGN_KEY_PASSWORD", kPin}}, "are not for this key", 0},
      {"no module", {{"SIGN_PKCS11_MODULE", ""}}, "needs both SIGN_PKCS11_MODULE", 0},
      {"module missing", {{"SIGN_PKCS11_MODULE", (folder_ / "none.so").string()}}, "no file", 0},
      {"token key and key file", {{"SIGN_KEY", credentials_.key.string()}}, "not two of them", 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(callLog());
    std::filesystem::create_directories(signedFolder());
    writeFile(signedFolder() / "tollvane.exe", "signed by an earlier run");
    // The variables of a case come last and so win over the defaults.
    CommandResult signing = signWithToken(c.variables);
    EXPECT_FALSE(signing.succeeded()) << c.name;
    EXPECT_NE(signing.output.find(c.says), std::string::npos) << c.name << "\n" << signing.output;
    EXPECT_EQ(signing.output.find(kPin), std::string::npos) << c.name << ": the PIN was written out";
    EXPECT_EQ(calls(), c.calls) << c.name;
    EXPECT_FALSE(std::filesystem::exists(signedFolder() / "tollvane.exe")) << c.name;
  }
}

}  // namespace
}  // namespace tollvane::e2e
