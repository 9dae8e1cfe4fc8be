// How often long work tells its progress: each sort, UndoSort and search
// of a big grid runs with an OnProgress handler that notes when it is
// called, and the program prints, per operation, its seconds, the calls,
// when the first call came, the longest stretch without a call, and
// whether Done rose and stayed within Total. A window that shows a
// progress box after half a second shows it no later than half a second
// plus the longest stretch.
//
//   progress_bench [file]
//
// Without a file it generates one of the rows that KEST_GRID_ROWS names
// (a million when unset) in the temporary folder.
#include <kest/grid/KestGrid.h>
#include <kest/platform/userlocale.h>
#include "bench/griddata.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace kest;
namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

struct TReports {
  TClock::time_point Start;
  std::vector<double> Times; // seconds since the start
  bool Rising = true;
  bool Within = true;
  long long LastDone = -1;
};

double Since(TClock::time_point Start) {
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

void Measure(TKestGrid& Grid, const char* Name, const std::function<void()>& Work) {
  TReports Reports;
  Grid.SetOnProgress([&](TObject*, long long Done, long long Total) {
    Reports.Times.push_back(Since(Reports.Start));
    Reports.Rising = Reports.Rising && Done >= Reports.LastDone;
    Reports.Within = Reports.Within && Done >= 0 && (Total <= 0 || Done <= Total);
    Reports.LastDone = Done;
    return true;
  });
  Reports.Start = TClock::now();
  Work();
  const double Seconds = Since(Reports.Start);
  Grid.SetOnProgress(nullptr);
  double Longest = 0;
  double Previous = 0;
  for (double Time : Reports.Times) {
    Longest = std::max(Longest, Time - Previous);
    Previous = Time;
  }
  Longest = std::max(Longest, Seconds - Previous);
  const double First = Reports.Times.empty() ? Seconds : Reports.Times.front();
  std::printf("%-34s %7.3f s  calls %6zu  first %6.3f s  longest without %6.3f s  %s\n", Name,
              Seconds, Reports.Times.size(), First, Longest,
              Reports.Rising && Reports.Within ? "rising, within Total"
                                               : "NOT RISING OR BEYOND TOTAL");
}

} // namespace

int main(int argc, char** argv) {
  SetUserLocale("de_DE");
  const fs::path File = kest::bench::GridFileFromArguments(argc, argv);
  TKestGrid Grid;
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SetDateTimeFormat(kest::bench::GridDateFormat);
  Grid.LoadFromFile(File.string(), "\t");
  std::printf("file %s, %d rows, %d columns\n", File.string().c_str(), Grid.RowCount(),
              Grid.ColCount());
  struct TSortCase {
    const char* Name;
    int Col;
    TKestSortType Type;
  };
  const TSortCase Sorts[] = {{"SortCompleteRows numbers (col 3)", 2, soNumeric},
                             {"SortCompleteRows towns (col 2)", 1, soString},
                             {"SortCompleteRows words (col 6)", 5, soString},
                             {"SortCompleteRows date-times (col 5)", 4, soDate}};
  for (const TSortCase& Sort : Sorts) {
    Grid.SetKeyType(Sort.Type);
    Measure(Grid, Sort.Name, [&] { Grid.SortCompleteRows(Sort.Col); });
  }
  Measure(Grid, "UndoSort (complete rows)", [&] { Grid.UndoSort(); });
  Grid.SetKeyType(soString);
  Measure(Grid, "SortCompleteColumns (row 1)", [&] { Grid.SortCompleteColumns(1); });
  Grid.SetKeyType(soNumeric);
  Measure(Grid, "SortCol numbers (col 3)", [&] { Grid.SortCol(2); });
  Measure(Grid, "UndoSort (one column)", [&] { Grid.UndoSort(); });
  Grid.SetKeyType(soString);
  Measure(Grid, "SortAllRows", [&] { Grid.SortAllRows(); });
  Measure(Grid, "UndoSort (every row)", [&] { Grid.UndoSort(); });
  Measure(Grid, "SortAllCols", [&] { Grid.SortAllCols(); });
  Measure(Grid, "UndoSort (every column)", [&] { Grid.UndoSort(); });
  int Col, Row;
  Grid.SetSearchSubstring(true);
  Measure(Grid, "FindFirst substring, none",
          [&] { Grid.FindFirst("no such text", true, Col, Row); });
  Grid.SetSearchSubstring(false);
  Measure(Grid, "FindFirst whole cell, none",
          [&] { Grid.FindFirst("no such text", false, Col, Row); });
  return 0;
}
