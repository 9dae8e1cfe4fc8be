// Sorts the rows of a TAB-separated file by the date-time in one of its
// columns and prints the first rows.
//
//   sort_by_date FILE COLUMN [FORMAT] [ROWS]
//
// COLUMN counts from 0; FORMAT is the date-time format of that column
// ("dd.MM.yyyy hh:mm" by default); ROWS the number of rows printed (10).
// The first row is the header and stays where it is.
#include <kest/grid/KestGrid.h>
#include <kest/platform/collate.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

void PrintRow(const kest::TKestGrid& Grid, int Row) {
  for (int Col = 0; Col < Grid.ColCount(); ++Col)
    std::printf("%s%s", Col > 0 ? "\t" : "", Grid.Cells(Col, Row).c_str());
  std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sort_by_date FILE COLUMN [FORMAT] [ROWS]\n");
    return 2;
  }
  const int Column = std::atoi(argv[2]);
  const std::string Format = argc > 3 ? argv[3] : "dd.MM.yyyy hh:mm";
  const int Rows = argc > 4 ? std::atoi(argv[4]) : 10;
  try {
    kest::SetUserLocale("de_DE");
    kest::TKestGrid Grid;
    Grid.SetFixedCols(0);
    Grid.LoadFromFile(argv[1], "\t");
    if (Column < 0 || Column >= Grid.ColCount()) {
      std::fprintf(stderr, "sort_by_date: the file has %d columns\n", Grid.ColCount());
      return 2;
    }
    Grid.SetDateTimeFormat(Format);
    Grid.SetKeyType(kest::soDate);
    Grid.SortCompleteRows(Column);
    for (int Row = 0; Row < Grid.RowCount() && Row <= Rows; ++Row)
      PrintRow(Grid, Row);
    return 0;
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "sort_by_date: %s\n", Error.what());
    return 1;
  }
}
