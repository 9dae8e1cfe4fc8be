// Files given back as they were (KeepFileLayout), the progress of long work
// (OnProgress) and LoadComplete.
//
// Sections:
//   round trips of named layouts
//   edits, sorts and structure changes
//   cutting and pasting back in place
//   the time-zone tables of the system
//   progress and cancelling
//   running out of memory
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "tests/grid/gridfiles.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/gridinput.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string Mark = "\xEF\xBB\xBF";

// The pieces of Bytes between LF bytes: lines of an LF or CR LF file, the
// CR kept with its line.
Strings LinesOf(const std::string& Bytes) {
  Strings Lines;
  std::size_t Start = 0;
  for (std::size_t At = Bytes.find('\n'); At != std::string::npos; At = Bytes.find('\n', Start)) {
    Lines.push_back(Bytes.substr(Start, At - Start));
    Start = At + 1;
  }
  if (Start < Bytes.size())
    Lines.push_back(Bytes.substr(Start));
  return Lines;
}

Strings Sorted(Strings Lines) {
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

// The grid holds texts of an earlier file in more rows and columns than the
// files loaded here have: a kept layout must not let them show or be saved.
class GridLayout : public ::testing::Test {
protected:
  void SetUp() override {
    Fill(Grid, TableOf(9, 9, [](int C, int R) { return "old" + std::to_string(C * 10 + R); }));
    Grid.SetKeepFileLayout(true);
  }

  std::string File(const std::string& Bytes, const std::string& Name = "in.txt") {
    fs::path Path = Dir / Name;
    WriteBytes(Path, Bytes);
    return Path.string();
  }

  // Saves the grid and hands back the bytes written.
  std::string Saved() {
    const fs::path Path = Dir / "out.txt";
    Grid.SaveToFile(Path.string(), "\t");
    return ReadBytes(Path);
  }

  // The large loads here would leave the heap grown once the grid is gone,
  // and a memory limit that a later test sets might then never be reached.
  struct TTrimHeap {
    ~TTrimHeap() { ::malloc_trim(0); }
  } TrimHeap; // declared first: it goes last
  TKestGrid Grid;
  TTempFolder Folder{"kest_layout"};
  const fs::path Dir = Folder.Path();
};

// --- round trips of named layouts ------------------------------------------------

struct TLayoutCase : TNamedCase {
  std::string Bytes;
};

// A CR or a CR LF that ends exactly the first block the reader takes in
// (4 MB): the next byte decides, and it arrives with the next block.
std::string CarriageReturnAtBlockEnd(bool LineFeedFollows) {
  const std::size_t Block = std::size_t{4} << 20;
  std::string Bytes;
  while (Bytes.size() + 200 < Block)
    Bytes += "row\t" + std::to_string(Bytes.size()) + "\r\n";
  Bytes += std::string(Block - 1 - Bytes.size(), 'p') + "\r";
  Bytes += LineFeedFollows ? "\nnext\tline\r\n" : "lone\tcr\r\n";
  return Bytes;
}

const std::vector<TLayoutCase> LayoutCases = {
    {"CrLfEnds", "name\tzone\r\nde\tBerlin\r\n"},
    {"LfEnds", "name\tzone\nde\tBerlin\nfr\tParis\n"},
    {"LoneCrEnds", "a\tb\rc\td\r"},
    {"CrAndCrLfMixed", "a\r\nb\rc\r\nd\r"},
    {"LfInsideACrLfFile", "a\nb\r\nc\td\ne\r\n"},
    {"NoFinalLineEndLf", "a\tb\nc\td"},
    {"NoFinalLineEndCrLf", "a\tb\r\nc"},
    {"ByteOrderMark", Mark + "name\tx\nrow\t1\n"},
    {"ByteOrderMarkCrLfNoFinalEnd", Mark + "name\tx\r\nrow\t1"},
    {"RaggedLines", "# comment line\nAD\t+4230+00131\tEurope/Andorra\nAE\nAF\t+3431+06912\n"},
    {"TrailingEmptyCells", "a\t\t\nb\n\t\n"},
    {"OnlyEmptyCells", "\t\t\r\n\t\r\n"},
    {"EmptyLines", "\nhead\n\n\nrow\tx\n\n"},
    {"EmptyLastLinesCrLf", "a\r\n\r\n\r\nb\r\n\r\n"},
    {"OneCellNoEnd", "only"},
    {"EmptyFile", ""},
    {"CrLfAcrossBlocks", CarriageReturnAtBlockEnd(true)},
    {"LoneCrAtBlockEnd", CarriageReturnAtBlockEnd(false)},
};

class GridLayoutRoundTrip : public GridLayout, public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(GridLayoutRoundTrip, SaveGivesTheFileBackByteForByte) {
  const std::string& Bytes = GetParam().Bytes;
  Grid.LoadFromFile(File(Bytes), "\t");
  EXPECT_TRUE(Grid.LoadComplete());
  const std::string Out = Saved();
  EXPECT_EQ(Out.size(), Bytes.size());
  EXPECT_TRUE(Out == Bytes)
      << "first difference at byte "
      << std::mismatch(Out.begin(), Out.end(), Bytes.begin(), Bytes.end()).first - Out.begin();
}

INSTANTIATE_TEST_SUITE_P(Files, GridLayoutRoundTrip, ::testing::ValuesIn(LayoutCases), CaseName());

// The byte after the first block decides whether the CR that ends it ends
// a CR LF: the next line must not start with the LF.
struct TBlockEndCase : TNamedCase {
  bool LineFeedFollows;
};

using GridLayoutBlockEnd = WithCases<GridLayout, TBlockEndCase>;

TEST_P(GridLayoutBlockEnd, ALineEndAtTheEndOfTheFirstBlock) {
  const bool LineFeedFollows = GetParam().LineFeedFollows;
  Grid.LoadFromFile(File(CarriageReturnAtBlockEnd(LineFeedFollows)), "\t");
  const int Last = Grid.RowCount() - 1;
  EXPECT_EQ(Grid.Cells(0, Last), LineFeedFollows ? "next" : "lone");
  const std::string Before = Grid.Cells(0, Last - 1);
  EXPECT_TRUE(!Before.empty() && Before.find_first_not_of('p') == std::string::npos) << Before;
}

INSTANTIATE_TEST_SUITE_P(Files, GridLayoutBlockEnd,
                         testing::Values(TBlockEndCase{"CR LF across the border", true},
                                         TBlockEndCase{"a lone CR before the border", false}),
                         CaseName());

TEST_F(GridLayout, TheByteOrderMarkIsNoPartOfTheFirstCell) {
  Grid.LoadFromFile(File(Mark + "name\tx\n"), "\t");
  EXPECT_EQ(Grid.Cells(0, 0), "name");
  Grid.SetKeepFileLayout(false); // the designed format reads the mark as text
  Grid.LoadFromFile(File(Mark + "name\tx\n"), "\t");
  EXPECT_EQ(Grid.Cells(0, 0), Mark + "name");
}

TEST_F(GridLayout, OffTheDesignedFormatIsWritten) {
  Grid.SetKeepFileLayout(false);
  Grid.LoadFromFile(File("a\tb\tc\nd\n"), "\t");
  EXPECT_EQ(Saved(), "a\tb\tc\r\nd\told11\told21\r\n"); // short rows keep old cells
}

// An empty line is a row of no cells that is written back as an empty
// line while it stays empty; filled, it is an ordinary line.
TEST_F(GridLayout, EmptyLinesAreRowsThatStayEmptyLines) {
  Grid.LoadFromFile(File("a\tb\n\nc\n\n"), "\t");
  EXPECT_TRUE(Grid.LoadComplete());
  EXPECT_EQ(Grid.RowCount(), 4);
  EXPECT_EQ(Grid.Cells(0, 1), "");
  EXPECT_EQ(Grid.Cells(0, 2), "c");
  EXPECT_EQ(Saved(), "a\tb\n\nc\n\n");
  Grid.SetCells(1, 1, "x");
  EXPECT_EQ(Saved(), "a\tb\n\tx\nc\n\n");
}

// A byte 26 ends the data: the rows before it are the grid, and the load
// says so at once, naming the line where it stopped, so that nobody takes
// the rows for the whole file; it also leaves the load incomplete, so that
// a caller can warn before saving the rows over it.
struct TEndOfDataCase : TNamedCase {
  std::string Bytes;
  Strings RowsBefore; // column 0 of the rows read
  int Line;           // where the reading stopped, from 1
  std::string Saved;  // what a save then writes
};

using GridLayoutEndOfData = WithCases<GridLayout, TEndOfDataCase>;

std::string EndOfDataMessage(const std::string& Name, int Line) {
  return ErrorText<KestGridError>("File " + Name + ": line " + std::to_string(Line) +
                                  " holds the end-of-file mark (byte 26), the rest of the "
                                  "file is not read");
}

TEST_P(GridLayoutEndOfData, TheLoadSaysWhereAByte26StoppedIt) {
  const TEndOfDataCase& Case = GetParam();
  const std::string Name = File(Case.Bytes);
  EXPECT_EQ(Raised([&] { Grid.LoadFromFile(Name, "\t"); }), EndOfDataMessage(Name, Case.Line));
  EXPECT_FALSE(Grid.LoadComplete());
  EXPECT_EQ(Column(Grid, 0), Case.RowsBefore);
  EXPECT_EQ(Saved(), Case.Saved);
  Grid.LoadFromFile(File("a\nb\n"), "\t");
  EXPECT_TRUE(Grid.LoadComplete());
}

INSTANTIATE_TEST_SUITE_P(
    Files, GridLayoutEndOfData,
    testing::Values(TEndOfDataCase{"AtTheStartOfTheThirdLine",
                                   "a\nb\n\x1A"
                                   "c\n",
                                   {"a", "b"},
                                   3,
                                   "a\nb\n"},
                    TEndOfDataCase{"InsideTheSecondLine",
                                   "a\r\nb\tx\x1A"
                                   "y\r\nc\r\n",
                                   {"a", "b"},
                                   2,
                                   "a\r\nb\tx"},
                    TEndOfDataCase{"AfterEmptyLinesAndALoneCr",
                                   "a\r\n\r\rb\r\n\x1A",
                                   {"a", "", "", "b"},
                                   5,
                                   "a\r\n\r\rb\r\n"},
                    TEndOfDataCase{"AsTheFirstByte",
                                   "\x1A"
                                   "a\n",
                                   {""},
                                   1,
                                   ""},
                    TEndOfDataCase{
                        "AfterAByteOrderMark", Mark + "h\n\x1A", {"h"}, 2, Mark + "h\n"}),
    CaseName());

// Appending stops at a byte 26 as loading does; the line counts the
// skipped lines too.
TEST_F(GridLayout, AppendingSaysWhereAByte26StoppedIt) {
  Grid.LoadFromFile(File("h\n1\n"), "\t");
  const std::string Name = File("h\n2\n3\x1A"
                                "4\n",
                                "more.txt");
  EXPECT_EQ(Raised([&] { Grid.AppendRowsFromFile(Name, "\t", 1); }), EndOfDataMessage(Name, 3));
  EXPECT_FALSE(Grid.LoadComplete());
  EXPECT_EQ(Column(Grid, 0), (Strings{"h", "1", "2", "3"}));
}

// Without the layout kept a byte 26 is the designed end of the data, as
// a file of an older program may end: the load reads up to it in silence.
TEST_F(GridLayout, OffAByte26EndsTheDataWithoutAnError) {
  Grid.SetKeepFileLayout(false);
  Grid.LoadFromFile(File("a\nb\n\x1A"
                         "c\n"),
                    "\t");
  EXPECT_EQ(Column(Grid, 0), (Strings{"a", "b"}));
}

// --- edits, sorts and structure changes ------------------------------------------

const std::string Zones = "#code\tcoordinates\tTZ\tcomments\n"
                          "# a comment line\n"
                          "DE\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
                          "AD\t+4230+00131\tEurope/Andorra\n"
                          "FR\t+4852+00220\tEurope/Paris\n"
                          "CH\t+4723+00832";

TEST_F(GridLayout, AfterEditingACellOnlyItsLineDiffers) {
  Grid.LoadFromFile(File(Zones), "\t");
  Grid.SetCells(1, 3, "+4231+00132");
  Grid.SetCells(3, 4, "new last cell"); // a cell past the loaded ones
  Strings Expected = LinesOf(Zones);
  Expected[3] = "AD\t+4231+00132\tEurope/Andorra";
  Expected[4] = "FR\t+4852+00220\tEurope/Paris\tnew last cell";
  const std::string Out = Saved();
  EXPECT_EQ(LinesOf(Out), Expected);
  EXPECT_EQ(Out.back(), '2') << "the missing final line end stays missing";
}

// With no fixed column whole lines move: each saved line is one of the
// file's, the header stays on top, and the line that had no end gets one
// once it is no longer last, while the new last line goes without.
TEST_F(GridLayout, SortedWholeRowsAreTheFilesLines) {
  const std::string Name = File(Zones);
  for (int Key = 0; Key < 4; ++Key) {
    Grid.LoadFromFile(Name, "\t");
    Grid.SetFixedCols(0);
    Grid.SetFixedRows(1);
    Grid.SortCompleteRows(Key);
    const std::string Out = Saved();
    const Strings Lines = LinesOf(Out);
    ASSERT_FALSE(Lines.empty());
    EXPECT_NE(Out, Zones) << "key column " << Key << " changes the order";
    EXPECT_EQ(Lines[0], LinesOf(Zones)[0]) << "key column " << Key;
    EXPECT_EQ(Sorted(Lines), Sorted(LinesOf(Zones))) << "key column " << Key;
    EXPECT_NE(Out.back(), '\n') << "key column " << Key;
    Grid.UndoSort();
    EXPECT_EQ(Saved(), Zones) << "key column " << Key << ", the sort taken back";
  }
}

TEST_F(GridLayout, ReorderedRowsKeepTheirLayouts) {
  Grid.LoadFromFile(File("k\r\nb\tx\r\na\rc\ty\tz\r\n"), "\t");
  Grid.SetFixedCols(0);
  Grid.SetFixedRows(1);
  TStringList Order;
  for (const char* Key : {"c", "a", "b"})
    Order.Add(Key);
  Grid.ReorderCompleteRows(0, Order);
  EXPECT_EQ(Saved(), "k\r\nc\ty\tz\r\na\rb\tx\r\n");
}

// New rows have no layout of the file: they end like most of its lines and
// carry no empty cells after their last text.
TEST_F(GridLayout, InsertedDeletedAndAddedRows) {
  Grid.LoadFromFile(File("h\tv\na\t1\nb\nc\t3\n"), "\t");
  Grid.InsertRows(2, 2);
  Grid.SetCells(0, 2, "new");
  Grid.SetCells(0, 3, "");
  Grid.DeleteRows(1, 1);
  Grid.AddRow("d,4", ',');
  EXPECT_EQ(Saved(), "h\tv\nnew\n\t\nb\nc\t3\nd\t4\n");
}

TEST_F(GridLayout, AddedRowsAfterALastLineWithoutEnd) {
  Grid.LoadFromFile(File("a\tb\r\nc"), "\t");
  Grid.AddRow("d", ',');
  EXPECT_EQ(Saved(), "a\tb\r\nc\r\nd");
}

TEST_F(GridLayout, AppendedRowsKeepTheirLayouts) {
  Grid.LoadFromFile(File("h\tv\na\t1\n"), "\t");
  Grid.AppendRowsFromFile(File(Mark + "skip\r\nb\rc\t2", "more.txt"), "\t", 1);
  EXPECT_EQ(Saved(), "h\tv\na\t1\nb\rc\t2");
}

TEST_F(GridLayout, TurningItOffForgetsTheLayout) {
  Grid.LoadFromFile(File(Mark + "a\tb\nc"), "\t");
  Grid.SetKeepFileLayout(false);
  EXPECT_EQ(Saved(), "a\tb\r\nc\t\r\n");
}

// --- cutting and pasting back in place -------------------------------------------

constexpr char CtrlX = 24;
constexpr char CtrlV = 22;

// A user marks every row below the header as whole rows (Ctrl+Home, then
// Shift+Ctrl+End), cuts them and pastes them back at the first marked
// cell, as the window's clipboard keys do.
void CutAndPasteBackEveryRow(TKestGrid& Grid) {
  Grid.SetOptions(Grid.Options() | goRangeSelect);
  Grid.SetExtendedSelection(true);
  Grid.SetSelectMethod(smCompleteRows);
  Grid.SetEnableClipboardShortcuts(true);
  Grid.SetPasteToCursor(false);
  Key(Grid, VK_HOME, ssCtrl);
  Key(Grid, VK_END, ssCtrl | ssShift);
  for (char Key : {CtrlX, CtrlV})
    Grid.KeyPress(Key);
}

struct TPasteBackCase : TNamedCase {
  std::string Bytes;
};

using GridLayoutPasteBack = WithCases<GridLayout, TPasteBackCase>;

// The paste reaches the last column and row, so the grid grows a spare
// column and row beyond them. They are wholly empty and lie past what the
// file held: Save leaves them out, and the grid keeps its counts.
TEST_P(GridLayoutPasteBack, TheFileComesBackByteForByte) {
  const std::string& Bytes = GetParam().Bytes;
  Grid.LoadFromFile(File(Bytes), "\t");
  Grid.SetFixedCols(0);
  Grid.SetFixedRows(1);
  const int Rows = Grid.RowCount();
  const int Cols = Grid.ColCount();
  CutAndPasteBackEveryRow(Grid);
  ASSERT_EQ(Grid.RowCount(), Rows + 1) << "the paste's spare row";
  ASSERT_EQ(Grid.ColCount(), Cols + 1) << "the paste's spare column";
  EXPECT_TRUE(Saved() == Bytes) << Saved();
  EXPECT_EQ(Grid.RowCount(), Rows + 1);
  EXPECT_EQ(Grid.ColCount(), Cols + 1);
}

INSTANTIATE_TEST_SUITE_P(Files, GridLayoutPasteBack,
                         testing::Values(TPasteBackCase{"RaggedLinesWithoutAFinalEnd", Zones},
                                         TPasteBackCase{"CrLfWithEmptyCellsAndAnEmptyLine",
                                                        "h\tv\tw\r\na\t\t\r\n\r\nb\tc\r\n\t\t\r\n"},
                                         TPasteBackCase{"TrailingEmptyLines", "h\tv\na\n\n\n"}),
                         CaseName());

// Rows and columns past the file that hold a text are written; so are the
// empty ones that a later row or column with a text keeps inside the file,
// with the width the file and those texts give.
TEST_F(GridLayout, EmptyRowsAndColumnsPastTheFileAreLeftOutOnlyAtTheEnd) {
  Grid.LoadFromFile(File("h\tv\na\t1\n"), "\t");
  Grid.SetColCount(6);
  Grid.SetRowCount(6);
  EXPECT_EQ(Saved(), "h\tv\na\t1\n");
  Grid.SetCells(3, 3, "x"); // keeps the empty row 2 and columns 2 and 3
  EXPECT_EQ(Saved(), "h\tv\na\t1\n\t\t\t\n\t\t\tx\n");
  EXPECT_EQ(Grid.RowCount(), 6);
  EXPECT_EQ(Grid.ColCount(), 6);
}

// --- the time-zone tables of the system --------------------------------------------

struct TSystemTableCase : TNamedCase {
  const char* File; // in the system's zone information
};

using GridSystemTables = WithCases<GridLayout, TSystemTableCase>;

TEST_P(GridSystemTables, RoundTripEditAndSort) {
  const fs::path Source = fs::path("/usr/share/zoneinfo") / GetParam().File;
  if (!fs::exists(Source))
    GTEST_SKIP() << Source << " is not installed (the tzdata package brings it)";
  const std::string Bytes = ReadBytes(Source);
  const std::string Copy = File(Bytes, GetParam().File);
  Grid.LoadFromFile(Copy, "\t");
  ASSERT_TRUE(Saved() == Bytes) << "unchanged";

  const int Row = Grid.RowCount() / 2;
  Grid.SetCells(0, Row, Grid.Cells(0, Row) + "!");
  const Strings Before = LinesOf(Bytes);
  const Strings After = LinesOf(Saved());
  ASSERT_EQ(After.size(), Before.size());
  for (std::size_t K = 0; K < Before.size(); ++K)
    EXPECT_EQ(After[K] == Before[K], K != static_cast<std::size_t>(Row)) << "line " << K;

  Grid.LoadFromFile(Copy, "\t");
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SortCompleteRows(2);
  EXPECT_EQ(Sorted(LinesOf(Saved())), Sorted(Before)) << "sorted by the zone";

  Grid.LoadFromFile(Copy, "\t");
  Grid.SetFixedRows(1);
  CutAndPasteBackEveryRow(Grid);
  EXPECT_TRUE(Saved() == Bytes) << "every row cut and pasted back in place";
}

INSTANTIATE_TEST_SUITE_P(Tzdata, GridSystemTables,
                         ::testing::Values(TSystemTableCase{"Zone1970", "zone1970.tab"},
                                           TSystemTableCase{"Iso3166", "iso3166.tab"}),
                         CaseName());

// --- progress and cancelling -------------------------------------------------------------

struct TCall {
  long long Done, Total;
};

// Lines "line<k>\t<k>" up to at least Size bytes.
std::string NumberedLines(std::size_t Size, const std::string& LineEnd = "\n") {
  std::string Bytes;
  for (int K = 0; Bytes.size() < Size; ++K)
    Bytes += "line" + std::to_string(K) + "\t" + std::to_string(K) + LineEnd;
  return Bytes;
}

void ExpectRising(const std::vector<TCall>& Calls, long long Last, long long Total,
                  const std::string& What) {
  ASSERT_GE(Calls.size(), 2u) << What;
  for (std::size_t K = 0; K < Calls.size(); ++K) {
    EXPECT_EQ(Calls[K].Total, Total) << What << ", call " << K;
    if (K > 0) {
      EXPECT_GT(Calls[K].Done, Calls[K - 1].Done) << What << ", call " << K;
    }
  }
  EXPECT_EQ(Calls.back().Done, Last) << What;
}

class GridProgress : public GridLayout {
protected:
  void Listen(bool Answer = true) {
    Calls.clear();
    Grid.SetOnProgress([this, Answer](TObject* Sender, long long Done, long long Total) {
      EXPECT_EQ(Sender, &Grid);
      Calls.push_back({Done, Total});
      return Answer;
    });
  }
  void ExpectRisingReports(const std::string& Bytes, bool Keep);
  std::vector<TCall> Calls;
};

struct TProgressCase : TNamedCase {
  const char* LineEnd;
  bool Keep; // the file layout
};

using GridProgressReports = WithCases<GridProgress, TProgressCase>;

// A file without a CR is read twice (once to look for one): its reports
// rise through both readings.
TEST_P(GridProgressReports, LoadAppendAndSaveReportRisingCounts) {
  ExpectRisingReports(NumberedLines(std::size_t{13} << 20, GetParam().LineEnd), GetParam().Keep);
}

INSTANTIATE_TEST_SUITE_P(Files, GridProgressReports,
                         testing::Values(TProgressCase{"Lf", "\n", false},
                                         TProgressCase{"LfLayoutKept", "\n", true},
                                         TProgressCase{"CrLf", "\r\n", false},
                                         TProgressCase{"CrLfLayoutKept", "\r\n", true}),
                         CaseName());

void GridProgress::ExpectRisingReports(const std::string& Bytes, bool Keep) {
  const long long Size = static_cast<long long>(Bytes.size());
  const std::string Name = File(Bytes);
  Grid.SetKeepFileLayout(Keep);
  Listen();
  Grid.LoadFromFile(Name, "\t");
  ExpectRising(Calls, Size, Size, "load");
  EXPECT_TRUE(Grid.LoadComplete());
  const int Rows = Grid.RowCount();

  Listen();
  Grid.AppendRowsFromFile(Name, "\t", 0);
  ExpectRising(Calls, Size, Size, "append");
  EXPECT_EQ(Grid.RowCount(), 2 * Rows);

  Listen();
  Grid.SaveToFile((Dir / "out.txt").string(), "\t");
  ExpectRising(Calls, 2LL * Rows, 2LL * Rows, "save");
}

TEST_F(GridProgress, CompleteSortsReportTheirPhases) {
  Grid.LoadFromFile(File("b\na\nc\n"), "\t");
  for (bool Rows : {true, false}) {
    Listen();
    if (Rows)
      Grid.SortCompleteRows(0);
    else
      Grid.SortCompleteColumns(0);
    ASSERT_EQ(Calls.size(), 3u) << (Rows ? "rows" : "columns");
    for (long long K = 0; K < 3; ++K) {
      EXPECT_EQ(Calls[K].Done, K) << (Rows ? "rows" : "columns");
      EXPECT_EQ(Calls[K].Total, 2) << (Rows ? "rows" : "columns");
    }
  }
}

// A cancelled load keeps whole lines only, each the file's own, and says
// so in LoadComplete; the next complete load says so too.
TEST_F(GridProgress, CancelAfterTheFirstCallKeepsTheRowsRead) {
  const std::string Bytes = NumberedLines(std::size_t{13} << 20, "\r\n");
  const std::string Name = File(Bytes);
  const int Lines = static_cast<int>(LinesOf(Bytes).size());
  for (bool Append : {false, true}) {
    const std::string What = Append ? "append" : "load";
    Grid.SetRowCount(1);
    Listen(false);
    if (Append)
      Grid.AppendRowsFromFile(Name, "\t", 0);
    else
      Grid.LoadFromFile(Name, "\t");
    EXPECT_EQ(Calls.size(), 1u) << What;
    EXPECT_FALSE(Grid.LoadComplete()) << What;
    const int First = Append ? 1 : 0;
    const int Read = Grid.RowCount() - First;
    EXPECT_GT(Read, 0) << What;
    EXPECT_LT(Read, Lines) << What;
    for (int K : {0, Read / 2, Read - 1}) {
      EXPECT_EQ(Grid.Cells(0, First + K), "line" + std::to_string(K)) << What << ", row " << K;
      EXPECT_EQ(Grid.Cells(1, First + K), std::to_string(K)) << What << ", row " << K;
    }
    Listen(true);
    Grid.LoadFromFile(Name, "\t");
    EXPECT_TRUE(Grid.LoadComplete()) << What;
    EXPECT_EQ(Grid.RowCount(), Lines) << What;
  }
}

// A file without a CR is looked through for one before its lines are read:
// that first reading reports too, and a cancel there stops the load.
TEST_F(GridProgress, AFileWithoutCarriageReturnsCanBeCancelledWhileItIsLookedThrough) {
  const std::string Bytes = NumberedLines(std::size_t{13} << 20, "\n");
  Listen(false);
  Grid.LoadFromFile(File(Bytes), "\t");
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_LE(Calls[0].Done, static_cast<long long>(Bytes.size()) / 2);
  EXPECT_FALSE(Grid.LoadComplete());
  EXPECT_EQ(Grid.Cells(0, 0), "") << "no line was read";
}

TEST(GridLoadComplete, TrueOnANewGrid) {
  TKestGrid Grid;
  EXPECT_TRUE(Grid.LoadComplete());
}

// --- running out of memory ----------------------------------------------------------------

TEST_F(GridLayout, RunningOutOfMemoryLeavesTheLoadIncomplete) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  const std::string Filler(1000, 'y');
  std::string Bytes;
  for (int K = 0; Bytes.size() < (std::size_t{160} << 20); ++K)
    Bytes += "row" + std::to_string(K) + "\t" + Filler + "\n";
  const std::string Big = File(Bytes, "big.txt");
  const std::string Small = File("a\tb\nc\n", "small.txt");
  Bytes.clear();
  Bytes.shrink_to_fit();
  const std::string OutOfMemory = ErrorText<EOutOfMemory>(msg::OutOfMemory);
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              LimitAddressSpace(AddressSpace() + (96 << 20));
              Found.ExpectEqual(Raised([&] { Grid.LoadFromFile(Big, "\t"); }), OutOfMemory,
                                "loading the big file");
              Found.Expect(!Grid.LoadComplete(), "LoadComplete after running out of memory");
              Found.Expect(Grid.RowCount() > 1, "rows read before memory ran out");
              Found.ExpectEqual(Raised([&] { Grid.LoadFromFile(Small, "\t"); }), "",
                                "loading the small file");
              Found.Expect(Grid.LoadComplete(), "LoadComplete after the small file");
              Found.ExpectEqual(Saved(), "a\tb\nc\n", "the small file saved");
              return Found.Text();
            }),
            "");
}

} // namespace
} // namespace kest::test
