// The real program on a virtual X display, driven with xdotool: it opens
// its window, Bye ends it cleanly, header clicks sort, and the clipboard
// keys exchange text with other programs (xclip). Needs xvfb-run, xdotool
// and, for the clipboard, xclip; without them the tests are skipped.
#include <kest/platform/collate.h>
#include "tests/support/demofixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kest::test {
namespace {

// Starts the program with its arguments, waits for the window by its
// caption, runs the test's actions, clicks the middle of Bye and lets the
// program end; the script's exit code is the program's, or 90 and up when
// the session went wrong. Actions may use click X Y (window pixels), keys
// KEY... (sent to the window) and $window; $bye is where Bye is.
constexpr const char* SessionStart = R"(
program="$1"; caption="$2"; bye="$3"; shift 3
"$program" "$@" & pid=$!
window=$(timeout 30 xdotool search --sync --name "^$caption\$" | head -n 1)
if [ -z "$window" ]; then kill "$pid"; wait "$pid"; exit 90; fi
sleep 0.5
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
keys() { xdotool windowfocus --sync "$window" key --clearmodifiers "$@"; sleep 0.3; }
)";
constexpr const char* SessionEnd = R"(
click $bye
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid"; exit 91; fi
wait "$pid"
)";

// Window pixels of the places the sessions click, taken from the same
// window shown here: the program lays itself out in the same font and style.
struct TPlaces {
  QString Bye, Save, Reload, SortCompleteRows, ClickSortColsBox;
  QPoint GridOrigin;
  int ColStep = 0, RowStep = 0;

  // The middle of a cell while the grid shows its first rows and columns.
  QString CellAt(int ACol, int ARow) const {
    QPoint At = GridOrigin + QPoint(ACol * ColStep + ColStep / 2, ARow * RowStep + RowStep / 2);
    return QString("%1 %2").arg(At.x()).arg(At.y());
  }
};

QString Middle(const QWidget& Window, const QWidget& Control) {
  QPoint At = Control.mapTo(&Window, Control.rect().center());
  return QString("%1 %2").arg(At.x()).arg(At.y());
}

// A window on a user's file is laid out with wider count boxes: its places
// come from a window on a (missing) file of its own.
TPlaces PlacesOfTheWindow(const TDemoOptions& Options = {}) {
  TErrorBoxSpy Errors;
  TForm1 Window(Options);
  Window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
  TPlaces Places;
  Places.Bye = Middle(Window, *Window.AbbruchBtn);
  Places.Save = Middle(Window, *Window.SaveBtn);
  Places.Reload = Middle(Window, *Window.loadBtn);
  Places.SortCompleteRows = Middle(Window, *Window.ZeilenSortBtn);
  QPoint Box =
      Window.AllowClickSortCols->mapTo(&Window, QPoint(8, Window.AllowClickSortCols->height() / 2));
  Places.ClickSortColsBox = QString("%1 %2").arg(Box.x()).arg(Box.y());
  Places.GridOrigin = Window.KestGrid1View->viewport()->mapTo(&Window, QPoint(0, 0));
  Places.ColStep = Window.KestGrid1.DefaultColWidth() + Window.KestGrid1.GridLineWidth();
  Places.RowStep = Window.KestGrid1.DefaultRowHeight() + Window.KestGrid1.GridLineWidth();
  return Places;
}

class DemoProgram : public testing::Test {
protected:
  void SetUp() override {
    for (const char* Tool : {"xvfb-run", "xdotool"})
      if (QStandardPaths::findExecutable(Tool).isEmpty())
        GTEST_SKIP() << Tool << " is not installed; the program is not started";
    ASSERT_TRUE(QFile::copy(KEST_DEMO_DATA, Folder.filePath(DataFileName)));
  }

  // Runs one session in the folder; it must end with status 0. Caption is
  // the window's title.
  void Run(const QString& Actions, const QStringList& Arguments = {},
           const QString& Caption = "Form1", const QString& ByeAt = {},
           const QString& BeforeStart = {}) {
    QProcess Program;
    Program.setWorkingDirectory(Folder.path());
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove("QT_QPA_PLATFORM");
    Program.setProcessEnvironment(Environment);
    QString Script = BeforeStart + SessionStart + Actions + SessionEnd;
    Program.start("xvfb-run", QStringList{"-a", "sh", "-c", Script, "session", KEST_DEMO_PROGRAM,
                                          Caption, ByeAt.isEmpty() ? Places.Bye : ByeAt} +
                                  Arguments);
    ASSERT_TRUE(Program.waitForFinished(90000)) << "the program did not end";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0) << Program.readAllStandardError().toStdString();
  }

  std::string InFolder(const char* Name) const { return Folder.filePath(Name).toStdString(); }
  Table Saved() const { return ReadTable(InFolder(DataFileName)); }

  QTemporaryDir Folder;
  TPlaces Places = PlacesOfTheWindow();
};

TEST_F(DemoProgram, OpensItsWindowAndByeEndsItCleanly) {
  Run("");
  // Bye saves nothing.
  EXPECT_EQ(QFile(Folder.filePath(DataFileName)).size(), QFile(KEST_DEMO_DATA).size());
}

bool OrderedByCol(const Table& Sheet, std::size_t Col) {
  return std::is_sorted(Sheet.begin() + 1, Sheet.end(), [Col](const auto& A, const auto& B) {
    return CompareLocaleText(A[Col], B[Col]) < 0;
  });
}

// Rows without their labels, in any order.
Table Unlabelled(Table Sheet) {
  for (auto& Row : Sheet)
    Row.erase(Row.begin());
  std::sort(Sheet.begin(), Sheet.end());
  return Sheet;
}

TEST_F(DemoProgram, WithClickSortingTickedAHeaderClickSortsTheRowsByItsColumn) {
  Table File = ReadTable(KEST_DEMO_DATA);
  ASSERT_FALSE(OrderedByCol(File, 2)) << "the sample must not be ordered already";
  Run("click " + Places.ClickSortColsBox + "\nclick " + Places.CellAt(2, 0) + "\nclick " +
      Places.Save + "\n");
  Table Sorted = Saved();
  ASSERT_EQ(Sorted.size(), File.size());
  EXPECT_EQ(Sorted[0],
            (std::vector<std::string>{"#0", "Name", "Ort", "Menge", "Betrag", "Datum", "Code"}));
  EXPECT_TRUE(OrderedByCol(Sorted, 2));
  EXPECT_EQ(Unlabelled(Sorted), Unlabelled(File));
}

// Ctrl+C puts the marked cell on the X clipboard, where another program
// reads it; what another program put there, Ctrl+V pastes into the marked
// cell and on. xclip stays as the owner of the clipboard until it is ended.
TEST_F(DemoProgram, WithClipboardKeysCopyAndPasteGoThroughTheXClipboard) {
  if (QStandardPaths::findExecutable("xclip").isEmpty())
    GTEST_SKIP() << "xclip is not installed; the clipboard is not tried";
  QString Actions = "click " + Places.CellAt(2, 3) + R"(
keys ctrl+c
timeout 10 xclip -o -selection clipboard > copied.txt 2>/dev/null
printf 'Zürich\tÖl\r\nx\ty' | xclip -quiet -selection clipboard 2>/dev/null & owner=$!
sleep 0.5
click )" + Places.CellAt(4, 5) +
                    R"(
keys ctrl+v
kill "$owner" 2>/dev/null; wait "$owner" 2>/dev/null
click )" + Places.Save +
                    "\n";
  Run(Actions, {"--clipboard"});
  QFile Copied(Folder.filePath("copied.txt"));
  ASSERT_TRUE(Copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(Copied.readAll().toStdString(), "Lübeck");
  Table File = ReadTable(KEST_DEMO_DATA);
  Table Pasted = Saved();
  ASSERT_EQ(Pasted.size(), File.size());
  EXPECT_EQ(Pasted[5][4], "Zürich");
  EXPECT_EQ(Pasted[5][5], "Öl");
  EXPECT_EQ(Pasted[6][4], "x");
  EXPECT_EQ(Pasted[6][5], "y");
  EXPECT_EQ(Pasted[5][3], File[5][3]) << "nothing left of the start";
  EXPECT_EQ(Pasted[7][4], File[7][4]) << "nothing below the text";
}

// The user's file: its name is taken as it is, spaces, semicolons and all,
// and Save writes back exactly what was loaded.
TEST_F(DemoProgram, OpensTheFileItIsGivenAndSavesItBackUnchanged) {
  const QString Name = "Plan 2024; Kopie (2).tsv";
  QByteArray Text = "Nr\tOrt\tBetrag\r\n";
  for (int Row = 1; Row <= 2000; ++Row)
    Text += QByteArray::number(Row) + "\tOrt " + QByteArray::number(Row % 13) + "\t" +
            QByteArray::number(Row * 3 % 101) + ".50\r\n";
  ASSERT_TRUE(QDir(Folder.path()).mkpath("eigene Daten"));
  QString Path = Folder.filePath("eigene Daten/" + Name);
  QFile File(Path);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write(Text);
  File.close();
  QFile::remove(Folder.filePath(DataFileName));
  TDemoOptions Options;
  Options.FileName = "no file.tsv";
  const TPlaces UserPlaces = PlacesOfTheWindow(Options);
  Run("click " + UserPlaces.Save + "\n", {"eigene Daten/" + Name}, QRegularExpression::escape(Name),
      UserPlaces.Bye);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_EQ(File.readAll(), Text);
  EXPECT_FALSE(QFile::exists(Folder.filePath(DataFileName))) << "the sample file is not written";
}

// A name that is no UTF-8 (Latin-1 "é" here) reaches the program as the
// shell has it: the file opens under those bytes, a whole-row sort by the
// first column is saved into it, and no other file appears.
TEST_F(DemoProgram, AFileNameThatIsNoUtf8OpensAndSavesUnderItsOwnBytes) {
  const std::string Path = Folder.path().toStdString() + "/latin1_\xE9.tsv";
  {
    std::ofstream Out(Path, std::ios::binary);
    Out << "k\tv\n2\tb\n1\ta\n";
  }
  QFile::remove(Folder.filePath(DataFileName));
  TDemoOptions Options;
  Options.FileName = "no file.tsv";
  const TPlaces UserPlaces = PlacesOfTheWindow(Options);
  Run("click " + UserPlaces.CellAt(0, 1) + "\nclick " + UserPlaces.SortCompleteRows + "\nclick " +
          UserPlaces.Save + "\n",
      {}, "latin1_.*\\.tsv", UserPlaces.Bye, "set -- \"$@\" \"$(printf 'latin1_\\351.tsv')\"\n");
  std::ifstream In(Path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "k\tv\n1\ta\n2\tb\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.path().toStdString()),
                          std::filesystem::directory_iterator{}),
            1);
}

// A real tab file: LF line ends, comment lines, lines of three and four
// fields, copied from the system's time-zone tables.
class DemoProgramTabFile : public DemoProgram {
protected:
  static constexpr const char* System = "/usr/share/zoneinfo/zone1970.tab";

  void SetUp() override {
    DemoProgram::SetUp();
    if (IsSkipped())
      return;
    if (!QFile::exists(System))
      GTEST_SKIP() << System << " is missing (package tzdata)";
    ASSERT_TRUE(QFile::copy(System, Folder.filePath("zone1970.tab")));
    QFile::setPermissions(Folder.filePath("zone1970.tab"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(Original().contains('\n') && !Original().contains('\r'));
    TDemoOptions Options;
    Options.FileName = "no file.tab";
    UserPlaces = PlacesOfTheWindow(Options);
  }

  QByteArray Original() const {
    QFile File(System);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    return File.readAll();
  }
  void RunOnTheFile(const QString& Actions, const QString& BeforeStart = {}) {
    Run(Actions, {"zone1970.tab"}, "zone1970\\.tab", UserPlaces.Bye, BeforeStart);
  }
  // Lines as rows of cells: a short line is a short row.
  static Table Rows(const std::string& FileName) {
    Table Sheet = ReadTable(FileName);
    for (auto& Row : Sheet)
      while (Row.size() > 1 && Row.back().empty())
        Row.pop_back();
    return Sheet;
  }
  Table Sorted(Table Sheet) const {
    std::sort(Sheet.begin(), Sheet.end());
    return Sheet;
  }

  TPlaces UserPlaces;
};

// The grid's columns are: code, coordinates, TZ, comments. Sorting by TZ
// (column 2) moves whole lines: every saved line is one of the file's, the
// first line stays first.
TEST_F(DemoProgramTabFile, SortingCompleteRowsSavesOnlyTheFilesOwnLines) {
  RunOnTheFile("click " + UserPlaces.CellAt(2, 1) + "\nclick " + UserPlaces.SortCompleteRows +
               "\nclick " + UserPlaces.Save + "\n");
  const Table File = Rows(System);
  const Table Saved = Rows(InFolder("zone1970.tab"));
  EXPECT_NE(Saved, File) << "the sort moved lines";
  ASSERT_FALSE(Saved.empty());
  EXPECT_EQ(Saved[0], File[0]);
  EXPECT_EQ(Sorted(Saved), Sorted(File));
}

TEST_F(DemoProgramTabFile, OpenAndSaveGiveTheFileBackByteForByte) {
  RunOnTheFile("click " + UserPlaces.Save + "\n");
  QFile Saved(InFolder("zone1970.tab").c_str());
  ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(Saved.readAll(), Original());
}

// Sort, Reload, Save: the file comes back byte for byte.
TEST_F(DemoProgramTabFile, SortReloadAndSaveGiveTheFileBack) {
  RunOnTheFile("click " + UserPlaces.CellAt(2, 1) + "\nclick " + UserPlaces.SortCompleteRows +
               "\nclick " + UserPlaces.Reload + "\nclick " + UserPlaces.Save + "\n");
  QFile Saved(InFolder("zone1970.tab").c_str());
  ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(Saved.readAll(), Original());
}

// A save beyond the file-size limit (ulimit -f) shows the error box, a
// window of the program's title, instead of the program being killed; the
// file stays as it was, and Bye ends the program normally.
TEST_F(DemoProgramTabFile, ASaveOverTheFileSizeLimitShowsTheErrorBox) {
  RunOnTheFile("click " + UserPlaces.Save + R"sh(
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^KestDemo$' | head -n 1)
[ -n "$box" ] || { kill "$pid"; wait "$pid"; exit 92; }
xdotool windowfocus --sync "$box" key --clearmodifiers Return; sleep 0.5
closed=$(xdotool search --onlyvisible --name '^KestDemo$')
[ -z "$closed" ] || { kill "$pid"; wait "$pid"; exit 94; }
)sh",
               "ulimit -f 4 || exit 93\n");
  ASSERT_EQ(QFile(InFolder("zone1970.tab").c_str()).size(), Original().size());
  EXPECT_EQ(Rows(InFolder("zone1970.tab")), Rows(System));
}

// A comma-separated file opens by its name with quoting: Save gives it back
// unchanged, and a sort of complete rows by the name column moves each
// record whole, its quoted comma and quoted line break with it.
TEST_F(DemoProgram, ACsvFileKeepsItsQuotedFieldsThroughSaveAndSort) {
  const QByteArray Text = "id,name,note\r\n2,\"Zed, Anna\",\"two\r\nlines\"\r\n"
                          "1,\"Doe, Jane\",plain\r\n";
  QFile File(Folder.filePath("people.csv"));
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write(Text);
  File.close();
  QFile::remove(Folder.filePath(DataFileName));
  TDemoOptions Options;
  Options.FileName = "no file.csv";
  const TPlaces UserPlaces = PlacesOfTheWindow(Options);
  Run("click " + UserPlaces.Save + "\n", {"people.csv"}, "people\\.csv", UserPlaces.Bye);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_EQ(File.readAll(), Text);
  File.close();

  Run("click " + UserPlaces.CellAt(1, 1) + "\nclick " + UserPlaces.SortCompleteRows + "\nclick " +
          UserPlaces.Save + "\n",
      {"people.csv"}, "people\\.csv", UserPlaces.Bye);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_EQ(File.readAll(), "id,name,note\r\n1,\"Doe, Jane\",plain\r\n2,\"Zed, Anna\",\"two\r\n"
                            "lines\"\r\n");
}

} // namespace
} // namespace kest::test
