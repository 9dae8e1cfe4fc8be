// Speed of the selection marks on a grid of 1,000,000 rows and 8 columns,
// driven as a user would: a click on the first data row, then a Shift-click
// on the last one.
//
//   marks_bench [rows] [runs]
//
// Prints the median times of marking every row that way under
// smCompleteRows and under smFree, and of the plain click that clears them
// again; it ends with "worst seconds T", the largest of them.
#include <kest/grid/KestGrid.h>
#include "bench/benchtiming.h"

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
  int Count = 0;
  for (int R = 0; R < Grid.SelectionMarks().Count(); ++R)
    Count += Grid.SelectionMarks().Text(R).find('1') != std::string::npos;
  return Count;
}

struct Figures {
  std::vector<double> Mark, Clear;
};

void Measure(TKestSelectMethod Method, int Rows, Figures& F) {
  TKestGrid Grid;
  Grid.SetColCount(8);
  Grid.SetRowCount(Rows);
  Grid.SetClientSize(800, 600);
  Grid.SetSelectMethod(Method);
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

} // namespace

int main(int argc, char** argv) {
  const int Rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int Runs = argc > 2 ? std::atoi(argv[2]) : 3;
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
    std::printf("%-15s click + Shift-click %8.3f s   click that clears %8.3f s\n", Method.Name,
                Median(F.Mark), Median(F.Clear));
    Worst = std::max({Worst, Median(F.Mark), Median(F.Clear)});
  }
  std::printf("worst seconds %.3f\n", Worst);
  return 0;
}
