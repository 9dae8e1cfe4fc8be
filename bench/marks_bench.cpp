// Speed of the selection marks on a grid of 1,000,000 rows and 8 columns,
// driven as a user would: a click on the first data row, then a Shift-click
// on the last one. Then a square grid of 100,000 x 100,000 cells holding a
// few texts: painting the window, a click, a Shift-click 1,000 rows further
// and copying, under each select method.
//
//   marks_bench [rows] [runs] [side]
//
// Prints the median times of setting the select method on the fresh grid
// (with the first fit of the marks), of marking every row that way under
// smCompleteRows and under smFree, and of the plain click that clears them
// again; then the times on the square grid and how many rows' mark strings
// its store keeps (the rows that hold a mark). It ends with "worst seconds T", the largest time of
// them.
#include <kest/grid/KestGrid.h>
#include "bench/benchtiming.h"
#include "grid/KestGridAccess.h"

#include <kest/platform/clipboard.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kest;
using kest::bench::Median;
using kest::bench::Seconds;

namespace {

void ClickAt(TKestGrid& Grid, int ACol, int ARow, TShiftState Keys) {
  TRect Rect = Grid.CellRect(ACol, ARow);
  int X = (Rect.Left + Rect.Right) / 2;
  int Y = (Rect.Top + Rect.Bottom) / 2;
  Grid.MouseDown(mbLeft, Keys | ssLeft, X, Y);
  Grid.MouseUp(mbLeft, Keys, X, Y);
}

int MarkedRows(const TKestGrid& Grid) {
  const TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
  int Count = 0;
  for (int R = Marks.NextHeld(0); R >= 0; R = Marks.NextHeld(R + 1))
    Count += Marks.Text(R).find('1') != std::string::npos;
  return Count;
}

struct Figures {
  std::vector<double> Setup, Mark, Clear;
};

void Measure(TKestSelectMethod Method, int Rows, Figures& F) {
  TKestGrid Grid;
  Grid.SetColCount(8);
  Grid.SetRowCount(Rows);
  Grid.SetClientSize(800, 600);
  // A store that keeps a string for every row pays for the rows here.
  F.Setup.push_back(Seconds([&] {
    Grid.SetSelectMethod(Method);
    TKestGridAccess::FitSelectionMarks(Grid);
  }));
  F.Mark.push_back(Seconds([&] {
    ClickAt(Grid, 1, 1, 0);
    Grid.SetTopRow(Rows - 1);
    ClickAt(Grid, 1, Rows - 1, ssShift);
  }));
  if (MarkedRows(Grid) != Rows - 1)
    std::printf("expected %d marked rows, found %d\n", Rows - 1, MarkedRows(Grid));
  F.Clear.push_back(Seconds([&] { ClickAt(Grid, 2, Rows - 1, 0); }));
  if (MarkedRows(Grid) != 1)
    std::printf("expected 1 marked row after the click, found %d\n", MarkedRows(Grid));
}

struct SquareFigures {
  double Paint, Click, ShiftClick, Copy;
  int Held;
};

SquareFigures MeasureSquare(TKestSelectMethod Method, int Side) {
  SquareFigures F{};
  Clipboard().SetText({}); // the text of the run before goes
  TKestGrid Grid;
  Grid.SetClientSize(800, 600);
  Grid.SetColCount(Side);
  Grid.SetRowCount(Side);
  for (int K = 1; K <= 1000; K += 37)
    Grid.SetCells(K % 7, K, "cell " + std::to_string(K));
  Grid.SetSelectMethod(Method);
  F.Paint = Seconds([&] { Grid.PaintGrid(); });
  F.Click = Seconds([&] { ClickAt(Grid, 1, 1, 0); });
  F.ShiftClick = Seconds([&] {
    Grid.SetTopRow(1000);
    ClickAt(Grid, 3, 1001, ssShift);
  });
  F.Copy = Seconds([&] { TKestGridAccess::CopyToClipboard(Grid); });
  F.Held = TKestGridAccess::SelectionMarks(Grid).HeldCount();
  return F;
}

} // namespace

int main(int argc, char** argv) {
  const int Rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int Runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const int Side = argc > 3 ? std::atoi(argv[3]) : 100000;
  std::printf("%d rows of 8 columns, median of %d runs\n", Rows, Runs);
  double Worst = 0;
  const struct {
    const char* Name;
    TKestSelectMethod Method;
  } Methods[] = {{"smCompleteRows", smCompleteRows}, {"smFree", smFree}};
  for (const auto& Method : Methods) {
    Figures F;
    for (int Run = 0; Run < Runs; ++Run)
      Measure(Method.Method, Rows, F);
    std::printf("%-15s setup %8.3f s   click + Shift-click %8.3f s   click that clears %8.3f s\n",
                Method.Name, Median(F.Setup), Median(F.Mark), Median(F.Clear));
    Worst = std::max({Worst, Median(F.Setup), Median(F.Mark), Median(F.Clear)});
  }
  std::printf("%d x %d cells, one run each\n", Side, Side);
  const struct {
    const char* Name;
    TKestSelectMethod Method;
  } Square[] = {{"smRange", smRange}, {"smCompleteRows", smCompleteRows}, {"smFree", smFree}};
  for (const auto& Method : Square) {
    const SquareFigures F = MeasureSquare(Method.Method, Side);
    std::printf(
        "%-15s paint %.3f s  click %.3f s  Shift-click %.3f s  copy %.3f s  mark strings kept %d\n",
        Method.Name, F.Paint, F.Click, F.ShiftClick, F.Copy, F.Held);
    Worst = std::max({Worst, F.Paint, F.Click, F.ShiftClick, F.Copy});
  }
  std::printf("worst seconds %.3f\n", Worst);
  return 0;
}
