// Copy, cut and paste of the marked cells through the clipboard, and the
// Ctrl+C / Ctrl+X / Ctrl+V characters that reach them.
//
// Sections:
//   copy
//   cut
//   errors
//   paste
//   keys
//   round trip
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

constexpr char CtrlC = 3;
constexpr char CtrlX = 24;
constexpr char CtrlV = 22;

class TFakeClipboard : public TClipboard {
public:
  bool HasText() const override { return Holds; }
  std::string Text() const override { return Content; }
  void SetText(std::string Text) override {
    Content = std::move(Text);
    Holds = true;
    ++Sets;
  }

  bool Holds = false;
  std::string Content;
  int Sets = 0;
};

// Cell (c, r) holds its column letter and row number: "a0", "b0", ...
Table Named(int Cols, int Rows) {
  return TableOf(Cols, Rows, [](int C, int R) {
    return std::string(1, static_cast<char>('a' + C)) + std::to_string(R);
  });
}

Strings BlankMarks(int Rows) {
  return Strings(static_cast<std::size_t>(Rows), "00000");
}

void SetMarksOf(TKestGrid& Grid, const Strings& Marks) {
  TMarkStore& Store = Grid.SelectionMarks();
  Store.Clear();
  for (const std::string& Row : Marks)
    Store.Add(Row);
}

Strings MarksOf(const TKestGrid& Grid) {
  Strings Result;
  for (int Row = 0; Row < Grid.SelectionMarks().Count(); ++Row)
    Result.push_back(Grid.SelectionMarks().Get(Row));
  return Result;
}

const std::string ListIndexError = ErrorText<EListError>(msg::ListIndexError);
const std::string Selection1 = ErrorText<KestGridError>("Incorrect New Selection1");
const std::string Selection2 = ErrorText<KestGridError>("Incorrect New Selection2");

class GridClipboard : public ::testing::Test {
protected:
  void SetUp() override { SetClipboard(&Board); }
  void TearDown() override { SetClipboard(nullptr); }

  void SetMarks(const Strings& Marks) { SetMarksOf(Grid, Marks); }
  void Offer(const std::string& Text) {
    Board.Holds = true;
    Board.Content = Text;
  }

  TFakeClipboard Board;
  TKestGrid Grid;
};

// --- copy --------------------------------------------------------------------------

TEST_F(GridClipboard, CopyWritesTheBoxOfTheMarks) {
  struct Case {
    const char* Name;
    Strings Marks;
    std::string Text;
  };
  const Case Cases[] = {
      {"two by two", {"00000", "01100", "01100", "00000", "00000"}, "b1\tc1\r\nb2\tc2"},
      {"unmarked cells in the box are empty fields",
       {"00000", "01000", "00010", "00000", "00000"},
       "b1\t\t\r\n\t\td2"},
      {"a row without marks inside the box holds only TABs",
       {"00000", "00110", "00000", "00110", "00000"},
       "c1\td1\r\n\t\r\nc3\td3"},
      {"complete and partial rows",
       {"00000", "11111", "01010", "01110", "00000"},
       "a1\tb1\tc1\td1\te1\r\n\tb2\t\td2\t\r\n\tb3\tc3\td3\t"},
      {"a marked fixed cell like any other", {"10000", "00000", "00000", "00000", "00000"}, "a0"},
      {"positions past a short mark string are unmarked",
       {"00000", "011", "01111", "00000", "00000"},
       "b1\tc1\t\t\r\nb2\tc2\td2\te2"},
      {"only a '1' marks a cell", {"00000", "02100", "00000", "00000", "00000"}, "c1"},
      {"marks past ColCount copy the cells there",
       {"00000", "0000011", "0110000", "00000", "00000"},
       "\t\t\t\tf1\tg1\r\nb2\tc2\t\t\t\t"},
  };
  for (const Case& C : Cases) {
    Fill(Grid, Named(7, 5), 1, 1);
    Grid.SetColCount(5); // columns 5 and 6 keep their texts beyond the count
    SetMarks(C.Marks);
    Grid.CopyToClipboard();
    EXPECT_EQ(Board.Content, C.Text) << C.Name;
    EXPECT_EQ(Board.Sets, 1) << C.Name;
    Board.Sets = 0;
  }
}

TEST_F(GridClipboard, CopyWritesCellTextsByteForByte) {
  Fill(Grid, Named(5, 5));
  Grid.SetCells(1, 1, "x\ty");
  Grid.SetCells(2, 1, "p\r\nq");
  Grid.SetCells(1, 2, "Größe");
  Grid.SetCells(2, 2, "");
  SetMarks({"00000", "01100", "01100", "00000", "00000"});
  Grid.CopyToClipboard();
  EXPECT_EQ(Board.Content, "x\ty\tp\r\nq\r\nGröße\t");
}

TEST_F(GridClipboard, NothingMarkedLeavesTheClipboardAndTheCellsAlone) {
  Fill(Grid, Named(5, 5));
  SetMarks(BlankMarks(5));
  Offer("kept");
  Grid.CopyToClipboard();
  Grid.CutToClipboard();
  EXPECT_EQ(Board.Content, "kept");
  EXPECT_EQ(Board.Sets, 0);
  EXPECT_EQ(Texts(Grid), Named(5, 5));
}

// --- cut -----------------------------------------------------------------------------

TEST_F(GridClipboard, CutEmptiesTheMarkedCellsAndKeepsTheMarks) {
  Fill(Grid, Named(5, 5));
  const Strings Marked = {"00000", "01100", "00000", "10120", "00000"};
  SetMarks(Marked);
  Grid.CutToClipboard();
  EXPECT_EQ(Board.Content, "\tb1\tc1\r\n\t\t\r\na3\t\tc3");
  Table Expected = Named(5, 5);
  Expected[1][1] = Expected[1][2] = Expected[3][0] = Expected[3][2] = "";
  EXPECT_EQ(Texts(Grid), Expected) << "d3 is marked '2', which is no mark";
  EXPECT_EQ(MarksOf(Grid), Marked);
}

// --- errors ----------------------------------------------------------------------------

TEST_F(GridClipboard, BadMarksFailBeforeTheClipboardOrACellIsTouched) {
  struct Case {
    const char* Name;
    Strings Marks;
    bool ToCursor;
    std::string CopyError;
    std::string PasteError;
  };
  const Case Cases[] = {
      {"marked row of zeros of another length",
       {"00000", "000", "01000", "00000", "00000"},
       false,
       Selection1,
       Selection2},
      {"marked row without a '1'",
       {"00000", "00200", "00000", "00000", "00000"},
       false,
       Selection1,
       Selection2},
      {"paste reads no further than the first marked row",
       {"00000", "01000", "0000000", "00000", "00000"},
       false,
       Selection1,
       ""},
      {"store short of rows", {"00000", "00000"}, false, ListIndexError, ListIndexError},
      {"store short of rows after a marked row", {"01000", "00000"}, false, ListIndexError, ""},
      {"a bad row before the missing ones", {"00000", "02000"}, false, Selection1, Selection2},
      {"paste at the cursor reads no marks", {"00000", "02000"}, true, Selection1, ""},
  };
  for (const Case& C : Cases) {
    Fill(Grid, Named(5, 5), 1, 1);
    SetMarks(C.Marks);
    Grid.SetPasteToCursor(C.ToCursor);
    Board.Sets = 0;
    Offer("zz");
    EXPECT_EQ(Raised([&] { Grid.CopyToClipboard(); }), C.CopyError) << C.Name;
    EXPECT_EQ(Raised([&] { Grid.CutToClipboard(); }), C.CopyError) << C.Name;
    EXPECT_EQ(Board.Sets, 0) << C.Name;
    EXPECT_EQ(Texts(Grid), Named(5, 5)) << C.Name << ": cut emptied a cell";
    EXPECT_EQ(Raised([&] { Grid.PasteFromClipboard(); }), C.PasteError) << C.Name;
    if (!C.PasteError.empty()) {
      EXPECT_EQ(Texts(Grid), Named(5, 5)) << C.Name << ": paste wrote a cell";
    }
  }
}

TEST_F(GridClipboard, PasteWithoutTextDoesNothing) {
  Fill(Grid, Named(5, 5));
  SetMarks({"00000", "02000"}); // would fail, were there text
  Grid.PasteFromClipboard();
  EXPECT_EQ(Texts(Grid), Named(5, 5));
}

// --- paste ------------------------------------------------------------------------------

// Every other cell, inside the counts or beyond them, keeps its text.
void ExpectWrites(const TKestGrid& Grid, const std::map<std::pair<int, int>, std::string>& Writes,
                  const std::string& Name) {
  const Table Before = Named(5, 5);
  for (int Row = 0; Row < 9; ++Row)
    for (int Col = 0; Col < 9; ++Col) {
      auto Written = Writes.find({Col, Row});
      const std::string Expected = Written != Writes.end() ? Written->second
                                   : Col < 5 && Row < 5    ? Before[Row][Col]
                                                           : "";
      EXPECT_EQ(Grid.Cells(Col, Row), Expected) << Name << ": cell " << Col << ", " << Row;
    }
}

TEST_F(GridClipboard, PasteAtTheCursorWritesLineByLine) {
  struct Case {
    const char* Name;
    std::string Text;
    TGridCoord Cursor;
    std::map<std::pair<int, int>, std::string> Writes; // (column, row) -> text
    TGridCoord Counts;
  };
  const Case Cases[] = {
      {"two lines",
       "p\tq\r\nr\ts",
       {1, 1},
       {{{1, 1}, "p"}, {{2, 1}, "q"}, {{1, 2}, "r"}, {{2, 2}, "s"}},
       {5, 5}},
      {"into the last column and row each adds one",
       "p\tq\r\nr\ts",
       {3, 3},
       {{{3, 3}, "p"}, {{4, 3}, "q"}, {{3, 4}, "r"}, {{4, 4}, "s"}},
       {6, 6}},
      {"from the last column", "p\tq", {4, 2}, {{{4, 2}, "p"}, {{5, 2}, "q"}}, {7, 5}},
      {"a final CR LF starts no further line", "p\r\n", {1, 4}, {{{1, 4}, "p"}}, {5, 6}},
      {"an empty text empties the start cell", "", {2, 2}, {{{2, 2}, ""}}, {5, 5}},
      {"an empty text into the last column", "", {4, 1}, {{{4, 1}, ""}}, {6, 5}},
      {"an empty line empties its start cell",
       "p\r\n\r\nq",
       {1, 1},
       {{{1, 1}, "p"}, {{1, 2}, ""}, {{1, 3}, "q"}},
       {5, 5}},
      {"without any CR lines end at LF",
       "p\tq\nr\ns",
       {1, 1},
       {{{1, 1}, "p"}, {{2, 1}, "q"}, {{1, 2}, "r"}, {{1, 3}, "s"}},
       {5, 5}},
      {"without any CR a final LF starts no further line", "p\n", {1, 1}, {{{1, 1}, "p"}}, {5, 5}},
      {"with a CR a lone LF stays in the cell",
       "p\nq\tr\r\ns",
       {1, 1},
       {{{1, 1}, "p\nq"}, {{2, 1}, "r"}, {{1, 2}, "s"}},
       {5, 5}},
      {"whatever follows a CR is skipped",
       "p\rXq\tr",
       {1, 1},
       {{{1, 1}, "p"}, {{1, 2}, "q"}, {{2, 2}, "r"}},
       {5, 5}},
      {"a CR at the very end", "p\r", {1, 1}, {{{1, 1}, "p"}}, {5, 5}},
      {"the text ends at NUL",
       std::string("p\tq\0\r\nr", 7),
       {1, 1},
       {{{1, 1}, "p"}, {{2, 1}, "q"}},
       {5, 5}},
      {"a CR behind the NUL does not count",
       std::string("p\nq\0\r", 5),
       {1, 1},
       {{{1, 1}, "p"}, {{1, 2}, "q"}},
       {5, 5}},
      {"a field of 300 characters is taken whole",
       std::string(300, 'x') + "\ty",
       {1, 1},
       {{{1, 1}, std::string(300, 'x')}, {{2, 1}, "y"}},
       {5, 5}},
      {"the longest line decides the columns",
       "p\r\nq\tr\ts\tt",
       {1, 1},
       {{{1, 1}, "p"}, {{1, 2}, "q"}, {{2, 2}, "r"}, {{3, 2}, "s"}, {{4, 2}, "t"}},
       {6, 5}},
      {"a longer line after growing grows again",
       "p\tq\tr\ts\r\nt\tu\tv\tw\tx",
       {1, 1},
       {{{1, 1}, "p"},
        {{2, 1}, "q"},
        {{3, 1}, "r"},
        {{4, 1}, "s"},
        {{1, 2}, "t"},
        {{2, 2}, "u"},
        {{3, 2}, "v"},
        {{4, 2}, "w"},
        {{5, 2}, "x"}},
       {7, 5}},
  };
  for (const Case& C : Cases) {
    TKestGrid Pasted; // cells written past the counts would stay for the next case
    Fill(Pasted, Named(5, 5), 1, 1);
    Pasted.SetCol(C.Cursor.X);
    Pasted.SetRow(C.Cursor.Y);
    Pasted.SetPasteToCursor(true);
    SetMarksOf(Pasted, {"00000", "00000", "00110", "00000", "00000"}); // not read
    Offer(C.Text);
    Pasted.PasteFromClipboard();
    EXPECT_EQ((TGridCoord{Pasted.ColCount(), Pasted.RowCount()}), C.Counts) << C.Name;
    ExpectWrites(Pasted, C.Writes, C.Name);
    EXPECT_EQ(MarksOf(Pasted), (Strings{"00000", "00000", "00110", "00000", "00000"})) << C.Name;
  }
}

TEST_F(GridClipboard, PasteWithoutPasteToCursorStartsAtTheFirstMarkedCell) {
  struct Case {
    const char* Name;
    Strings Marks;
    TGridCoord Start;
    TGridCoord Counts;
  };
  const Case Cases[] = {
      {"the first '1' of the first marked row",
       {"00000", "00000", "00110", "01000", "00000"},
       {2, 2},
       {5, 5}},
      {"no marked row: the top-left fixed cell", BlankMarks(5), {0, 0}, {5, 5}},
      {"in the last column and row", {"00000", "00000", "00000", "00000", "00001"}, {4, 4}, {7, 7}},
      {"a start past ColCount never widens the grid",
       {"00000", "0000001", "00000", "00000", "00000"},
       {6, 1},
       {5, 5}},
  };
  for (const Case& C : Cases) {
    TKestGrid Pasted;
    Fill(Pasted, Named(5, 5), 1, 1);
    SetMarksOf(Pasted, C.Marks);
    Offer("p\tq\r\nr");
    Pasted.PasteFromClipboard();
    EXPECT_EQ((TGridCoord{Pasted.ColCount(), Pasted.RowCount()}), C.Counts) << C.Name;
    const int X = C.Start.X;
    const int Y = C.Start.Y;
    ExpectWrites(Pasted, {{{X, Y}, "p"}, {{X + 1, Y}, "q"}, {{X, Y + 1}, "r"}}, C.Name);
    EXPECT_EQ(MarksOf(Pasted), C.Marks) << C.Name;
  }
}

// --- keys -----------------------------------------------------------------------------------

TEST_F(GridClipboard, KeyPressRunsTheShortcutsOnlyWhenEnabledAndNotEditing) {
  struct Case {
    const char* Name;
    bool Enabled;
    bool Editing;
    char Key;
    std::string Clipboard; // afterwards
    std::string B1, C1;    // cells (1, 1) and (2, 1) afterwards
  };
  const Case Cases[] = {
      {"Ctrl+C copies", true, false, CtrlC, "b1\tc1", "b1", "c1"},
      {"Ctrl+X cuts", true, false, CtrlX, "b1\tc1", "", ""},
      {"Ctrl+V pastes", true, false, CtrlV, "p\tq", "p", "q"},
      {"another key does nothing", true, false, 'c', "p\tq", "b1", "c1"},
      {"Ctrl+C while disabled", false, false, CtrlC, "p\tq", "b1", "c1"},
      {"Ctrl+X while disabled", false, false, CtrlX, "p\tq", "b1", "c1"},
      {"Ctrl+V while disabled", false, false, CtrlV, "p\tq", "b1", "c1"},
      {"Ctrl+C goes to the editor", true, true, CtrlC, "p\tq", "b1", "c1"},
      {"Ctrl+X goes to the editor", true, true, CtrlX, "p\tq", "b1", "c1"},
      {"Ctrl+V goes to the editor", true, true, CtrlV, "p\tq", "b1", "c1"},
  };
  for (const Case& C : Cases) {
    Fill(Grid, Named(5, 5), 1, 1);
    Grid.SetOptions(Grid.Options() | goEditing);
    SetMarks({"00000", "01100", "00000", "00000", "00000"});
    Grid.SetEnableClipboardShortcuts(C.Enabled);
    Grid.SetEditorMode(C.Editing);
    ASSERT_EQ(Grid.EditorMode(), C.Editing) << C.Name;
    Offer("p\tq");
    Strings Seen;
    Grid.SetOnKeyPress([&](TObject*, char& Key) { Seen.push_back(std::string(1, Key)); });
    char Key = C.Key;
    Grid.KeyPress(Key);
    EXPECT_EQ(Board.Content, C.Clipboard) << C.Name;
    EXPECT_EQ(Grid.Cells(1, 1), C.B1) << C.Name;
    EXPECT_EQ(Grid.Cells(2, 1), C.C1) << C.Name;
    EXPECT_EQ(Seen, Strings{std::string(1, C.Key)}) << C.Name << ": the base handling runs";
    Grid.SetEditorMode(false);
  }
}

TEST_F(GridClipboard, AnErrorKeepsTheKeyFromTheBaseHandling) {
  struct Case {
    char Key;
    Strings Marks;
    std::string Error;
  };
  const Case Cases[] = {
      {CtrlC, {"00000", "02000", "00000", "00000", "00000"}, Selection1},
      {CtrlX, {"00000", "02000", "00000", "00000", "00000"}, Selection1},
      {CtrlV, {"00000", "02000", "00000", "00000", "00000"}, Selection2},
      {CtrlC, {"00000"}, ListIndexError},
  };
  for (const Case& C : Cases) {
    Fill(Grid, Named(5, 5), 1, 1);
    SetMarks(C.Marks);
    Grid.SetEnableClipboardShortcuts(true);
    Offer("p");
    int Seen = 0;
    Grid.SetOnKeyPress([&](TObject*, char&) { ++Seen; });
    char Key = C.Key;
    EXPECT_EQ(Raised([&] { Grid.KeyPress(Key); }), C.Error) << "key " << int(C.Key);
    EXPECT_EQ(Seen, 0) << "key " << int(C.Key);
  }
}

// --- round trip ---------------------------------------------------------------------------

// Rows scattered in storage by a sort, umlauts, empty cells and an LF inside
// a cell: what the grid copies pastes back unchanged.
TEST_F(GridClipboard, CopyThenPasteGivesBackTheCells) {
  const Strings Words = {"Müller", "Größe", "", "Ärger", "Zeile1\nZeile2", "ß", "Öl"};
  Table Source;
  for (int Row = 0; Row < 150; ++Row)
    Source.push_back({std::to_string((Row * 37) % 150), Words[Row % Words.size()],
                      Words[(Row * 3 + 1) % Words.size()]});
  Fill(Grid, Source);
  Grid.SetKeyType(soNumeric);
  Grid.SortCompleteRows(0);
  SetMarks(Strings(150, "111"));
  Grid.SetEnableClipboardShortcuts(true);
  char Key = CtrlC;
  Grid.KeyPress(Key);

  TKestGrid Target;
  Target.SetEnableClipboardShortcuts(true);
  Target.SetPasteToCursor(true); // at (1, 1)
  Key = CtrlV;
  Target.KeyPress(Key);
  ASSERT_EQ(Target.RowCount(), 152);
  ASSERT_EQ(Target.ColCount(), 5);
  for (int Row = 0; Row < 150; ++Row)
    for (int Col = 0; Col < 3; ++Col)
      ASSERT_EQ(Target.Cells(Col + 1, Row + 1), Grid.Cells(Col, Row))
          << "cell " << Col << ", " << Row;
}

} // namespace
} // namespace kest::test
