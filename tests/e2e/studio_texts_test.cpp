// A launcher built with a studio's messages file (examples/messages/nordlicht.txt): the player
// reads its boxes in their own language (Wine takes the user-interface language from LANG), in
// the studio's words and under its caption, with the system's error text in that language too.
#include <functional>

#include "tests/e2e/suite.h"
#include "tests/support/regional_texts.h"

namespace tollvane::e2e {
namespace {

using namespace std::chrono_literals;

// The boxes of one language: the caption, and messages 3, 5 and 6 with "{game}" for the game
// folder's path and "{error}" for the system's text of os error 267 in that language.
struct LanguageCase {
  const char* name;
  const char* lang;  // LANG, as a player's Linux desktop sets it
  std::uint16_t languageId;
  std::string caption;
  std::string notBuilt;
  std::string missing;
  std::string cannotStart;
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

const std::string kDefaultNotBuilt =
    "Nordlicht is not installed completely.\n\nRun the Nordlicht installer again to finish the installation.";
const std::string kDefaultMissing = "{game}\\game.exe is missing.\n\nRun the Nordlicht installer again to repair the game.";
const std::string kDefaultCannotStart = "Nordlicht could not start {game}\\probe.exe: {error}";
const std::string kGermanNotBuilt =
    "Nordlicht ist nicht vollst\xC3\xA4ndig installiert.\n\nF\xC3\xBChren Sie das Nordlicht-Setup erneut aus, um "
    "die Installation abzuschlie\xC3\x9F" "en.";
const std::string kGermanMissing =
    "{game}\\game.exe fehlt.\n\nF\xC3\xBChren Sie das Nordlicht-Setup erneut aus, um das Spiel zu reparieren.";
const std::string kGermanCannotStart = "{game}\\probe.exe konnte nicht gestartet werden: {error}";

std::vector<LanguageCase> languageCases() {
  return {
      {"German", "de_DE.UTF-8", 0x0407, "Nordlicht", kGermanNotBuilt, kGermanMissing, kGermanCannotStart},
      // Austria has no section of its own: it reads [de].
      {"AustrianGerman", "de_AT.UTF-8", 0x0C07, "Nordlicht", kGermanNotBuilt, kGermanMissing, kGermanCannotStart},
      {"French", "fr_FR.UTF-8", 0x040C, "Nordlicht",
       "Nordlicht n'est pas enti\xC3\xA8rement install\xC3\xA9.\n\nRelancez l'installation de Nordlicht pour la "
       "terminer.",
       "{game}\\game.exe est introuvable.\n\nRelancez l'installation de Nordlicht pour r\xC3\xA9parer le jeu.",
       "Impossible de lancer {game}\\probe.exe : {error}"},
      {"Japanese", "ja_JP.UTF-8", 0x0411, "Nordlicht\xEF\xBC\x88\xE3\x83\x8E\xE3\x83\xAB\xE3\x83\x88\xE3\x83\xAA\xE3\x83\x92\xE3\x83\x88\xEF\xBC\x89",
       "Nordlicht \xE3\x81\xAE\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xAB\xE3\x81\x8C"
       "\xE5\xAE\x8C\xE4\xBA\x86\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82"
       "\n\nNordlicht \xE3\x81\xAE\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97\xE3\x82\x92"
       "\xE3\x82\x82\xE3\x81\x86\xE4\xB8\x80\xE5\xBA\xA6\xE5\xAE\x9F\xE8\xA1\x8C\xE3\x81\x97\xE3\x81\xA6\xE3\x80\x81"
       "\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xAB\xE3\x82\x92\xE5\xAE\x8C\xE4\xBA\x86"
       "\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84\xE3\x80\x82",
       "{game}\\game.exe \xE3\x81\x8C\xE8\xA6\x8B\xE3\x81\xA4\xE3\x81\x8B\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93"
       "\xE3\x80\x82\n\nNordlicht \xE3\x81\xAE\xE3\x82\xBB\xE3\x83\x83\xE3\x83\x88\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97"
       "\xE3\x82\x92\xE3\x82\x82\xE3\x81\x86\xE4\xB8\x80\xE5\xBA\xA6\xE5\xAE\x9F\xE8\xA1\x8C\xE3\x81\x97\xE3\x81\xA6"
       "\xE3\x80\x81\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x82\x92\xE4\xBF\xAE\xE5\xBE\xA9\xE3\x81\x97\xE3\x81\xA6"
       "\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84\xE3\x80\x82",
       "{game}\\probe.exe \xE3\x82\x92\xE8\xB5\xB7\xE5\x8B\x95\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82"
       "\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F: {error}"},
      // No Portuguese section: the studio's [default].
      {"BrazilianPortuguese", "pt_BR.UTF-8", 0x0416, "Nordlicht", kDefaultNotBuilt, kDefaultMissing,
       kDefaultCannotStart},
  };
}

std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

class StudioTextsTest : public LauncherTest, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    ASSERT_TRUE(built(studioLauncher()));
    ASSERT_TRUE(built(reporter()));
  }
  std::filesystem::path studioLauncher() const { return paths.windowsBuild / "tests" / "studio" / "nordlicht.exe"; }
  std::filesystem::path reporter() const { return paths.testProgram("report_player_language"); }

  static std::vector<std::pair<std::string, std::string>> language(const char* lang) {
    return {{"LANG", lang}, {"LC_ALL", lang}, {"LC_MESSAGES", lang}, {"LANGUAGE", ""}};
  }

  // The language id Wine gives the player and its text of os error 267, from a program of the
  // same prefix run with the same LANG.
  std::vector<std::string> playerLanguage(const char* lang) {
    ProcessOptions options = SharedSessions::get().wine().command({reporter().string(), "267"});
    auto environment = language(lang);
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    std::optional<std::string> output = captureOutput(options, 60s, testFolder("-reporter") / "out.txt");
    EXPECT_TRUE(output) << "report_player_language failed";
    std::vector<std::string> lines;
    std::string text = output.value_or("");
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  BoxRun showBox(const GameFolder& game, const LanguageCase& c) {
    ProcessOptions options = SharedSessions::get().wine().command({game.launcher().string()});
    auto environment = language(c.lang);
    options.setEnvironment.insert(options.setEnvironment.end(), environment.begin(), environment.end());
    return runAndCloseBoxes(options, SharedSessions::get().display(),
                            BoxRunOptions{.traceFile = game.root().parent_path() / "trace.txt", .caption = c.caption});
  }
};

TEST_P(StudioTextsTest, ShowsTheStudiosWordsInThePlayersLanguage) {
  const LanguageCase& c = GetParam();
  std::vector<std::string> player = playerLanguage(c.lang);
  ASSERT_EQ(player.size(), 2u);
  char expectedId[8];
  std::snprintf(expectedId, sizeof expectedId, "0x%04X", c.languageId);
  ASSERT_EQ(player[0], expectedId) << "Wine did not take the language from LANG=" << c.lang;
  const std::string& systemText = player[1];
  ASSERT_NE(systemText.find("(os error 267)"), std::string::npos) << systemText;

  struct Box {
    const char* what;
    std::function<void(const GameFolder&)> layOut;
    std::string expected;
  };
  const Box boxes[] = {
      {"message 3", [](const GameFolder&) {}, c.notBuilt},
      {"message 5", [](const GameFolder& game) { game.writeManifest("exe=game.exe\n"); }, c.missing},
      {"message 6",
       [this](const GameFolder& game) {
         game.copyInto(probe(), "probe.exe");
         game.writeManifest("exe=probe.exe\ncwd=save\n");  // no such folder: os error 267
       },
       replaced(c.cannotStart, "{error}", systemText)},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.what);
    std::unique_ptr<GameFolder> game = makeGameAt(testFolder() / "Game");
    std::filesystem::copy_file(studioLauncher(), game->launcher(), std::filesystem::copy_options::overwrite_existing);
    box.layOut(*game);

    BoxRun run = showBox(*game, c);

    EXPECT_EQ(run.exit.code, 1);
    EXPECT_EQ(run.windowsClosed, 1) << "one box captioned " << c.caption;
    ASSERT_EQ(run.texts.size(), 1u);
    EXPECT_EQ(run.texts[0].utf8(), withGamePath(box.expected, *game));
    ASSERT_EQ(run.messageBoxCalls.size(), 1u);
    ASSERT_TRUE(run.messageBoxCalls[0].at(2).text);
    EXPECT_EQ(run.messageBoxCalls[0][2].text->utf8(), c.caption);
    EXPECT_EQ(run.messageBoxCalls[0].at(3).value & 0xFFFFFFFF, 0x10u) << "error icon";
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, StudioTextsTest, ::testing::ValuesIn(languageCases()),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The system's own text of message 6 comes in the player's language: German is not English.
TEST_F(LauncherTest, SystemErrorTextFollowsThePlayersLanguage) {
  std::filesystem::path reporter = paths.testProgram("report_player_language");
  ASSERT_TRUE(built(reporter));
  auto textFor = [&](const char* lang) {
    ProcessOptions options = SharedSessions::get().wine().command({reporter.string(), "2"});
    options.setEnvironment.insert(options.setEnvironment.end(), {{"LANG", lang}, {"LC_ALL", lang}, {"LANGUAGE", ""}});
    return captureOutput(options, 60s, testFolder(lang) / "out.txt").value_or("");
  };
  EXPECT_EQ(textFor("en_US.UTF-8"), "0x0409\nFile not found. (os error 2)\n");
  EXPECT_EQ(textFor("de_DE.UTF-8"), "0x0407\nDatei nicht gefunden. (os error 2)\n");
}

// A launcher whose [de-AT] section gives only its caption, beside a full [de], [fr] and an English
// [default]: each text is looked for in the exact region, then the language, then [default]; a
// manifest's language line chooses the installer's language where the launcher has a table for
// it. The box's text is read from the trace, its caption from the MessageBoxW call.
struct RegionalBox {
  const char* name;
  const char* lang;                   // the player's display language, as LANG
  std::string_view manifestLanguage;  // the manifest's language line, empty: none
  std::string_view display;           // the case of the shared table that says what the box shows
};

void PrintTo(const RegionalBox& c, std::ostream* out) { *out << c.name; }

class RegionalTextsTest : public LauncherTest, public ::testing::WithParamInterface<RegionalBox> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherTest::SetUp());
    ASSERT_TRUE(built(regionalLauncher()));
  }
  std::filesystem::path regionalLauncher() const {
    return paths.windowsBuild / "tests" / "studio" / "nordlicht-regional.exe";
  }
};

TEST_P(RegionalTextsTest, EachTextFallsBackToTheLanguageBeforeDefault) {
  const RegionalBox& c = GetParam();
  // The launcher was built from the file whose text the shared cases are made for.
  ASSERT_EQ(readWholeFile(paths.source / "tests" / "support" / "regional_messages.txt"), samples::kRegionalMessages);
  const auto& cases = samples::regionalCases();
  const auto expected = std::find_if(cases.begin(), cases.end(), [&](const samples::RegionalCase& r) {
    return r.display == c.display && r.manifestLanguage == c.manifestLanguage;
  });
  ASSERT_NE(expected, cases.end()) << "no shared case for " << c.name;

  std::unique_ptr<GameFolder> game = makeGameAt(testFolder() / "Game");
  std::filesystem::copy_file(regionalLauncher(), game->launcher(), std::filesystem::copy_options::overwrite_existing);
  game->writeManifest("exe=game.exe\n" +
                      (c.manifestLanguage.empty() ? std::string() : "language=" + std::string(c.manifestLanguage) + "\n"));

  ProcessOptions options = SharedSessions::get().wine().command({game->launcher().string()});
  options.setEnvironment.insert(options.setEnvironment.end(),
                                {{"LANG", c.lang}, {"LC_ALL", c.lang}, {"LC_MESSAGES", c.lang}, {"LANGUAGE", ""}});
  BoxRun run = runAndCloseBoxes(options, SharedSessions::get().display(),
                                BoxRunOptions{.traceFile = game->root().parent_path() / "trace.txt",
                                              .caption = std::string(expected->caption)});

  EXPECT_EQ(run.exit.code, 1);
  EXPECT_EQ(run.windowsClosed, 1) << "one box captioned " << expected->caption;
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0].utf8(), withGamePath(replaced(std::string(expected->missing), "{path}", "{game}\\game.exe"), *game));
  ASSERT_EQ(run.messageBoxCalls.size(), 1u);
  ASSERT_TRUE(run.messageBoxCalls[0].at(2).text);
  EXPECT_EQ(run.messageBoxCalls[0][2].text->utf8(), expected->caption);
}

INSTANTIATE_TEST_SUITE_P(
    Regional, RegionalTextsTest,
    ::testing::Values(RegionalBox{"AustrianPlayer", "de_AT.UTF-8", "", "de-AT"},
                      RegionalBox{"GermanDisplayFrenchInstaller", "de_DE.UTF-8", "fr", "de-DE"},
                      RegionalBox{"AustrianDisplayNoPortugueseTable", "de_AT.UTF-8", "pt-BR", "de-AT"},
                      // A region without a table of its own reads as its language.
                      RegionalBox{"GermanDisplaySwedishInFinlandInstaller", "de_DE.UTF-8", "sv-FI", "de-DE"},
                      RegionalBox{"FrenchDisplayArgentineInstaller", "fr_FR.UTF-8", "es-AR", "fr-FR"},
                      RegionalBox{"SwedishInFinlandDisplay", "sv_FI.UTF-8", "", "0x081D"},
                      // A language's tables only in the player's own script.
                      RegionalBox{"SimplifiedChineseDisplayOnlyTraditionalTable", "zh_CN.UTF-8", "", "zh-CN"},
                      RegionalBox{"MacaoDisplay", "zh_MO.UTF-8", "", "0x1404"},
                      RegionalBox{"SerbianLatinDisplayReadsNoCroatian", "sr_RS.UTF-8@latin", "", "0x241A"},
                      RegionalBox{"SerbianCyrillicDisplayReadsNoCroatian", "sr_RS.UTF-8@cyrillic", "", "0x281A"},
                      RegionalBox{"CroatianDisplay", "hr_HR.UTF-8", "", "0x041A"}),
    [](const ::testing::TestParamInfo<RegionalBox>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tollvane::e2e
