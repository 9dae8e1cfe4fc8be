// A user's own file in the window, as a newcomer tries it: ragged lines
// with LF ends, sorted, reloaded, pasted into, saved and closed without a
// line lost or a file changed in a way the user did not make.
#include "tests/support/childprocess.h"
#include "tests/support/demofixture.h"
#include "tests/support/params.h"

#include <kest/platform/clipboard.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kest::test {
namespace {

// Like the time-zone tables: a header line, comment lines of one field,
// lines of three and four fields, LF line ends.
const QByteArray Ragged = "#codes\tcoordinates\tTZ\tcomments\n"
                          "# comment lines have one field\n"
                          "AD\t+4230+00131\tEurope/Andorra\n"
                          "AE,OM,RE\t+2518+05518\tAsia/Dubai\tCrozet\n"
                          "AQ\t-6617+11031\tAntarctica/Casey\tCasey\n"
                          "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)\n"
                          "# another comment\n"
                          "AT\t+4813+01620\tEurope/Vienna\n"
                          "AU\t-3133+15905\tAustralia/Lord_Howe\tLord Howe Island\n"
                          "BE,LU,NL\t+5050+00420\tEurope/Brussels\n";

const QString UserFile = "zones.tab";
const std::string ChangedOnDisk = "The file has changed on disk since it was loaded or saved.\n"
                                  "Saving now would replace those changes.";

// A row without the empty cells at its end: a short line as loaded.
std::vector<std::string> Trimmed(std::vector<std::string> Row) {
  while (!Row.empty() && Row.back().empty())
    Row.pop_back();
  return Row;
}

Table TrimmedRows(const Table& Sheet) {
  Table Result;
  for (const auto& Row : Sheet)
    Result.push_back(Trimmed(Row));
  return Result;
}

Table Sorted(Table Sheet) {
  std::sort(Sheet.begin(), Sheet.end());
  return Sheet;
}

QByteArray Bytes(const QString& FileName) {
  QFile File(FileName);
  EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << FileName.toStdString();
  return File.readAll();
}

void Write(const QString& FileName, const QByteArray& Text) {
  QFile Out(FileName);
  ASSERT_TRUE(Out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  Out.write(Text);
}

class DemoRaggedFile : public DemoWindow {
protected:
  explicit DemoRaggedFile(bool WithClipboard = false) : DemoWindow(true, {}, false) {
    Write(InFolder(UserFile), Ragged);
    Lines = TrimmedRows(ReadTable(Path()));
    TDemoOptions Options;
    Options.FileName = UserFile.toStdString();
    Options.EnableClipboardShortcuts = WithClipboard;
    Options.PasteToCursor = WithClipboard;
    OpenWindow(Options);
  }

  std::string Path() const { return InFolder(UserFile).toStdString(); }
  // Every line of the grid is a whole line of the file, the header first.
  void ExpectWholeLines(const char* After) {
    Table Shown = TrimmedRows(Texts(Grid()));
    ASSERT_FALSE(Shown.empty()) << After;
    EXPECT_EQ(Shown[0], Lines[0]) << After << ": the header line stays on top";
    EXPECT_EQ(Sorted(Shown), Sorted(Lines)) << After;
  }
  void ClickHeader(int ACol) {
    TRect Cell = Grid().CellRect(ACol, 0);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {},
                      QPoint((Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2));
  }

  Table Lines;
};

TEST_F(DemoRaggedFile, TheDefaultsKeepLinesWholeAndShowInTheControls) {
  EXPECT_EQ(Shown("FixRow"), "1");
  EXPECT_EQ(Shown("FixCol"), "0");
  EXPECT_EQ(Find<TRadioGroup>("Use_fixed")->ItemIndex(), 0);
  EXPECT_TRUE(Grid().KeepFileLayout());
  EXPECT_TRUE(Grid().OnProgress() != nullptr);
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(DemoRaggedFile, EverySortOfCompleteRowsAndEveryHeaderClickKeepsEachLineWhole) {
  for (int ACol = 0; ACol < 4; ++ACol) {
    Grid().SetCol(ACol);
    Click("ZeilenSortBtn");
    ExpectWholeLines(("Sort complete Rows by column " + std::to_string(ACol)).c_str());
  }
  QTest::mouseClick(Find<QCheckBox>("AllowClickSortCols"), Qt::LeftButton);
  ASSERT_TRUE(Grid().ClickSortCols());
  for (int ACol = 3; ACol >= 0; --ACol) {
    ClickHeader(ACol);
    ExpectWholeLines(("a click on the header of column " + std::to_string(ACol)).c_str());
  }
  Click("SaveBtn");
  EXPECT_EQ(Sorted(TrimmedRows(ReadTable(Path()))), Sorted(Lines));
  EXPECT_TRUE(Errors.Shown.empty());
}

// After a sort, the cells right of a short line's end held other lines'
// texts; Reload shows exactly the file, and Save writes exactly it.
TEST_F(DemoRaggedFile, ReloadAfterASortShowsExactlyTheFile) {
  Grid().SetCol(2);
  Click("ZeilenSortBtn");
  ASSERT_NE(TrimmedRows(Texts(Grid())), Lines) << "the sort must move lines";
  Click("loadBtn");
  EXPECT_EQ(TrimmedRows(Texts(Grid())), Lines);
  Click("SaveBtn");
  EXPECT_EQ(Bytes(InFolder(UserFile)), Ragged);
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(DemoRaggedFile, TheCountBoxesHaveRoomForSevenDigitsBesideEachOther) {
  std::vector<QRect> Boxes;
  for (const char* Name : {"ColCnt", "FixCol", "RowCnt", "FixRow"}) {
    auto* Box = Find<TSpinEdit>(Name);
    auto* Editor = Box->findChild<QLineEdit*>();
    ASSERT_NE(Editor, nullptr) << Name;
    EXPECT_GE(Editor->width(), QFontMetrics(Editor->font()).horizontalAdvance("9999999")) << Name;
    Boxes.push_back(Box->geometry());
  }
  EXPECT_FALSE(Boxes[0].intersects(Boxes[1])) << "Columns: the count and the fixed count";
  EXPECT_FALSE(Boxes[2].intersects(Boxes[3])) << "Rows: the count and the fixed count";
  EXPECT_LE(Boxes[1].right(), Find<QWidget>("Panel3")->geometry().left());
}

class DemoRaggedFilePaste : public DemoRaggedFile {
protected:
  DemoRaggedFilePaste() : DemoRaggedFile(true) {}
};

// A paste past the last row and column grows the grid: the boxes follow,
// so that a step of the Rows box adds a row instead of cutting the pasted one.
TEST_F(DemoRaggedFilePaste, TheCountBoxesFollowAPasteThatGrowsTheGrid) {
  const int Rows = Grid().RowCount();
  Grid().SetCol(3);
  Grid().SetRow(Rows - 1);
  Clipboard().SetText("a\tb\tc\r\nd\te\tf");
  QTest::keyClick(View(), Qt::Key_V, Qt::ControlModifier);
  QTest::qWait(50);
  const int Grown = Grid().RowCount();
  ASSERT_GT(Grown, Rows);
  ASSERT_GE(Grid().ColCount(), 6);
  EXPECT_EQ(Shown("RowCnt"), QString::number(Grown));
  EXPECT_EQ(Shown("ColCnt"), QString::number(Grid().ColCount()));
  Find<TSpinEdit>("RowCnt")->stepBy(1);
  EXPECT_EQ(Grid().RowCount(), Grown + 1);
  EXPECT_EQ(Grid().Cells(5, Rows), "f");
  EXPECT_TRUE(Errors.Shown.empty());
}

struct TChangedOnDiskCase : TNamedCase {
  std::vector<int> Answers;
  bool Overwritten;
};

using DemoRaggedFileChangedOnDisk = WithCases<DemoRaggedFile, TChangedOnDiskCase>;

// Someone else wrote the file after it was loaded: Save asks, and the
// default answer keeps what is on disk.
TEST_P(DemoRaggedFileChangedOnDisk, SaveAsksBeforeOverwritingIt) {
  const TChangedOnDiskCase& Case = GetParam();
  const QByteArray Theirs = Ragged + "ZW\t-1750+03103\tAfrica/Maputo\n";
  Click("loadBtn");
  Write(InFolder(UserFile), Theirs);
  Questions.Asked.clear();
  Questions.Answers = Case.Answers;
  Click("SaveBtn");
  ASSERT_EQ(Questions.Asked.size(), 1u);
  EXPECT_EQ(Questions.Asked[0].Answers[Questions.Asked[0].DefaultAnswer], "Keep the file");
  EXPECT_EQ(Bytes(InFolder(UserFile)) == Theirs, !Case.Overwritten);
  EXPECT_TRUE(Errors.Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, DemoRaggedFileChangedOnDisk,
                         testing::Values(TChangedOnDiskCase{"TheDefaultKeepsTheFile", {}, false},
                                         TChangedOnDiskCase{"Overwrite", {0}, true}),
                         CaseName());

// A change that keeps the size and sets the modification time back, as a
// copy that keeps times does: the file is still not the one loaded.
TEST_F(DemoRaggedFile, SaveAsksAfterAChangeOfTheSameSizeWithTheTimeSetBack) {
  QByteArray Theirs = Ragged;
  Theirs.replace("Europe/Andorra", "EUROPE/ANDORRA");
  struct stat Loaded {};
  ASSERT_EQ(::stat(Path().c_str(), &Loaded), 0);
  Write(InFolder(UserFile), Theirs);
  const timespec Times[2] = {Loaded.st_atim, Loaded.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path().c_str(), Times, 0), 0);
  Click("SaveBtn");
  ASSERT_EQ(Questions.Asked.size(), 1u);
  EXPECT_EQ(Questions.Asked[0].Text, ChangedOnDisk);
  EXPECT_EQ(Bytes(InFolder(UserFile)), Theirs);
}

// Someone moves another file over the user's while the window loads it:
// what was loaded is no longer what the name holds.
TEST_F(DemoRaggedFile, SaveAsksAfterTheFileWasReplacedDuringTheLoad) {
  QByteArray Long = Ragged;
  for (int Line = 0; Line < 400000; ++Line) // progress comes every few MB
    Long += "ZZ\t+0000+00000\tEtc/Line" + QByteArray::number(Line) + "\n";
  Write(InFolder(UserFile), Long);
  const QString Theirs = InFolder("theirs.tab");
  Write(Theirs, Ragged);
  const TonProgress Window = Grid().OnProgress();
  bool Replaced = false;
  Grid().SetOnProgress([&](TObject* Sender, long long Done, long long Total) {
    if (!Replaced && Done > 0 && Done < Total)
      Replaced = ::rename(Theirs.toStdString().c_str(), Path().c_str()) == 0;
    return Window(Sender, Done, Total);
  });
  Click("loadBtn");
  Grid().SetOnProgress(Window);
  ASSERT_TRUE(Replaced) << "the load reported no progress half-way";
  Questions.Asked.clear();
  Click("SaveBtn");
  ASSERT_EQ(Questions.Asked.size(), 1u);
  EXPECT_EQ(Questions.Asked[0].Text, ChangedOnDisk);
  EXPECT_EQ(Bytes(InFolder(UserFile)), Ragged);
}

// A save of the file that did not finish left the old content beside it:
// the load says where, and Save refuses until the copy is gone.
TEST_F(DemoRaggedFile, ALoadTellsOfTheCopyAnInterruptedSaveLeft) {
  const QString Backup = InFolder("." + UserFile + "~kest-backup");
  Write(Backup, Ragged);
  Click("loadBtn");
  ASSERT_EQ(Questions.Asked.size(), 1u);
  EXPECT_NE(Questions.Asked[0].Text.find(Backup.toStdString()), std::string::npos)
      << Questions.Asked[0].Text;
  EXPECT_EQ(TrimmedRows(Texts(Grid())), Lines) << "the load itself goes on";
  Grid().SetCells(0, 1, "#changed");
  Click("SaveBtn");
  ASSERT_EQ(Errors.Shown.size(), 1u);
  EXPECT_NE(Errors.Shown[0].Text.find("die Sicherungskopie " + Backup.toStdString()),
            std::string::npos)
      << Errors.Shown[0].Text;
  EXPECT_EQ(Bytes(InFolder(UserFile)), Ragged);
  QFile::remove(Backup);
  Questions.Asked.clear();
  Click("loadBtn");
  EXPECT_TRUE(Questions.Asked.empty());
}

TEST_F(DemoRaggedFile, SavingAnUnchangedFileAsksNothingAndGivesItBackByteForByte) {
  Click("SaveBtn");
  Click("SaveBtn");
  EXPECT_TRUE(Questions.Asked.empty());
  EXPECT_EQ(Bytes(InFolder(UserFile)), Ragged);
}

struct TByeCase : TNamedCase {
  bool Edit;                        // a cell is edited first
  std::vector<const char*> Buttons; // then these buttons are clicked
  std::vector<int> Answers;
  bool Asked;
  bool Closed;
  bool Saved;
};

using DemoRaggedFileBye = WithCases<DemoRaggedFile, TByeCase>;

// Bye (or closing the window) with changes asks: save, discard or cancel.
TEST_P(DemoRaggedFileBye, WithUnsavedChangesAsksToSaveDiscardOrCancel) {
  const TByeCase& Case = GetParam();
  Write(InFolder(UserFile), Ragged);
  Click("loadBtn");
  Window->show();
  Grid().SetCol(2);
  if (Case.Edit)
    Grid().SetCells(1, 2, "x");
  for (const char* Button : Case.Buttons)
    Click(Button);
  Questions.Asked.clear();
  Questions.Answers = Case.Answers;
  Click("AbbruchBtn");
  EXPECT_EQ(Questions.Asked.size(), Case.Asked ? 1u : 0u);
  EXPECT_EQ(!Window->isVisible(), Case.Closed);
  EXPECT_EQ(Bytes(InFolder(UserFile)) != Ragged, Case.Saved);
  EXPECT_TRUE(Errors.Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DemoRaggedFileBye,
    testing::Values(
        TByeCase{"NoChange", false, {}, {}, false, true, false},
        TByeCase{"SortAndUndo", false, {"ZeilenSortBtn", "UndoSort"}, {}, false, true, false},
        TByeCase{"AnEditTheDefaultAnswer", true, {}, {}, true, false, false},
        TByeCase{"AnEditCancel", true, {}, {2}, true, false, false},
        TByeCase{"AnEditDiscard", true, {}, {1}, true, true, false},
        TByeCase{"ASortSave", false, {"ZeilenSortBtn"}, {0}, true, true, true}),
    CaseName());

// The file grows into a line longer than the memory the process may take:
// the load ends early with the rows read, and Save asks before it would
// write them over the whole file; the default answer keeps the file.
TEST_F(DemoRaggedFile, APartialLoadIsNotSavedOverTheFileUnlessTheUserSaysSo) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              const std::size_t Limit = AddressSpace() + (48 << 20);
              std::filesystem::resize_file(Path(), Limit + (8 << 20));
              const auto Size = std::filesystem::file_size(Path());
              LimitAddressSpace(Limit);
              Click("loadBtn");
              Found.Expect(Errors.Shown.size() == 1, "the load's error is shown");
              Found.Expect(Shown("RowCnt") == QString::number(Grid().RowCount()),
                           "the Rows box shows the rows read");
              Click("SaveBtn");
              Found.Expect(Questions.Asked.size() == 1, "Save asks");
              Found.Expect(std::filesystem::file_size(Path()) == Size, "the file is kept");
              Questions.Answers = {0};
              Click("SaveBtn");
              Found.Expect(std::filesystem::file_size(Path()) < Size,
                           "saving the part when the user says so");
              return Found.Text();
            }),
            "");
}

// A load that runs long (here: held up at its first report) shows the
// window's progress dialog; Cancel there ends the load with the rows read,
// and Save then asks before it would write them over the file. The lines
// end in CR LF, so that the cancel comes while lines are being read.
TEST_F(DemoRaggedFile, ALongLoadShowsProgressAndCancelKeepsTheRowsReadAndTheFile) {
  QByteArray Big = "#codes\tcoordinates\tTZ\r\n";
  for (int Line = 0; Line < 1'200'000; ++Line)
    Big += "ZZ\t+" + QByteArray::number(Line) + "\tEtc/Line_" + QByteArray::number(Line) + "\r\n";
  Write(InFolder(UserFile), Big);
  const auto WindowsHandler = Grid().OnProgress();
  ASSERT_TRUE(WindowsHandler != nullptr) << "the window listens to the grid's progress";
  int Reports = 0;
  bool DialogShown = false;
  Grid().SetOnProgress([&](TObject* Sender, long long Done, long long Total) {
    const bool GoOn = WindowsHandler(Sender, Done, Total);
    if (++Reports == 1)
      QTest::qWait(TDemoProgress::ShowAfterMs + 100);
    auto* Dialog = Window->findChild<QProgressDialog*>();
    if (Dialog && Dialog->isVisible() && !DialogShown) {
      DialogShown = true;
      QTest::mouseClick(Dialog->findChild<QPushButton*>(), Qt::LeftButton);
    }
    return GoOn;
  });
  Click("loadBtn");
  EXPECT_TRUE(DialogShown);
  EXPECT_GT(Grid().RowCount(), 1);
  EXPECT_LT(Grid().RowCount(), 1'000'000) << "the load stopped at the cancel";
  EXPECT_EQ(Shown("RowCnt"), QString::number(Grid().RowCount()));
  EXPECT_EQ(Window->findChild<QProgressDialog*>(), nullptr) << "the dialog is closed";
  Click("SaveBtn");
  EXPECT_EQ(Questions.Asked.size(), 1u);
  EXPECT_EQ(Bytes(InFolder(UserFile)), Big);
  EXPECT_TRUE(Errors.Shown.empty());
}

// A name that is no UTF-8 (Latin-1 here) is opened and saved under its
// own bytes; the title shows it as well as it can.
TEST(DemoUserFileName, AFileNameThatIsNoUtf8OpensAndSavesUnderItsOwnBytes) {
  QTemporaryDir Folder;
  const std::string Name = Folder.path().toStdString() + "/latin1_\xE9.tsv";
  {
    std::ofstream Out(Name, std::ios::binary);
    Out << "a\tb\n1\t2\n";
  }
  TErrorBoxSpy Errors;
  TDemoOptions Options;
  Options.FileName = Name;
  TForm1 Window(Options);
  Window.show();
  for (int Wait = 0; Wait < 250 && Window.RowCnt->Text() == "0"; ++Wait)
    QTest::qWait(20);
  EXPECT_EQ(Texts(Window.KestGrid1), (Table{{"a", "b"}, {"1", "2"}}));
  Window.KestGrid1.SetCells(1, 1, "3");
  Window.SaveBtnClick(nullptr);
  EXPECT_EQ(ReadTable(Name), (Table{{"a", "b"}, {"1", "3"}}));
  EXPECT_TRUE(Window.windowTitle().startsWith("latin1_"));
  EXPECT_TRUE(Errors.Shown.empty());
}

// A comma-separated file that ends inside a quote: the window shows the
// error naming the line the quote opened in, keeps the rows before it,
// and Save asks before it would write them over the file; the default
// answer keeps the file.
class DemoQuotedFile : public DemoWindow {
protected:
  DemoQuotedFile() : DemoWindow(true, {}, false) {}
};

TEST_F(DemoQuotedFile, AQuoteThatNeverClosesShowsTheLineAndSaveKeepsTheFile) {
  const QByteArray Text = "id,name\r\n1,\"Doe, Jane\"\r\n2,\"open\r\n3,x\r\n";
  Write(InFolder("people.csv"), Text);
  TDemoOptions Options;
  Options.FileName = "people.csv";
  Options.Separator = ",";
  Options.Quoting = true;
  OpenWindow(Options);
  ASSERT_EQ(Errors.Shown.size(), 1u);
  EXPECT_NE(Errors.Shown[0].Text.find("line 3"), std::string::npos) << Errors.Shown[0].Text;
  EXPECT_EQ(Texts(Grid()), (Table{{"id", "name"}, {"1", "Doe, Jane"}}));
  Click("SaveBtn");
  EXPECT_EQ(Questions.Asked.size(), 1u);
  EXPECT_EQ(Bytes(InFolder("people.csv")), Text);
}

// Every row below the header marked as whole rows with the keys, cut and
// pasted back at the first marked cell: the paste grows the grid by a spare
// column and row, and Save still gives the file back byte for byte.
struct TPasteBackCase : TNamedCase {
  QByteArray Text;    // the file, when not the system's
  const char* System; // a file of the system's zone information, or null
};

class DemoPasteBack : public DemoWindow, public testing::WithParamInterface<TPasteBackCase> {
protected:
  DemoPasteBack() : DemoWindow(true, {}, false) {}
};

TEST_P(DemoPasteBack, CuttingEveryRowAndPastingItBackLeavesTheFileAsItWas) {
  QByteArray Text = GetParam().Text;
  if (GetParam().System) {
    const QString Source = QString("/usr/share/zoneinfo/") + GetParam().System;
    if (!QFile::exists(Source))
      GTEST_SKIP() << Source.toStdString() << " is not installed (the tzdata package brings it)";
    Text = Bytes(Source);
  }
  Write(InFolder(UserFile), Text);
  TDemoOptions Options;
  Options.FileName = UserFile.toStdString();
  Options.SelectMethod = smCompleteRows;
  Options.SelectMethodChosen = true;
  Options.EnableClipboardShortcuts = true;
  OpenWindow(Options);
  const int Rows = Grid().RowCount();
  const int Cols = Grid().ColCount();
  QTest::keyClick(View(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(View(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(View(), Qt::Key_X, Qt::ControlModifier);
  ASSERT_EQ(Grid().Cells(0, Rows - 1), "") << "the rows are cut";
  QTest::keyClick(View(), Qt::Key_V, Qt::ControlModifier);
  QTest::qWait(50);
  ASSERT_EQ(Grid().RowCount(), Rows + 1) << "the paste's spare row";
  ASSERT_EQ(Grid().ColCount(), Cols + 1) << "the paste's spare column";
  Click("SaveBtn");
  EXPECT_TRUE(Bytes(InFolder(UserFile)) == Text);
  EXPECT_EQ(Grid().RowCount(), Rows + 1) << "the grid keeps its counts";
  EXPECT_EQ(Shown("RowCnt"), QString::number(Rows + 1));
  EXPECT_TRUE(Questions.Asked.empty());
  EXPECT_TRUE(Errors.Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, DemoPasteBack,
                         testing::Values(TPasteBackCase{"RaggedLines", Ragged, nullptr},
                                         TPasteBackCase{"Zone1970", {}, "zone1970.tab"}),
                         CaseName());

// A byte 26 ends the data: the window shows the error naming the line the
// reading stopped in, keeps the rows before it, and Save asks before it
// would write them over the file; the default answer keeps the file.
class DemoFileWithByte26 : public DemoWindow {
protected:
  DemoFileWithByte26() : DemoWindow(true, {}, false) {}
};

TEST_F(DemoFileWithByte26, TheErrorNamesTheLineWhereReadingStoppedAndSaveKeepsTheFile) {
  const QByteArray Text = "a\tb\r\nc\td\r\ne\x1A"
                          "f\r\ng\th\r\n";
  Write(InFolder(UserFile), Text);
  TDemoOptions Options;
  Options.FileName = UserFile.toStdString();
  OpenWindow(Options);
  ASSERT_EQ(Errors.Shown.size(), 1u);
  EXPECT_EQ(Errors.Shown[0].Text, "File " + UserFile.toStdString() +
                                      ": line 3 holds the end-of-file mark (byte 26), the rest "
                                      "of the file is not read.");
  EXPECT_EQ(Texts(Grid()), (Table{{"a", "b"}, {"c", "d"}, {"e", ""}}));
  EXPECT_EQ(Shown("RowCnt"), "3");
  Click("SaveBtn");
  EXPECT_EQ(Questions.Asked.size(), 1u);
  EXPECT_EQ(Bytes(InFolder(UserFile)), Text);
}

} // namespace
} // namespace kest::test
