// The demo's command line: the options it knows set the grid settings no
// control reaches, one more argument names the file; anything else ends the
// program with the usage.
#include "demo/DemoCommandLine.h"
#include "tests/demo/demofixture.h"

#include <QProcess>

namespace kest::test {
namespace {

const TDemoOptions Designed;

struct TCommandCase {
  const char* Name;
  QStringList Arguments; // after the program's name
  TDemoOptions Options;
};

TEST(DemoCommandLineTest, KnownOptionsSetTheGridSettingsTheyNameAndAnArgumentTheFile) {
  const TCommandCase Cases[] = {
      {"no options", {}, Designed},
      {"range", {"--select=range"}, {smRange, false, false, {}, true}},
      {"rows", {"--select=rows"}, {smCompleteRows, false, false, {}, true}},
      {"free, value apart", {"--select", "free"}, {smFree, false, false, {}, true}},
      {"clipboard", {"--clipboard"}, {smRange, true, false, {}}},
      {"paste to cursor", {"--paste-to-cursor"}, {smRange, false, true, {}}},
      {"all",
       {"--paste-to-cursor", "--select=rows", "--clipboard"},
       {smCompleteRows, true, true, {}, true}},
      {"a file", {"KestDemo.dat"}, {smRange, false, false, "KestDemo.dat"}},
      {"a file after options",
       {"--clipboard", "my data/table 1.tsv"},
       {smRange, true, false, "my data/table 1.tsv"}},
      {"a file before options",
       {"/tmp/x;y.tsv", "--select", "rows"},
       {smCompleteRows, false, false, "/tmp/x;y.tsv", true}},
      {"a file named like an option, after --",
       {"--", "--select"},
       {smRange, false, false, "--select"}},
      {"a file with non-ASCII letters",
       {"Daten/Übersicht.tsv"},
       {smRange, false, false,
        "Daten/\xC3\x9C"
        "bersicht.tsv"}},
  };
  for (const TCommandCase& Case : Cases) {
    TCommandLine Command = ReadCommandLine(QStringList{"kestdemo"} + Case.Arguments);
    EXPECT_TRUE(Command.Run) << Case.Name;
    EXPECT_EQ(Command.Options, Case.Options) << Case.Name;
    EXPECT_EQ(Command.Output, "") << Case.Name;
  }
}

// argv as the program gets it: Qt's own options are passed over (the
// application object takes them later) and the file keeps its bytes.
TEST(DemoCommandLineTest, TheProgramsArgvSkipsQtsOptionsAndKeepsTheFileNamesBytes) {
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    TDemoOptions Options;
  } Cases[] = {
      {"Qt's options with values and flags",
       {"-platform", "offscreen", "--style", "fusion", "-reverse", "--clipboard", "a.tsv"},
       {smRange, true, false, "a.tsv"}},
      {"a Latin-1 name", {"latin1_\xE9.tsv"}, {smRange, false, false, "latin1_\xE9.tsv"}},
      {"a Latin-1 name after an option with its value",
       {"--select", "rows", "\xE9\xE8"},
       {smCompleteRows, false, false, "\xE9\xE8", true}},
      {"a name like Qt's option after --", {"--", "-reverse"}, {smRange, false, false, "-reverse"}},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Argv{"kestdemo"};
    Argv.insert(Argv.end(), Case.Arguments.begin(), Case.Arguments.end());
    TCommandLine Command = ReadProgramArguments(Argv);
    EXPECT_TRUE(Command.Run) << Case.Name << ": " << Command.Output.toStdString();
    EXPECT_EQ(Command.Options, Case.Options) << Case.Name;
  }
}

// The usage names every option with the values --select takes.
void ExpectUsage(const QString& Text, const char* Name) {
  for (const char* Part :
       {"Usage: kestdemo [options] [FILE]", "-h, --help", "--select <range|rows|free>",
        "--clipboard", "--paste-to-cursor", "KestDemo.dat"})
    EXPECT_TRUE(Text.contains(Part)) << Name << ": " << Part << " missing in\n"
                                     << Text.toStdString();
}

TEST(DemoCommandLineTest, UnknownOptionsAndValuesEndWithTheUsageAndStatus2) {
  struct {
    const char* Name;
    QStringList Arguments;
    QString Problem;
  } const Cases[] = {
      {"unknown option", {"--bogus"}, "Unknown option 'bogus'."},
      {"unknown value",
       {"--select=diagonal"},
       "Unknown value 'diagonal' for --select; use range, rows or free."},
      {"value in capitals",
       {"--select=Rows"},
       "Unknown value 'Rows' for --select; use range, rows or free."},
      {"missing value", {"--clipboard", "--select"}, "Missing value after '--select'."},
      {"value for a switch", {"--clipboard=yes"}, "Unexpected value after '--clipboard'."},
      {"two files", {"a.tsv", "--clipboard", "b.tsv"}, "Unknown argument 'b.tsv'; give one file."},
  };
  for (const auto& Case : Cases) {
    TCommandLine Command = ReadCommandLine(QStringList{"kestdemo"} + Case.Arguments);
    EXPECT_FALSE(Command.Run) << Case.Name;
    EXPECT_EQ(Command.Status, UsageStatus) << Case.Name;
    EXPECT_EQ(Command.Output.section('\n', 0, 0), Case.Problem) << Case.Name;
    ExpectUsage(Command.Output, Case.Name);
  }
}

TEST(DemoCommandLineTest, HelpShowsTheUsageAndEndsWithStatus0) {
  for (const char* Help : {"--help", "-h"}) {
    TCommandLine Command = ReadCommandLine({"kestdemo", "--clipboard", Help});
    EXPECT_FALSE(Command.Run) << Help;
    EXPECT_EQ(Command.Status, 0) << Help;
    EXPECT_TRUE(Command.Output.startsWith("Usage: kestdemo [options] [FILE]")) << Help;
    ExpectUsage(Command.Output, Help);
  }
}

TEST_F(DemoWindowTest, WithoutOptionsTheGridKeepsItsDesignedSettings) {
  EXPECT_EQ(Grid().SelectMethod(), smRange);
  EXPECT_FALSE(Grid().EnableClipboardShortcuts());
  EXPECT_FALSE(Grid().PasteToCursor());
}

class DemoWithOptionsTest : public DemoWindowTest {
protected:
  DemoWithOptionsTest() : DemoWindowTest(true, {smCompleteRows, true, true, {}}) {}
};

TEST_F(DemoWithOptionsTest, OptionsTakeThePlaceOfTheDesignedSettings) {
  EXPECT_EQ(Grid().SelectMethod(), smCompleteRows);
  EXPECT_TRUE(Grid().EnableClipboardShortcuts());
  EXPECT_TRUE(Grid().PasteToCursor());
  EXPECT_EQ(Texts(Grid()), LabelledFile());
  EXPECT_TRUE(Errors.Shown.empty());
}

// The real program reads its command line before it opens a window.
TEST(DemoProgramCommandLineTest, TheProgramPrintsTheUsageAndEndsWithItsStatus) {
  struct {
    const char* Name;
    QStringList Arguments;
    int Status;
    QString FirstLine;
    bool OnStdout;
  } const Cases[] = {
      {"unknown option", {"--bogus"}, UsageStatus, "Unknown option 'bogus'.", false},
      {"unknown value",
       {"--select=all"},
       UsageStatus,
       "Unknown value 'all' for --select; use range, rows or free.",
       false},
      {"help", {"--help"}, 0, "Usage: kestdemo [options] [FILE]", true},
      {"version", {"--version"}, 0, VersionText().trimmed(), true},
  };
  for (const auto& Case : Cases) {
    QProcess Program;
    // No display at all: a program that opened one first would abort.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove("DISPLAY");
    Environment.remove("WAYLAND_DISPLAY");
    Environment.insert("QT_QPA_PLATFORM", "xcb");
    Program.setProcessEnvironment(Environment);
    Program.start(KEST_DEMO_PROGRAM, Case.Arguments);
    ASSERT_TRUE(Program.waitForFinished(30000)) << Case.Name;
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << Case.Name;
    EXPECT_EQ(Program.exitCode(), Case.Status) << Case.Name;
    QString Printed =
        Case.OnStdout ? Program.readAllStandardOutput() : Program.readAllStandardError();
    QStringList Lines = Printed.split('\n');
    EXPECT_TRUE(Lines.contains(Case.FirstLine)) << Case.Name << ":\n" << Printed.toStdString();
    if (Case.Status != 0 || Case.FirstLine.startsWith("Usage")) {
      EXPECT_TRUE(Printed.contains("--select <range|rows|free>")) << Case.Name;
    }
  }
}

} // namespace
} // namespace kest::test
