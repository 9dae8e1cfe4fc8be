// Huge grids and memory: the selection marks cost memory for the rows that
// hold a mark, not for rows times columns, so that painting, clicking and
// copying a grid of 100,000 x 100,000 cells works in a small address space;
// and copy, cut and paste that run out of memory raise the platform's error
// and leave the grid, its marks and the clipboard as they were. Every limit
// is set in a child process of its own.
//
// Sections:
//   painting, clicking and copying a huge grid
//   copy, cut and paste out of memory
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/gridinput.h"
#include "tests/support/params.h"

#include <kest/platform/clipboard.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kest::test {
namespace {

const std::string OutOfMemory = ErrorText<EOutOfMemory>(msg::OutOfMemory);
constexpr std::size_t MiB = std::size_t{1} << 20;
constexpr int Huge = 100000;

// --- painting, clicking and copying a huge grid ------------------------------------------

// The cells marked, as rectangles (inclusive) that may overlap.
using TMarked = std::vector<TGridRect>;

bool IsIn(const TMarked& Marked, int C, int R) {
  return std::any_of(Marked.begin(), Marked.end(), [&](const TGridRect& Area) {
    return C >= Area.Left && C <= Area.Right && R >= Area.Top && R <= Area.Bottom;
  });
}

// The text copying Marked gives: the smallest box of rows and columns that
// holds every marked cell, a field per column, unmarked cells empty.
std::string CopiedText(const TKestGrid& Grid, const TMarked& Marked) {
  TGridRect Box{INT_MAX, INT_MAX, -1, -1};
  for (const TGridRect& Area : Marked)
    Box = {std::min(Box.Left, Area.Left), std::min(Box.Top, Area.Top),
           std::max(Box.Right, Area.Right), std::max(Box.Bottom, Area.Bottom)};
  std::string Text;
  for (int R = Box.Top; R <= Box.Bottom; ++R) {
    if (R > Box.Top)
      Text += "\r\n";
    for (int C = Box.Left; C <= Box.Right; ++C) {
      if (C > Box.Left)
        Text += '\t';
      if (IsIn(Marked, C, R))
        Text += Grid.CellView(C, R);
    }
  }
  return Text;
}

TGridRect Cell(int C, int R) {
  return {C, R, C, R};
}

TGridRect RowsOf(int Top, int Bottom) {
  return {0, Top, Huge - 1, Bottom};
}

// Whether exactly the cells of Marked are marked, judged by the cells at
// and beside the edges of its rectangles, in the first columns and the
// last one.
void ExpectMarks(TFindings& Found, TKestGrid& Grid, const TMarked& Marked,
                 const std::string& Step) {
  std::set<int> Cols{0, 1, 2, 3, 4, 5, 6, 7, Huge - 1}, Rows{0, Huge - 1};
  for (const TGridRect& Area : Marked)
    for (int Edge : {Area.Top, Area.Bottom})
      for (int Near = Edge - 1; Near <= Edge + 1; ++Near)
        Rows.insert(Near);
  for (int R : Rows)
    for (int C : Cols)
      Found.Expect(TKestGridAccess::IsCellMarked(Grid, C, R) == IsIn(Marked, C, R),
                   Step + ": mark of " + std::to_string(C) + "," + std::to_string(R));
}

struct THugeCase : TNamedCase {
  TKestSelectMethod Method;
  // Marks after a click on (1, 1), a Shift-click on (3, 40), a Ctrl-click
  // on (5, 60), a plain click on (2, 2) and the Down key.
  TMarked AfterShift, AfterCtrl, AfterDown;
};

class HugeGrid : public ::testing::TestWithParam<THugeCase> {};

// A grid of 100,000 x 100,000 cells holding a few texts, painted through a
// recording canvas and driven with the mouse and keys. Its cells and marks
// fit in 1 GB of address space beyond what the test process already holds.
TEST_P(HugeGrid, PaintsClicksAndCopiesInLittleMemory) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  const THugeCase& Case = GetParam();
  EXPECT_EQ(InChild([&] {
              LimitAddressSpace(AddressSpace() + 1024 * MiB);
              TFindings Found;
              TKestGrid Grid;
              TRecordingCanvas Canvas;
              Grid.SetCanvas(&Canvas);
              Grid.SetClientSize(800, 600);
              Grid.SetColCount(Huge);
              Grid.SetRowCount(Huge);
              for (int K = 1; K <= 60; ++K)
                Grid.SetCells(K % 6, K, "c" + std::to_string(K));
              Grid.PaintGrid();
              Found.Expect(Canvas.CountOf(TDrawnCall::FillCall) > 0, "the grid is painted");
              Grid.SetSelectMethod(Case.Method);

              Click(Grid, 1, 1);
              Grid.SetTopRow(30);
              Click(Grid, 3, 40, ssShift);
              ExpectMarks(Found, Grid, Case.AfterShift, "after the Shift-click");
              Grid.SetTopRow(50);
              Click(Grid, 5, 60, ssCtrl);
              ExpectMarks(Found, Grid, Case.AfterCtrl, "after the Ctrl-click");
              Grid.PaintGrid();
              TKestGridAccess::CopyToClipboard(Grid);
              Found.Expect(Clipboard().Text() == CopiedText(Grid, Case.AfterCtrl),
                           "the copied text");

              Grid.SetTopRow(1);
              Click(Grid, 2, 2);
              Key(Grid, VK_DOWN);
              ExpectMarks(Found, Grid, Case.AfterDown, "after the Down key");
              Grid.SetCells(2, 3, "cut me");
              const std::string Copied = CopiedText(Grid, Case.AfterDown);
              TKestGridAccess::CutToClipboard(Grid);
              Found.ExpectEqual(Clipboard().Text(), Copied, "the cut text");
              Found.ExpectEqual(Grid.Cells(2, 3), "", "the cut cell");
              Found.ExpectEqual(Grid.Cells(3, 3), Case.Method == smCompleteRows ? "" : "c3",
                                "the cell beside it");
              Grid.PaintGrid();
              Grid.SetCanvas(nullptr);
              return Found.Text();
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    EachSelectMethod, HugeGrid,
    ::testing::Values(
        THugeCase{"range", smRange, {{1, 1, 3, 40}}, {Cell(5, 60)}, {Cell(2, 3)}},
        THugeCase{"free", smFree, {{1, 1, 3, 40}}, {{1, 1, 3, 40}, Cell(5, 60)}, {Cell(2, 3)}},
        THugeCase{"complete rows",
                  smCompleteRows,
                  {RowsOf(1, 40)},
                  {RowsOf(1, 40), RowsOf(60, 60)},
                  {RowsOf(3, 3)}}),
    CaseName());

// The marks of a 30,000 x 30,000 grid, painted and clicked, take a small
// part of the 900 MB one byte per cell would.
TEST(HugeGridMarks, TakeMemoryForTheRowsThatHoldAMark) {
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              TRecordingCanvas Canvas;
              Grid.SetCanvas(&Canvas);
              Grid.SetClientSize(800, 600);
              Grid.SetSelectMethod(smFree);
              const std::size_t Before = AddressSpace();
              Grid.SetColCount(30000);
              Grid.SetRowCount(30000);
              Grid.PaintGrid();
              Click(Grid, 1, 1);
              Click(Grid, 2, 20, ssShift);
              Found.Expect(TKestGridAccess::IsCellMarked(Grid, 2, 20) &&
                               !TKestGridAccess::IsCellMarked(Grid, 3, 20),
                           "the marks");
              const std::size_t Grown = AddressSpace() - Before;
              Found.Expect(Grown < 64 * MiB, "grew by " + std::to_string(Grown / MiB) + " MB");
              Grid.SetCanvas(nullptr);
              return Found.Text();
            }),
            "");
}

// Fitting the marks to two billion rows costs nothing for the rows without
// a mark; the last row can be marked and read like any other.
TEST(HugeGridMarks, FitToTwoBillionRows) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  EXPECT_EQ(InChild([&] {
              LimitAddressSpace(AddressSpace() + 256 * MiB);
              TFindings Found;
              TKestGrid Grid;
              Grid.SetSelectMethod(smCompleteRows);
              const int Rows = 2000000000;
              Found.ExpectEqual(Raised([&] {
                                  Grid.SetRowCount(Rows);
                                  TKestGridAccess::FitSelectionMarks(Grid);
                                  TKestGridAccess::MarkRow(Grid, Rows - 1);
                                }),
                                "", "fitting and marking the last row");
              Found.Expect(TKestGridAccess::SelectionMarks(Grid).Count() == Rows,
                           "a mark string per row");
              Found.ExpectEqual(TKestGridAccess::SelectionMarks(Grid).Text(Rows - 1), "11111",
                                "the last row");
              Found.ExpectEqual(TKestGridAccess::SelectionMarks(Grid).Text(Rows - 2), "00000",
                                "the row above");
              Found.ExpectEqual(TKestGridAccess::SelectionMarks(Grid).Text(1), "11111",
                                "the selected row");
              return Found.Text();
            }),
            "");
}

// --- copy, cut and paste out of memory ---------------------------------------------------

// A clipboard whose text can be looked at without a copy: it may hold more
// than the limit lets a test copy.
class THeldClipboard : public TClipboard {
public:
  THeldClipboard() { SetClipboard(this); }
  ~THeldClipboard() override { SetClipboard(nullptr); }
  bool HasText() const override { return true; }
  std::string Text() const override { return Held; }
  void SetText(std::string Text) override {
    Held = std::move(Text);
    ++Sets;
  }
  std::string Held;
  int Sets = 0;
};

// What copy, cut and paste must leave as it was when they fail.
struct TGridState {
  int Cols, Rows;
  std::string Marks, Cells;
  std::size_t ClipSize, ClipHash;
  int ClipSets;
};

// The cells of the first few rows and columns, and of a few beyond the
// counts, where a half-done paste would leave texts.
TGridState StateOf(const TKestGrid& Grid, const THeldClipboard& Board) {
  TGridState State{Grid.ColCount(),   Grid.RowCount(),
                   MarkMap(Grid),     "",
                   Board.Held.size(), std::hash<std::string>{}(Board.Held),
                   Board.Sets};
  for (int R = 0; R < 12; ++R)
    for (int C = 0; C < 12; ++C)
      State.Cells += std::string(Grid.CellStore().Get(C, R)) + (C == 11 ? "\n" : "|");
  return State;
}

void ExpectSameState(TFindings& Found, const TGridState& Before, const TGridState& After) {
  Found.Expect(After.Cols == Before.Cols && After.Rows == Before.Rows,
               "counts " + std::to_string(After.Cols) + "x" + std::to_string(After.Rows));
  Found.ExpectEqual(After.Marks, Before.Marks, "marks");
  Found.ExpectEqual(After.Cells, Before.Cells, "cells");
  Found.Expect(After.ClipSize == Before.ClipSize && After.ClipHash == Before.ClipHash &&
                   After.ClipSets == Before.ClipSets,
               "the clipboard changed");
}

// A copy of 400 MB of TABs (4,000 rows of a box 100,000 columns wide)
// under a limit of 256 MB.
TEST(ClipboardOutOfMemory, CopyAndCutRaiseAndChangeNothing) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              Grid.SetColCount(Huge);
              Grid.SetRowCount(4000);
              Grid.SetCells(0, 1, "first");
              Grid.SetCells(Huge - 1, 3999, "last");
              Grid.SetSelectMethod(smFree);
              SetMarkMap(Grid, "");
              TKestGridAccess::SetCellMark(Grid, 0, 1, true);
              TKestGridAccess::SetCellMark(Grid, Huge - 1, 3999, true);
              THeldClipboard Board;
              Board.SetText("before");
              const TGridState Before = StateOf(Grid, Board);
              LimitAddressSpace(AddressSpace() + 256 * MiB);
              Found.ExpectEqual(Raised([&] { TKestGridAccess::CopyToClipboard(Grid); }),
                                OutOfMemory, "copy");
              ExpectSameState(Found, Before, StateOf(Grid, Board));
              Found.ExpectEqual(Raised([&] { TKestGridAccess::CutToClipboard(Grid); }), OutOfMemory,
                                "cut");
              ExpectSameState(Found, Before, StateOf(Grid, Board));
              Found.ExpectEqual(Grid.Cells(Huge - 1, 3999), "last", "the last marked cell");
              return Found.Text();
            }),
            "");
}

struct TPasteCase : TNamedCase {
  std::size_t Lines;
  std::string Line;
  bool ToCursor;
};

class PasteOutOfMemory : public ::testing::TestWithParam<TPasteCase> {};

// About 180 MB on the clipboard, pasted under a limit that holds the text
// twice but not its cells as well.
TEST_P(PasteOutOfMemory, RaisesAndChangesNothing) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  const TPasteCase& Case = GetParam();
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              for (int R = 0; R < 5; ++R)
                for (int C = 0; C < 5; ++C)
                  Grid.SetCells(C, R, "old" + std::to_string(C) + std::to_string(R));
              Grid.SetSelectMethod(smFree);
              SetMarkMap(Grid, "2:00100");
              Grid.SetPasteToCursor(Case.ToCursor);
              THeldClipboard Board;
              Board.Held.reserve(Case.Lines * (Case.Line.size() + 2));
              for (std::size_t K = 0; K < Case.Lines; ++K)
                Board.Held += Case.Line + "\r\n";
              const TGridState Before = StateOf(Grid, Board);
              LimitAddressSpace(AddressSpace() + 256 * MiB);
              Found.ExpectEqual(Raised([&] { TKestGridAccess::PasteFromClipboard(Grid); }),
                                OutOfMemory, "paste");
              ExpectSameState(Found, Before, StateOf(Grid, Board));
              return Found.Text();
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    EachShape, PasteOutOfMemory,
    ::testing::Values(TPasteCase{"ManyShortLines", 30000000, "x\ty\tz", true},
                      TPasteCase{"LongLines", 20000,
                                 std::string(4000, 'a') + "\t" + std::string(4000, 'b'), false},
                      TPasteCase{"LongFieldsAtTheCursor", 2000, std::string(90000, 'q'), true}),
    CaseName());

} // namespace
} // namespace kest::test
