// The demo's command line: the options it knows set the grid settings no
// control reaches, one more argument names the file; anything else ends the
// program with the usage.
#include "demo/democommandline.h"
#include "tests/support/demofixture.h"
#include "tests/support/params.h"

#include <QProcess>

namespace kest::test {
namespace {

// Default options, which are what a command line without arguments must give.
const TDemoOptions Designed;

struct TCommandCase : TNamedCase {
  QStringList Arguments; // after the program's name
  TDemoOptions Options;
};

class DemoCommandLineKnown : public testing::TestWithParam<TCommandCase> {};

TEST_P(DemoCommandLineKnown, OptionsSetTheGridSettingsTheyNameAndAnArgumentTheFile) {
  const TCommandCase& Case = GetParam();
  TCommandLine Command = ReadCommandLine(QStringList{"kestdemo"} + Case.Arguments);
  EXPECT_TRUE(Command.Run);
  // Compares the options as a whole, so an option that also changed a setting it does not name
  // would show up here, not only one that failed to set its own.
  EXPECT_EQ(Command.Options, Case.Options);
  EXPECT_EQ(Command.Output, "");
}

// The fifth value is true in just the cases that give --select. "Range" therefore differs from
// Designed although both hold smRange: asking for the default is kept apart from not asking. After
// "--" an argument is a file name even if it looks like an option. The last name is split into two
// literals because a hex escape takes in every hex digit that follows: without the break, the "be"
// of "bersicht" would become part of \x9C.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DemoCommandLineKnown,
    testing::Values(
        TCommandCase{"NoOptions", {}, Designed},
        TCommandCase{"Range", {"--select=range"}, {smRange, false, false, {}, true}},
        TCommandCase{"Rows", {"--select=rows"}, {smCompleteRows, false, false, {}, true}},
        TCommandCase{"FreeValueApart", {"--select", "free"}, {smFree, false, false, {}, true}},
        TCommandCase{"Clipboard", {"--clipboard"}, {smRange, true, false, {}}},
        TCommandCase{"PasteToCursor", {"--paste-to-cursor"}, {smRange, false, true, {}}},
        TCommandCase{"All",
                     {"--paste-to-cursor", "--select=rows", "--clipboard"},
                     {smCompleteRows, true, true, {}, true}},
        TCommandCase{"AFile", {"KestDemo.dat"}, {smRange, false, false, "KestDemo.dat"}},
        TCommandCase{"AFileAfterOptions",
                     {"--clipboard", "my data/table 1.tsv"},
                     {smRange, true, false, "my data/table 1.tsv"}},
        TCommandCase{"AFileBeforeOptions",
                     {"/tmp/x;y.tsv", "--select", "rows"},
                     {smCompleteRows, false, false, "/tmp/x;y.tsv", true}},
        TCommandCase{"AFileNamedLikeAnOptionAfterDashDash",
                     {"--", "--select"},
                     {smRange, false, false, "--select"}},
        TCommandCase{"AFileWithNonAsciiLetters",
                     {"Daten/Übersicht.tsv"},
                     {smRange, false, false,
                      "Daten/\xC3\x9C"
                      "bersicht.tsv"}}),
    CaseName());

struct TArgvCase : TNamedCase {
  // Byte strings, not QString: a lone \xE9 is not valid UTF-8 and would not survive a conversion
  // to QString and back.
  std::vector<std::string> Arguments;
  TDemoOptions Options;
};

class DemoProgramArgv : public testing::TestWithParam<TArgvCase> {};

// argv as the program gets it: Qt's own options are passed over (the
// application object takes them later) and the file keeps its bytes.
TEST_P(DemoProgramArgv, SkipsQtsOptionsAndKeepsTheFileNamesBytes) {
  const TArgvCase& Case = GetParam();
  // The program's name comes first, as in a real argv, so the case's arguments start at index 1.
  std::vector<std::string> Argv{"kestdemo"};
  Argv.insert(Argv.end(), Case.Arguments.begin(), Case.Arguments.end());
  TCommandLine Command = ReadProgramArguments(Argv);
  // When the arguments are refused, Output holds the reason, so the failure message shows it.
  EXPECT_TRUE(Command.Run) << Command.Output.toStdString();
  EXPECT_EQ(Command.Options, Case.Options);
}

// In the first case "-platform offscreen" and "--style fusion" go together with their values and
// "-reverse" goes alone, which leaves --clipboard and a.tsv. If a value were left behind,
// "offscreen" would count as the file and a.tsv as a second one. After "--" even "-reverse" is a
// file name.
INSTANTIATE_TEST_SUITE_P(Arguments, DemoProgramArgv,
                         testing::Values(TArgvCase{"QtOptionsWithValuesAndFlags",
                                                   {"-platform", "offscreen", "--style", "fusion",
                                                    "-reverse", "--clipboard", "a.tsv"},
                                                   {smRange, true, false, "a.tsv"}},
                                         TArgvCase{"ALatin1Name",
                                                   {"latin1_\xE9.tsv"},
                                                   {smRange, false, false, "latin1_\xE9.tsv"}},
                                         TArgvCase{
                                             "ALatin1NameAfterAnOptionWithItsValue",
                                             {"--select", "rows", "\xE9\xE8"},
                                             {smCompleteRows, false, false, "\xE9\xE8", true}},
                                         TArgvCase{"ANameLikeAQtOptionAfterDashDash",
                                                   {"--", "-reverse"},
                                                   {smRange, false, false, "-reverse"}}),
                         CaseName());

// The usage names every option with the values --select takes.
void ExpectUsage(const QString& Text, const char* Name) {
  // Each part is looked for on its own, so the order and layout of the usage may change without
  // breaking the tests. Name only labels the failing case.
  for (const char* Part :
       {"Usage: kestdemo [options] [FILE]", "-h, --help", "--select <range|rows|free>",
        "--clipboard", "--paste-to-cursor", "KestDemo.dat"})
    EXPECT_TRUE(Text.contains(Part)) << Name << ": " << Part << " missing in\n"
                                     << Text.toStdString();
}

struct TRefusedCase : TNamedCase {
  QStringList Arguments;
  QString Problem;
};

class DemoCommandLineRefused : public testing::TestWithParam<TRefusedCase> {};

TEST_P(DemoCommandLineRefused, EndsWithTheUsageAndStatus2) {
  const TRefusedCase& Case = GetParam();
  TCommandLine Command = ReadCommandLine(QStringList{"kestdemo"} + Case.Arguments);
  EXPECT_FALSE(Command.Run);
  EXPECT_EQ(Command.Status, UsageStatus);
  // The problem stands alone on the first line and the usage follows it. The section from 0 to 0
  // is the text before the first line feed.
  EXPECT_EQ(Command.Output.section('\n', 0, 0), Case.Problem);
  ExpectUsage(Command.Output, Case.Name);
}

// Values of --select are case-sensitive, so "Rows" is refused. "MissingValue" puts --select last,
// where no argument is left to serve as its value. In "TwoFiles" the option between the names
// makes no difference: the second name is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DemoCommandLineRefused,
    testing::Values(TRefusedCase{"UnknownOption", {"--bogus"}, "Unknown option 'bogus'."},
                    TRefusedCase{"UnknownValue",
                                 {"--select=diagonal"},
                                 "Unknown value 'diagonal' for --select; use range, rows or free."},
                    TRefusedCase{"ValueInCapitals",
                                 {"--select=Rows"},
                                 "Unknown value 'Rows' for --select; use range, rows or free."},
                    TRefusedCase{"MissingValue",
                                 {"--clipboard", "--select"},
                                 "Missing value after '--select'."},
                    TRefusedCase{"ValueForASwitch",
                                 {"--clipboard=yes"},
                                 "Unexpected value after '--clipboard'."},
                    TRefusedCase{"TwoFiles",
                                 {"a.tsv", "--clipboard", "b.tsv"},
                                 "Unknown argument 'b.tsv'; give one file."}),
    CaseName());

TEST(DemoCommandLine, HelpShowsTheUsageAndEndsWithStatus0) {
  for (const char* Help : {"--help", "-h"}) {
    // A valid option stands before the help option to show that help still wins and the program
    // does not run.
    TCommandLine Command = ReadCommandLine({"kestdemo", "--clipboard", Help});
    EXPECT_FALSE(Command.Run) << Help;
    EXPECT_EQ(Command.Status, 0) << Help;
    EXPECT_TRUE(Command.Output.startsWith("Usage: kestdemo [options] [FILE]")) << Help;
    ExpectUsage(Command.Output, Help);
  }
}

TEST_F(DemoWindow, WithoutOptionsTheGridKeepsItsDesignedSettings) {
  EXPECT_EQ(Grid().SelectMethod(), smRange);
  EXPECT_FALSE(Grid().EnableClipboardShortcuts());
  EXPECT_FALSE(Grid().PasteToCursor());
}

class DemoWithOptions : public DemoWindow {
protected:
  // The options go through the base constructor because the window takes them when it opens. In
  // the body of this constructor the window would already be open with the designed settings.
  DemoWithOptions() : DemoWindow(true, {smCompleteRows, true, true, {}}) {}
};

TEST_F(DemoWithOptions, OptionsTakeThePlaceOfTheDesignedSettings) {
  EXPECT_EQ(Grid().SelectMethod(), smCompleteRows);
  EXPECT_TRUE(Grid().EnableClipboardShortcuts());
  EXPECT_TRUE(Grid().PasteToCursor());
  // The other settings must not disturb loading: the grid still holds the labelled sample file.
  EXPECT_EQ(Texts(Grid()), LabelledFile());
  EXPECT_TRUE(Errors.Shown.empty());
}

struct TProgramCase : TNamedCase {
  QStringList Arguments;
  int Status;
  QString FirstLine;
  // Help and version were asked for and go to standard output; refusals go to standard error.
  bool OnStdout;
};

class DemoProgramCommandLine : public testing::TestWithParam<TProgramCase> {};

// The real program reads its command line before it opens a window.
TEST_P(DemoProgramCommandLine, TheProgramPrintsTheUsageAndEndsWithItsStatus) {
  const TProgramCase& Case = GetParam();
  QProcess Program;
  // No display at all: a program that opened one first would abort.
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  // Only this copy of the environment changes. The test process keeps its own display settings.
  Environment.remove("DISPLAY");
  Environment.remove("WAYLAND_DISPLAY");
  // Replaces an inherited value such as "offscreen", which needs no display and would hide that
  // the program opened one too early.
  Environment.insert("QT_QPA_PLATFORM", "xcb");
  Program.setProcessEnvironment(Environment);
  Program.start(KEST_DEMO_PROGRAM, Case.Arguments);
  // Waits at most 30 seconds and also fails when the program could not be started. The test stops
  // here then, since exit status and output mean nothing without a finished run.
  ASSERT_TRUE(Program.waitForFinished(30000));
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.exitCode(), Case.Status);
  QString Printed =
      Case.OnStdout ? Program.readAllStandardOutput() : Program.readAllStandardError();
  QStringList Lines = Printed.split('\n');
  // Looks for a whole line that matches exactly, at whatever position, so other output on the same
  // stream does no harm.
  EXPECT_TRUE(Lines.contains(Case.FirstLine)) << Printed.toStdString();
  // Leaves out --version alone: it ends with status 0 and its line does not start with "Usage".
  if (Case.Status != 0 || Case.FirstLine.startsWith("Usage")) {
    EXPECT_TRUE(Printed.contains("--select <range|rows|free>"));
  }
}

// VersionText() is trimmed because the output is split at line feeds, so a line to compare with it
// carries no line break.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DemoProgramCommandLine,
    testing::Values(
        TProgramCase{"UnknownOption", {"--bogus"}, UsageStatus, "Unknown option 'bogus'.", false},
        TProgramCase{"UnknownValue",
                     {"--select=all"},
                     UsageStatus,
                     "Unknown value 'all' for --select; use range, rows or free.",
                     false},
        TProgramCase{"Help", {"--help"}, 0, "Usage: kestdemo [options] [FILE]", true},
        TProgramCase{"Version", {"--version"}, 0, VersionText().trimmed(), true}),
    CaseName());

// --- the format of FILE ---------------------------------------------------------------

struct TFormatCase : TNamedCase {
  QStringList Arguments;
  std::string Separator;
  bool Quoting;
};

class DemoCommandLineFileFormat : public testing::TestWithParam<TFormatCase> {};

TEST_P(DemoCommandLineFileFormat, TheNameAndTheOptionsChooseSeparatorAndQuoting) {
  const TFormatCase& Case = GetParam();
  TCommandLine Command = ReadCommandLine(QStringList{"kestdemo"} + Case.Arguments);
  // Stops on a refusal and prints its reason, since the options of a refused command line are not
  // worth comparing.
  ASSERT_TRUE(Command.Run) << Command.Output.toStdString();
  EXPECT_EQ(Command.Options.Separator, Case.Separator);
  EXPECT_EQ(Command.Options.Quoting, Case.Quoting);
}

// Separator and quoting are settled separately. The ending .csv, in either case, brings a comma
// and quoting, but an explicit separator replaces the comma alone: "x.csv" with \t gives a tab and
// still quotes. A separator given for "x.txt" does not turn quoting on. The C++ literal "\\t" is a
// backslash and a letter t, two characters that the program reads as one tab.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DemoCommandLineFileFormat,
    testing::Values(TFormatCase{"ATabFileAsBefore", {"table.tsv"}, "\t", false},
                    TFormatCase{"ACsvFileByItsName", {"people.csv"}, ",", true},
                    TFormatCase{"ACsvNameInCapitals", {"PEOPLE.CSV"}, ",", true},
                    TFormatCase{"ANameThatOnlyContainsCsv", {"people.csv.bak"}, "\t", false},
                    TFormatCase{"SemicolonsAndQuoting",
                                {"--separator=;", "--quoting", "export.txt"},
                                ";",
                                true},
                    TFormatCase{"ATabForACsvName", {"--separator", "\\t", "x.csv"}, "\t", true},
                    TFormatCase{"QuotingAlone", {"--quoting", "x.tsv"}, "\t", true},
                    TFormatCase{"ASeparatorAlone", {"--separator=|", "x.txt"}, "|", false}),
    CaseName());

// A second set of cases for the same refusal test, so each also has to show the usage and end with
// UsageStatus. The carriage return comes back raw in the message, which works because the first
// line is cut at a line feed only.
INSTANTIATE_TEST_SUITE_P(
    Separators, DemoCommandLineRefused,
    testing::Values(
        TRefusedCase{"AnEmptySeparator",
                     {"--separator=", "x.txt"},
                     "Unknown value '' for --separator; give one ASCII character other than a line "
                     "break or a quote, or \\t."},
        TRefusedCase{
            "TwoCharacters",
            {"--separator=;;", "x.txt"},
            "Unknown value ';;' for --separator; give one ASCII character other than a line "
            "break or a quote, or \\t."},
        TRefusedCase{
            "AQuote",
            {"--separator=\"", "x.txt"},
            "Unknown value '\"' for --separator; give one ASCII character other than a line "
            "break or a quote, or \\t."},
        TRefusedCase{
            "ACarriageReturn",
            {"--separator=\r", "x.txt"},
            "Unknown value '\r' for --separator; give one ASCII character other than a line "
            "break or a quote, or \\t."},
        TRefusedCase{
            "ALetterBeyondAscii",
            {"--separator=§", "x.txt"},
            "Unknown value '§' for --separator; give one ASCII character other than a line "
            "break or a quote, or \\t."}),
    CaseName());

TEST(DemoCommandLine, NaturalAsksForNaturalOrderAlone) {
  TCommandLine Command = ReadCommandLine({"kestdemo", "--natural", "a.tsv"});
  // Starts from the defaults and sets two fields, so the comparison fails if --natural touches
  // another setting.
  TDemoOptions Natural;
  Natural.NaturalOrder = true;
  Natural.FileName = "a.tsv";
  EXPECT_TRUE(Command.Run);
  EXPECT_EQ(Command.Options, Natural);
  EXPECT_TRUE(ReadCommandLine({"kestdemo", "--help"}).Output.contains("--natural"));
}

class DemoNaturalOrder : public DemoWindow {
protected:
  // Static because it runs while the arguments for the base constructor are built, before there is
  // an object to call it on.
  static TDemoOptions Natural() {
    TDemoOptions Options;
    Options.NaturalOrder = true;
    return Options;
  }
  DemoNaturalOrder() : DemoWindow(true, Natural()) {}
};

// The amounts of the sample file ("7", "12", "-3", "-17", "abc") as text
// keys: in natural order "7" comes before "12".
TEST_F(DemoNaturalOrder, SortingByATextKeyReadsTheDigitsAsNumbers) {
  EXPECT_TRUE(Grid().NaturalOrder());
  QTest::keyClick(View(), Qt::Key_Right);
  QTest::keyClick(View(), Qt::Key_Right);
  // The cursor starts in column 1 and two steps right bring it to 3. The sort goes by the cursor's
  // column, so from another column the check below would say nothing.
  ASSERT_EQ(Grid().Col(), 3);
  Click("ZeilenSortBtn");
  const std::vector<std::string> Amounts = Column(Grid(), 3);
  // Row 0 is the header, so the first pair compared is rows 1 and 2. Equal neighbours are allowed.
  for (std::size_t Row = 2; Row < Amounts.size(); ++Row)
    EXPECT_LE(CompareLocaleText(Amounts[Row - 1], Amounts[Row], true), 0) << "row " << Row;
  EXPECT_EQ(Errors.Shown, std::vector<TShownError>{});
}

TEST_F(DemoWindow, WithoutTheOptionTheGridSortsDigitsAsCharacters) {
  // Natural order has to be asked for, so the grid must report it as off when no option is given.
  EXPECT_FALSE(Grid().NaturalOrder());
}

} // namespace
} // namespace kest::test
