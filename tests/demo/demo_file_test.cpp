// The window on a file the user named: it loads, reloads and saves that
// file, shows its name as the title and leaves its first column alone.
#include "tests/support/childprocess.h"
#include "tests/support/demofixture.h"

#include <QLineEdit>

#include <algorithm>
#include <filesystem>

namespace kest::test {
namespace {

// A typical TAB-separated file with CR LF line ends: a header and more rows
// than the sample's count spin edits would take.
constexpr int UserRows = 1500;
const QString UserFile = "data/my table.tsv";

QByteArray TypicalTsv() {
  QByteArray Text = "Id\tName\tAmount\tWhen\r\n";
  for (int Row = 1; Row < UserRows; ++Row)
    Text += QByteArray::number(1000 + Row) + "\tName " + QByteArray::number(Row % 37) + "\t" +
            QByteArray::number((Row * 7919) % 1000 - 500) + ".25\t0" +
            QByteArray::number(Row % 9 + 1) + ".02.24 10:00:00\r\n";
  return Text;
}

QByteArray Bytes(const QString& FileName) {
  QFile File(FileName);
  EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << FileName.toStdString();
  return File.readAll();
}

class DemoUserFile : public DemoWindow {
protected:
  DemoUserFile() : DemoWindow(true, {}, false) {
    QDir().mkpath(InFolder("data"));
    QFile Out(InFolder(UserFile));
    EXPECT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(Original);
    Out.close();
    TDemoOptions Options;
    Options.FileName = UserFile.toStdString();
    OpenWindow(Options);
  }

  QByteArray Original = TypicalTsv();
};

TEST_F(DemoUserFile, ShowsTheFileWithItsOwnFirstColumnAndItsNameAsTitle) {
  EXPECT_EQ(Window->windowTitle(), "my table.tsv");
  EXPECT_EQ(Texts(Grid()), ReadTable(InFolder(UserFile).toStdString()));
  EXPECT_EQ(Shown("RowCnt"), QString::number(UserRows));
  EXPECT_EQ(Shown("ColCnt"), "4");
  EXPECT_EQ(Find<QLineEdit>("format")->text(), "dd.MM.yy hh:mm:ss");
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(DemoUserFile, SaveGivesTheFileBackByteForByte) {
  Click("SaveBtn");
  EXPECT_EQ(Bytes(InFolder(UserFile)), Original);
  EXPECT_EQ(ReadTable(FilePath()), File) << "the sample file is not touched";
  EXPECT_TRUE(Errors.Shown.empty());
}

// Inserted rows and a raised row count get no labels: the saved file is
// the user's columns with the empty rows. Empty rows at the end that the
// file never held are left out of it until a text below keeps them; the
// grid keeps its count.
TEST_F(DemoUserFile, InsertingRowsAndRaisingTheCountWriteNoLabels) {
  Table Expected = ReadTable(InFolder(UserFile).toStdString());
  QTest::keyClick(View(), Qt::Key_Down);
  ASSERT_EQ(Grid().Row(), 2);
  Click("InsRow");
  Expected.insert(Expected.begin() + 2, std::vector<std::string>(4));
  Retype("RowCnt", QString::number(UserRows + 3));
  Click("SaveBtn");
  EXPECT_EQ(ReadTable(InFolder(UserFile).toStdString()), Expected) << "no empty rows at the end";
  EXPECT_EQ(Grid().RowCount(), UserRows + 3);
  Grid().SetCells(3, UserRows + 2, "x");
  Expected.resize(UserRows + 3, std::vector<std::string>(4));
  Expected.back()[3] = "x";
  Click("SaveBtn");
  EXPECT_EQ(ReadTable(InFolder(UserFile).toStdString()), Expected) << "a text in the last row";
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(DemoUserFile, ReloadReadsTheFileAgain) {
  Table Loaded = Texts(Grid());
  Grid().SetCells(1, 1, "changed");
  Retype("RowCnt", "3");
  Click("loadBtn");
  EXPECT_EQ(Texts(Grid()), Loaded);
  EXPECT_EQ(Shown("RowCnt"), QString::number(UserRows));
  EXPECT_TRUE(Errors.Shown.empty());
}

// The file grows into a line longer than the memory the process may take
// (a hole of zero bytes, which costs no disk) after its first three rows.
// Reloading it shows the platform's message in the error box; the window
// keeps the rows it read, sorts them and, once the user confirms, saves them.
TEST_F(DemoUserFile, AFileLargerThanMemoryShowsOutOfMemoryAndTheWindowGoesOn) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  QByteArray ThreeRows;
  for (qsizetype End = 0, Row = 0; Row < 3; ++Row) {
    End = Original.indexOf("\r\n", End) + 2;
    ThreeRows = Original.left(End);
  }
  const std::string FileName = InFolder(UserFile).toStdString();
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              QFile Out(InFolder(UserFile));
              Out.open(QIODevice::WriteOnly);
              Out.write(ThreeRows);
              Out.close();
              const Table Read = ReadTable(FileName);
              const std::size_t Limit = AddressSpace() + (48 << 20);
              std::filesystem::resize_file(FileName, Limit + (8 << 20));
              LimitAddressSpace(Limit);
              Click("loadBtn");
              Found.Expect(Errors.Shown ==
                               std::vector<TShownError>{{"KestTest", "Zu wenig Arbeitsspeicher."}},
                           "the error box shows the out-of-memory message");
              Found.Expect(Window->isVisible(), "the window is still shown");
              Found.Expect(Texts(Grid()) == Read, "the grid holds the rows read");
              Click("ZeilenSortBtn");
              // The rows read are only part of the file: the user says so.
              Questions.Answers = {0};
              Click("SaveBtn");
              Found.Expect(Questions.Asked.size() == 1, "Save asks before it saves the part");
              Table Saved = ReadTable(FileName);
              std::sort(Saved.begin() + 1, Saved.end());
              Found.Expect(Saved == Read, "the saved file holds the rows read");
              Found.Expect(Errors.Shown.size() == 1, "sorting and saving show no further error");
              return Found.Text();
            }),
            "");
}

class DemoMissingFile : public DemoWindow {
protected:
  DemoMissingFile() : DemoWindow(true, {}, false) {
    TDemoOptions Options;
    Options.FileName = "no such folder/missing.tsv";
    OpenWindow(Options);
  }
};

TEST_F(DemoMissingFile, AMissingFileIsReportedAsReloadReportsIt) {
  EXPECT_EQ(Errors.Shown,
            (std::vector<TShownError>{{"KestTest", "File no such folder/missing.tsv not found."}}));
  EXPECT_EQ(Window->windowTitle(), "missing.tsv");
  EXPECT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Shown("RowCnt"), "0");
  Click("loadBtn");
  EXPECT_EQ(Errors.Shown.size(), 2u);
  EXPECT_EQ(Errors.Shown.back().Text, "File no such folder/missing.tsv not found.");
}

} // namespace
} // namespace kest::test
