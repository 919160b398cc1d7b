// Help and the call log through the outside viewer: which program runs with
// which arguments, and the notices when the viewer or a file is missing.
#include "desk/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fakes/desk_fixture.h"
#include "modem/screens.h"
#include "program/help_folders.h"

namespace {

using Argv = std::vector<std::string>;

const std::string kViewerMissing = "  The File VIEW.COM Is Missing.  ";
const std::string kHelpMissing = " The File  README.DOC  Is Missing";
const std::string kLogMissing = " The File DIALLOG.LOG Is Missing.";

class ViewerTest : public DeskFixture {
 protected:
  void SetUp() override { SetUpScreen(); }
  void InstallLess() { interpreter.programs["less"] = "/usr/bin/less"; }
  std::string InFolder(const std::string& name) const { return (dir / name).string(); }
};

void ExpectNotice(const std::optional<Next>& next, const std::string& text) {
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->Is(Next::Kind::kNotice));
  EXPECT_EQ(next->text, text);
}

TEST_F(ViewerTest, HelpOpensTheDocumentAtTheTopicOfTheScreen) {
  InstallLess();
  WriteFile("README.DOC", "help\n");
  desk->help.helpTopic = std::string(1, '\xB3') + "Configuring";  // 12 characters
  int shows = console.shows;
  EXPECT_FALSE(ShowHelp(*desk).has_value());
  ASSERT_EQ(interpreter.runs.size(), 1u);
  EXPECT_EQ(interpreter.runs[0], (Argv{"/usr/bin/less", "+/│Configuring", InFolder("README.DOC")}));
  // The terminal was handed over and taken back, and the screen repainted.
  EXPECT_EQ(console.banners, std::vector<std::string>{""});
  EXPECT_FALSE(console.suspended);
  EXPECT_GT(console.shows, shows);
  // The keys meant for the viewer are not left for the program to read.
  EXPECT_TRUE(desk->keyboard.Queue().empty());
}

TEST_F(ViewerTest, SearchKeepsWhatFitsInFifteenQueuedKeys) {
  InstallLess();
  WriteFile("README.DOC", "help\n");
  struct {
    std::string topic;
    std::string search;
  } const cases[] = {
      {"M - Manual", "+/M - Manual"},
      {"ABCDEFGHIJKLM", "+/ABCDEFGHIJKLM"},       // 13: Enter still fits
      {"ABCDEFGHIJKLMN", "+/ABCDEFGHIJKLMN"},     // 14: only the Enter is lost
      {"ABCDEFGHIJKLMNOPQ", "+/ABCDEFGHIJKLMN"},  // 17: the end is lost too
      // What a regular expression would read otherwise stands in brackets.
      {"A.B|C*", "+/A[.]B[|]C[*]"},
  };
  for (const auto& c : cases) {
    interpreter.runs.clear();
    desk->help.helpTopic = c.topic;
    EXPECT_FALSE(ShowHelp(*desk).has_value()) << c.topic;
    ASSERT_EQ(interpreter.runs.size(), 1u) << c.topic;
    EXPECT_EQ(interpreter.runs[0][1], c.search) << c.topic;
  }
}

TEST_F(ViewerTest, ViewerSettingIsRunThroughTheShellWithItsOptions) {
  interpreter.programs["most"] = "/opt/bin/most";
  InstallLess();
  WriteFile("README.DOC", "help\n");
  desk->help.helpTopic = "Z - Zip";
  const Argv shell = {"/bin/sh", "-c", "exec $RINGDECK_VIEWER \"$@\"", "/bin/sh"};
  struct {
    const char* setting;
    bool runs;
    Argv head;  // the arguments before the topic and the file
  } const cases[] = {
      {"most", true, shell},         {" \tmost -s +100 ", true, shell},
      {"", true, {"/usr/bin/less"}}, {"   ", true, {"/usr/bin/less"}},
      {"nowhere -R", false, {}},  // its program is not on PATH
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    interpreter.runs.clear();
    interpreter.settings["RINGDECK_VIEWER"] = c.setting;
    std::optional<Next> next = ShowHelp(*desk);
    if (!c.runs) {
      ExpectNotice(next, kViewerMissing);
      EXPECT_TRUE(interpreter.runs.empty());
      continue;
    }
    EXPECT_FALSE(next.has_value());
    ASSERT_EQ(interpreter.runs.size(), 1u);
    // The setting reaches the shell only through the environment; the topic,
    // blanks and all, and the file are arguments of their own.
    Argv expected = c.head;
    expected.push_back("+/Z - Zip");
    expected.push_back(InFolder("README.DOC"));
    EXPECT_EQ(interpreter.runs[0], expected);
  }
}

TEST_F(ViewerTest, DocumentIsFoundInAnyCaseHereThenInTheProgramsFolders) {
  InstallLess();
  desk->help.helpTopic = "A - Area";
  desk->help.helpFolders = {dir / "prefix", dir / "configured"};
  std::filesystem::create_directories(dir / "prefix");
  std::filesystem::create_directories(dir / "configured");
  std::ofstream(dir / "configured" / "README.DOC") << "configured\n";
  EXPECT_FALSE(ShowHelp(*desk).has_value());
  EXPECT_EQ(interpreter.runs.back().back(), (dir / "configured" / "README.DOC").string());
  std::ofstream(dir / "prefix" / "Readme.Doc") << "installed\n";
  EXPECT_FALSE(ShowHelp(*desk).has_value());
  EXPECT_EQ(interpreter.runs.back().back(), (dir / "prefix" / "Readme.Doc").string());
  WriteFile("readme.doc", "local\n");
  EXPECT_FALSE(ShowHelp(*desk).has_value());
  EXPECT_EQ(interpreter.runs.back().back(), InFolder("readme.doc"));
}

TEST(HelpFolders, BesideThePrefixThenBesideTheProgramThenConfigured) {
  EXPECT_EQ(HelpFolders("/opt/rd/bin/rdk14"),
            (std::vector<std::filesystem::path>{"/opt/rd/share/ringdeck", "/opt/rd/bin",
                                                RINGDECK_DATA_DIR}));
  EXPECT_EQ(HelpFolders({}), std::vector<std::filesystem::path>{RINGDECK_DATA_DIR});
}

TEST_F(ViewerTest, MissingViewerOrDocumentGivesItsNoticeAndRunsNothing) {
  desk->help.helpTopic = "\xB3Moving";
  // The viewer is checked first, so its notice wins when both are missing.
  ExpectNotice(ShowHelp(*desk), kViewerMissing);
  WriteFile("README.DOC", "help\n");
  ExpectNotice(ShowHelp(*desk), kViewerMissing);
  InstallLess();
  // Not a file to show: a folder, or a FIFO the viewer would block on.
  for (bool fifo : {false, true}) {
    std::filesystem::remove(dir / "README.DOC");
    if (fifo)
      ASSERT_EQ(mkfifo(InFolder("README.DOC").c_str(), 0600), 0);
    else
      std::filesystem::create_directory(dir / "README.DOC");
    ExpectNotice(ShowHelp(*desk), kHelpMissing);
  }
  EXPECT_TRUE(interpreter.runs.empty());
  EXPECT_TRUE(console.banners.empty());
}

TEST_F(ViewerTest, AViewerThatCannotStartIsReportedAsMissing) {
  InstallLess();
  interpreter.programResult = -1;
  WriteFile("README.DOC", "help\n");
  WriteFile("DIALLOG.LOG", "log\n");
  desk->help.helpTopic = "T - Time";
  ExpectNotice(ShowHelp(*desk), kViewerMissing);
  EXPECT_FALSE(console.suspended);
  Next next = ViewCallLog(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));
  EXPECT_EQ(next.text, kViewerMissing);
  // A viewer that ran and failed is its own business.
  interpreter.programResult = 1;
  EXPECT_FALSE(ShowHelp(*desk).has_value());
  // Through the shell, its answer for a program it could not exec.
  interpreter.settings["RINGDECK_VIEWER"] = "less -R";
  for (int shellAnswer : {126, 127}) {
    interpreter.programResult = shellAnswer;
    ExpectNotice(ShowHelp(*desk), kViewerMissing);
  }
}

TEST_F(ViewerTest, CallLogIsShownWithoutASearch) {
  InstallLess();
  WriteFile("diallog.log", "log\n");
  Next next = ViewCallLog(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  ASSERT_EQ(interpreter.runs.size(), 1u);
  EXPECT_EQ(interpreter.runs[0], (Argv{"/usr/bin/less", InFolder("diallog.log")}));
  EXPECT_EQ(console.banners, std::vector<std::string>{""});
  EXPECT_FALSE(console.suspended);
}

TEST_F(ViewerTest, CallLogReachesTheViewerInTheTerminalsCharset) {
  InstallLess();
  WriteFile("DIALLOG.LOG", "Caf\x82 \xB3 M\x81ller\r\n");
  std::string shown, copy;
  std::filesystem::perms folderPerms{};
  interpreter.whileRunning = [&](const Argv& argv) {
    copy = argv.back();
    shown = ReadFile(copy);
    folderPerms = std::filesystem::status(std::filesystem::path(copy).parent_path()).permissions();
  };
  EXPECT_TRUE(ViewCallLog(*desk).Is(Next::Kind::kCommandLoop));
  // A copy of the same name, in UTF-8, gone once the viewer has ended; the
  // log itself keeps its CP437 bytes.
  EXPECT_EQ(shown, "Café │ Müller\r\n");
  EXPECT_EQ(std::filesystem::path(copy).filename(), "DIALLOG.LOG");
  EXPECT_NE(copy, InFolder("DIALLOG.LOG"));
  EXPECT_EQ(folderPerms, std::filesystem::perms::owner_all);  // no one else reads the calls
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(copy).parent_path()));
  EXPECT_EQ(ReadFile("DIALLOG.LOG"), "Caf\x82 \xB3 M\x81ller\r\n");
}

TEST_F(ViewerTest, TheIncomingCallsAreShownAfterTheCallLog) {
  InstallLess();
  WriteFile("INCOMING.LOG", "in\r\n");
  EXPECT_TRUE(ViewCallLog(*desk).Is(Next::Kind::kCommandLoop));
  WriteFile("DIALLOG.LOG", "out\r\n");
  std::vector<std::string> shown;
  interpreter.whileRunning = [&](const Argv& argv) { shown.push_back(ReadFile(argv.back())); };
  EXPECT_TRUE(ViewCallLog(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(shown, (std::vector<std::string>{"out\r\n", "in\r\n"}));
  EXPECT_EQ(interpreter.runs.size(), 3u);
}

TEST_F(ViewerTest, MissingCallLogIsReportedBeforeAMissingViewer) {
  Next next = ViewCallLog(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));
  EXPECT_EQ(next.text, kLogMissing);
  WriteFile("DIALLOG.LOG", "log\n");
  next = ViewCallLog(*desk);
  EXPECT_EQ(next.text, kViewerMissing);
  EXPECT_TRUE(interpreter.runs.empty());
}

TEST_F(ViewerTest, PendingCallLineIsOnDiskBeforeTheViewerReadsIt) {
  InstallLess();
  desk->call.callLog = std::fopen(InFolder("DIALLOG.LOG").c_str(), "a");
  ASSERT_NE(desk->call.callLog, nullptr);
  std::fputs("Ann                  555-0101", desk->call.callLog);
  desk->call.logLinePending = true;
  EXPECT_TRUE(ViewCallLog(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(ReadFile("DIALLOG.LOG"), "Ann                  555-0101");
}

}  // namespace
