// The real grid view on a big grid: TGridView over a TKestGrid that holds
// the file of grid_bench (1,000,000 x 8 unless KEST_GRID_ROWS asks for
// other rows), under Qt's offscreen platform, with a viewport of 1280 x 800
// pixels.
//
//   view_bench [file] [runs]
//
// Without a file it uses (and generates once) grid_bench's file in the
// temporary folder. Every figure is the median of the runs, each taken
// from the input to the end of the repaint it causes:
//   paint of the full viewport, scroll by one page, jump to the last row,
//   a click that moves the current cell, a header click-sort (beside the
//   SortCompleteRows it runs), and the view's memory beyond the grid's own
//   on this grid and on one of 1,000 rows.
// It ends with "worst frame ms F": the slowest of the frames, the
// click-sort counted by its time beyond SortCompleteRows.
#include <kest/grid/KestGrid.h>
#include <kest/platform/collate.h>
#include <kest/qt/gridview.h>
#include "bench/benchtiming.h"
#include "bench/griddata.h"
#include "bench/memoryfigures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kest;
using kest::bench::Median;
using kest::bench::ResidentBytes;
using kest::bench::Seconds;
namespace fs = std::filesystem;

namespace {

constexpr int ViewportWidth = 1280;
constexpr int ViewportHeight = 800;
constexpr int NumberCol = 2; // the integers: a numeric click-sort

void PrepareGrid(TKestGrid& Grid) {
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SetDateTimeFormat(kest::bench::GridDateFormat);
}

// The first line serves as the header that a click sorts by.
void MakeHeaderRow(TKestGrid& Grid) {
  Grid.SetFixedRows(1);
  Grid.SetKeyType(soNumeric);
  Grid.SetClickSortCols(true);
}

// A model repaint without a view, so that whatever the grid keeps for its
// painting (the selection marks follow the row count) counts as the grid's.
void PaintWithoutView(TKestGrid& Grid) {
  TCanvas Null;
  Grid.SetCanvas(&Null);
  Grid.SetClientSize(ViewportWidth, ViewportHeight);
  Grid.PaintGrid();
  Grid.SetCanvas(nullptr);
}

// A view whose viewport is exactly 1280 x 800, shown and painted once.
std::unique_ptr<TGridView> ShowView(TKestGrid& Grid) {
  auto View = std::make_unique<TGridView>(Grid);
  View->resize(ViewportWidth, ViewportHeight);
  View->show();
  QApplication::processEvents();
  // The frame and the scroll bars take their room around the viewport.
  QSize Frame = View->size() - View->viewport()->size();
  View->resize(QSize(ViewportWidth, ViewportHeight) + Frame);
  QApplication::processEvents();
  View->viewport()->repaint();
  return View;
}

// The milliseconds from the input to the end of its repaint.
double Frame(TGridView& View, const std::function<void()>& Input) {
  return 1000 * Seconds([&] {
           Input();
           View.viewport()->repaint();
         });
}

void Click(TGridView& View, QPoint At) {
  QWidget* Client = View.viewport();
  QPoint Global = Client->mapToGlobal(At);
  QMouseEvent Press(QEvent::MouseButtonPress, At, Global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Client, &Press);
  QMouseEvent Release(QEvent::MouseButtonRelease, At, Global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(Client, &Release);
}

QPoint Centre(const TKestGrid& Grid, int ACol, int ARow) {
  TRect Rect = Grid.CellRect(ACol, ARow);
  return {(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2};
}

struct TFigures {
  std::vector<double> Paint, Page, Last, Click, ClickSort, DirectSort, Beyond;
};

void MeasureFrames(TKestGrid& Grid, TGridView& View, int Runs, TFigures& F) {
  QScrollBar* Down = View.verticalScrollBar();
  for (int Run = 0; Run < Runs; ++Run) {
    F.Paint.push_back(Frame(View, [&] { Grid.SetColor(Grid.Color()); }));
    Down->setValue(Down->minimum() + Run * 1000);
    F.Page.push_back(Frame(View, [&] { Down->triggerAction(QAbstractSlider::SliderPageStepAdd); }));
    Down->setValue(Down->minimum());
    View.viewport()->repaint();
    F.Last.push_back(Frame(View, [&] { Down->setValue(Down->maximum()); }));
    Down->setValue(Down->minimum());
    View.viewport()->repaint();
    // Alternate between two cells, so that every click moves the current cell.
    int Row = Grid.TopRow() + 3 + Run % 2;
    F.Click.push_back(Frame(View, [&] { Click(View, Centre(Grid, 3, Row)); }));
  }
}

// Both sorts start from the loaded order with warm memory; each click turns
// the header's direction, which costs the same either way. The time beyond
// the sort is the median of the differences of each pair of runs.
void MeasureClickSorts(TKestGrid& Grid, TGridView& View, int Runs, TFigures& F) {
  Grid.SortCompleteRows(NumberCol);
  Grid.UndoSort();
  for (int Run = 0; Run < Runs; ++Run) {
    F.DirectSort.push_back(1000 * Seconds([&] { Grid.SortCompleteRows(NumberCol); }));
    Grid.UndoSort();
    View.viewport()->repaint();
    const std::string First = Grid.Cells(NumberCol, 1);
    F.ClickSort.push_back(Frame(View, [&] { Click(View, Centre(Grid, NumberCol, 0)); }));
    if (Grid.Cells(NumberCol, 1) == First)
      std::printf("the header click did not sort\n");
    // Pairs of neighbouring runs see the same load on the machine.
    F.Beyond.push_back(F.ClickSort.back() - F.DirectSort.back());
    Grid.UndoSort();
    View.viewport()->repaint();
  }
}

// The resident memory a shown and painted view adds to a loaded grid of
// Rows rows (all of the file's rows when Rows is 0).
double ViewMegabytes(const fs::path& File, int Rows) {
  TKestGrid Grid;
  PrepareGrid(Grid);
  Grid.LoadFromFile(File.string(), "\t");
  if (Rows > 0)
    Grid.SetRowCount(Rows);
  MakeHeaderRow(Grid);
  PaintWithoutView(Grid);
  long Before = ResidentBytes();
  std::unique_ptr<TGridView> View = ShowView(Grid);
  Grid.SetColor(Grid.Color());
  View->viewport()->repaint();
  return static_cast<double>(ResidentBytes() - Before) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(argc, argv);
  QApplication::setStyle("Fusion");
  const int Runs = argc > 2 ? std::atoi(argv[2]) : 15;
  SetUserLocale("de_DE");
  const fs::path File = kest::bench::GridFileFromArguments(argc, argv);

  // Qt's fonts, style and caches come up with a first view.
  double SmallView = ViewMegabytes(File, 1000);
  SmallView = ViewMegabytes(File, 1000);
  double LargeView = ViewMegabytes(File, 0);

  TKestGrid Grid;
  PrepareGrid(Grid);
  Grid.LoadFromFile(File.string(), "\t");
  MakeHeaderRow(Grid);
  std::unique_ptr<TGridView> View = ShowView(Grid);
  std::printf("%d rows x %d columns, viewport %d x %d (%d x %d cells), median of %d runs\n",
              Grid.RowCount(), Grid.ColCount(), View->viewport()->width(),
              View->viewport()->height(), Grid.ColCount(), Grid.VisibleRowCount() + 1, Runs);

  TFigures F;
  MeasureFrames(Grid, *View, Runs, F);
  MeasureClickSorts(Grid, *View, std::max(3, Runs * 2 / 3), F);

  const double ClickSortBeyond = Median(F.Beyond);
  std::printf("%-34s %10s\n", "frame", "ms");
  std::printf("%-34s %10.2f\n", "paint of the full viewport", Median(F.Paint));
  std::printf("%-34s %10.2f\n", "scroll by one page", Median(F.Page));
  std::printf("%-34s %10.2f\n", "jump to the last row", Median(F.Last));
  std::printf("%-34s %10.2f\n", "click that moves the current cell", Median(F.Click));
  std::printf("%-34s %10.2f   SortCompleteRows %.2f, beyond it %.2f\n",
              "header click-sort with repaint", Median(F.ClickSort), Median(F.DirectSort),
              ClickSortBeyond);
  std::printf("view memory beyond the grid's: %.1f MB on %d rows, %.1f MB on 1000 rows\n",
              LargeView, Grid.RowCount(), SmallView);
  const double Worst =
      std::max({Median(F.Paint), Median(F.Page), Median(F.Last), Median(F.Click), ClickSortBeyond});
  std::printf("worst frame ms %.2f\n", Worst);
  return 0;
}
