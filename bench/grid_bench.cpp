// Speed and memory of the grid on a TAB-separated file of 1,000,000 rows and
// 8 columns (or as many rows as asked for), against GNU sort and against a
// convert-once reference sort.
//
//   grid_bench [file] [runs]
//   grid_bench --growth [runs]
//
// Without a file it generates one in the temporary folder, of the rows
// that KEST_GRID_ROWS names (a million when unset). Every figure is the
// median of the runs. Before its last three lines it prints how the
// user's side compares with the bulk operations:
//   click-sort vs SortCompleteRows C   a header click-sort / the same sort
//   mark+copy vs save R                marking every row by a click and a
//                                      Shift-click, then Ctrl+C / SaveToFile
//   paste vs load P                    Ctrl+V of that text at the cursor /
//                                      LoadFromFile
// and how many cells a repaint after each of them drew, then loading with
// an OnProgress handler, and loading and saving with KeepFileLayout (and
// whether that save gave the file back unchanged). Then the same cells
// with some fields that need quotes (separators, quotes, a few line
// breaks), loaded and saved as TAB-separated text without quoting and as
// comma-separated text with Quoting, the ratio of the two; and with the
// layout kept, the quoted file in three styles of quoting, the resident
// memory each load added and whether the save gave the file back. The
// output ends with three lines:
//   ratio vs sort R          (our load + numeric sort + save) / GNU sort
//   memory per file byte M   peak resident memory / file size
//   worst sort ratio S       the largest sort time / its reference
//
// --growth measures the bulk operations (load, the four sorts beside their
// references, undo, save, GNU sort) and the peak memory at a million rows
// and at KEST_GRID_ROWS rows (ten million when unset), each size in a
// process of its own, and prints every figure per row side by side with
// the ratio of the larger size to the smaller, then what the loaded grid
// holds. It ends with "worst growth ratio G" (the largest ratio of time or
// memory per row) and the three lines above, each the worse of the sizes.
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include <kest/platform/collate.h>
#include "bench/benchtiming.h"
#include "bench/griddata.h"
#include "bench/memoryfigures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace kest;
using kest::bench::Median;
using kest::bench::PeakResidentBytes;
using kest::bench::ResidentBytes;
using kest::bench::Seconds;
namespace fs = std::filesystem;

namespace {

const char* const DateFormat = kest::bench::GridDateFormat;

// --- the measured sorts --------------------------------------------------------

struct SortCase {
  const char* Name;
  int Col;
  TKestSortType Type;
};

const SortCase Sorts[] = {
    {"numbers (col 3)", 2, soNumeric},
    {"cities (col 2)", 1, soString},
    {"date-times (col 5)", 4, soDate},
    {"repeated (col 8)", 7, soString},
};

// Converts every key once with the list's routines and stable-sorts an index
// array by them.
double ReferenceSort(const TKestGrid& Grid, const SortCase& Case, bool NaturalOrder = false) {
  const int Rows = Grid.RowCount();
  TKestList Converter;
  Converter.SetDateTimeFormat(DateFormat);
  std::vector<int> Index(static_cast<std::size_t>(Rows));
  auto Sort = [&](auto Convert) {
    using Key = decltype(Convert(std::string_view()));
    std::vector<Key> Keys;
    Keys.reserve(static_cast<std::size_t>(Rows));
    for (int R = 0; R < Rows; ++R)
      Keys.push_back(Convert(Grid.CellView(Case.Col, R)));
    std::iota(Index.begin(), Index.end(), 0);
    std::stable_sort(Index.begin(), Index.end(), [&](int A, int B) { return Keys[A] < Keys[B]; });
  };
  return Seconds([&] {
    switch (Case.Type) {
    case soNumeric:
      Sort([](std::string_view Text) { return ReadNumber(Text); });
      break;
    case soDate:
      Sort([&](std::string_view Text) { return Converter.DateTimeKey(Text); });
      break;
    default:
      Sort([&](std::string_view Text) { return LocaleSortKey(Text, NaturalOrder); });
      break;
    }
  });
}

// The codes of column 7 mix letters and digits: sorted as text in natural
// order, beside the same sort in plain order, each undone after it.
void MeasureNaturalOrder(TKestGrid& Grid, int Runs) {
  const SortCase Codes{"natural codes (col 7)", 6, soString};
  std::vector<double> Natural, Plain, Reference;
  Grid.SetKeyType(soString);
  for (int Run = 0; Run < Runs; ++Run) {
    for (bool On : {false, true}) {
      Grid.SetNaturalOrder(On);
      (On ? Natural : Plain).push_back(Seconds([&] { Grid.SortCompleteRows(Codes.Col); }));
      Grid.UndoSort();
    }
    Reference.push_back(ReferenceSort(Grid, Codes, true));
  }
  Grid.SetNaturalOrder(false);
  std::printf("SortCompleteRows %-11s %10.3f   reference %.3f   plain order %.3f\n", Codes.Name,
              Median(Natural), Median(Reference), Median(Plain));
}

struct Figures {
  std::vector<double> Load, Undo, Find, Save;
  std::vector<std::vector<double>> Sort = std::vector<std::vector<double>>(std::size(Sorts));
};

void PrepareGrid(TKestGrid& Grid) {
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SetDateTimeFormat(DateFormat);
}

void MeasureGrid(const fs::path& File, const fs::path& SavedFile, Figures& F) {
  TKestGrid Grid;
  PrepareGrid(Grid);
  F.Load.push_back(Seconds([&] { Grid.LoadFromFile(File.string(), "\t"); }));
  for (std::size_t S = 0; S < std::size(Sorts); ++S) {
    Grid.SetKeyType(Sorts[S].Type);
    F.Sort[S].push_back(Seconds([&] { Grid.SortCompleteRows(Sorts[S].Col); }));
  }
  F.Undo.push_back(Seconds([&] { Grid.UndoSort(); }));
  Grid.SetKeyType(soString);
  Grid.SetSearchSubstring(true);
  F.Find.push_back(Seconds([&] {
    int Col, Row;
    if (Grid.FindFirst("no such text anywhere", true, Col, Row))
      std::printf("unexpected match at %d, %d\n", Col, Row);
  }));
  F.Save.push_back(Seconds([&] { Grid.SaveToFile(SavedFile.string(), "\t"); }));
}

// A whole-cell locale-text search that matches nowhere, over 100,000 cells
// of towns, with a search text of 1 KB and of 1 MB: seconds and the cost
// per cell. The search text is read once per search, so both cost the
// same per cell.
void MeasureLongSearchTexts(int Runs) {
  constexpr int Rows = 12'500;
  constexpr int Cols = 8;
  TKestGrid Grid;
  PrepareGrid(Grid);
  Grid.SetRowCount(Rows);
  Grid.SetColCount(Cols);
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C)
      Grid.SetCells(C, R, kest::bench::Cities[(R * Cols + C) % std::size(kest::bench::Cities)]);
  Grid.SetKeyType(soString);
  Grid.SetSearchSubstring(false);
  for (std::size_t Length : {std::size_t{1} << 10, std::size_t{1} << 20}) {
    const std::string Text(Length, 'k');
    std::vector<double> Times;
    for (int Run = 0; Run < Runs; ++Run)
      Times.push_back(Seconds([&] {
        int Col, Row;
        if (Grid.FindFirst(Text, true, Col, Row))
          std::printf("unexpected match at %d, %d\n", Col, Row);
      }));
    const double Time = Median(Times);
    std::printf("FindFirst whole cell, %4zu KB text %10.3f   per cell %.0f ns (%d cells)\n",
                Length >> 10, Time, Time / (Rows * Cols) * 1e9, Rows * Cols);
  }
}

// Loading with a progress handler that listens (and never cancels), and
// loading and saving with the file's layout kept; whether that save gave
// the file back unchanged.
struct LayoutFigures {
  std::vector<double> ProgressLoad, Load, Save;
  bool Identical = true;
};

bool SameBytes(const fs::path& A, const fs::path& B) {
  if (fs::file_size(A) != fs::file_size(B))
    return false;
  std::ifstream InA(A, std::ios::binary);
  std::ifstream InB(B, std::ios::binary);
  std::vector<char> BufA(1 << 20), BufB(1 << 20);
  while (InA && InB) {
    InA.read(BufA.data(), static_cast<std::streamsize>(BufA.size()));
    InB.read(BufB.data(), static_cast<std::streamsize>(BufB.size()));
    if (InA.gcount() != InB.gcount() ||
        !std::equal(BufA.begin(), BufA.begin() + InA.gcount(), BufB.begin()))
      return false;
  }
  return true;
}

void MeasureKeptLayout(const fs::path& File, const fs::path& SavedFile, LayoutFigures& F) {
  long long Reports = 0;
  {
    TKestGrid Grid;
    PrepareGrid(Grid);
    Grid.SetOnProgress([&](TObject*, long long, long long) { return ++Reports > 0; });
    F.ProgressLoad.push_back(Seconds([&] { Grid.LoadFromFile(File.string(), "\t"); }));
  }
  TKestGrid Grid;
  PrepareGrid(Grid);
  Grid.SetKeepFileLayout(true);
  F.Load.push_back(Seconds([&] { Grid.LoadFromFile(File.string(), "\t"); }));
  F.Save.push_back(Seconds([&] { Grid.SaveToFile(SavedFile.string(), "\t"); }));
  F.Identical = F.Identical && Reports > 0 && SameBytes(File, SavedFile);
}

// --- the user's side: clicks, marks and the clipboard ----------------------------

// Counts the cells a repaint fills.
class TCountingCanvas : public TCanvas {
public:
  int Filled = 0;
  void FillRect(const TRect&) override { ++Filled; }
};

struct UserFigures {
  std::vector<double> DirectSort, ClickSort, MarkCopy, Save, Paste, Load;
  int MostCellsPainted = 0;
  int ShownCells = 0;
};

// A left press and release in the middle of a shown cell.
void Press(TKestGrid& Grid, int Col, int Row, TShiftState Shift) {
  const TRect Cell = Grid.CellRect(Col, Row);
  const int X = (Cell.Left + Cell.Right) / 2;
  const int Y = (Cell.Top + Cell.Bottom) / 2;
  Grid.MouseDown(mbLeft, Shift | ssLeft, X, Y);
  Grid.MouseUp(mbLeft, Shift, X, Y);
}

// A repaint of the screen after an operation; remembers the most cells any
// repaint drew.
void Repaint(TKestGrid& Grid, UserFigures& F) {
  TCountingCanvas Counter;
  Grid.SetCanvas(&Counter);
  Grid.PaintGrid();
  Grid.SetCanvas(nullptr);
  F.MostCellsPainted = std::max(F.MostCellsPainted, Counter.Filled);
}

void MeasureUserSide(const fs::path& File, const fs::path& SavedFile, UserFigures& F) {
  TKestGrid Grid;
  PrepareGrid(Grid);
  Grid.SetClientSize(1280, 800);
  Grid.LoadFromFile(File.string(), "\t");
  // The first line is the header that a click sorts by.
  Grid.SetFixedRows(1);
  Grid.SetKeyType(soNumeric);
  Grid.SetClickSortCols(true);
  // A view paints the loaded grid before anyone can click it; that paint
  // brings the selection marks up to the new row count.
  Repaint(Grid, F);
  const int KeyCol = Sorts[0].Col;
  // Both sorts start from the loaded order with warm memory.
  Grid.SortCompleteRows(KeyCol);
  Grid.UndoSort();
  F.DirectSort.push_back(Seconds([&] { Grid.SortCompleteRows(KeyCol); }));
  Grid.UndoSort();
  F.ClickSort.push_back(Seconds([&] { Press(Grid, KeyCol, 0, 0); }));
  Repaint(Grid, F);
  Grid.UndoSort();

  // Every row marked: a click on the first data row, a Shift-click on the
  // last one, then Ctrl+C.
  Grid.SetSelectMethod(smCompleteRows);
  Grid.SetEnableClipboardShortcuts(true);
  F.MarkCopy.push_back(Seconds([&] {
    Press(Grid, 1, Grid.FixedRows(), 0);
    Grid.SetTopRow(Grid.RowCount() - 1);
    Press(Grid, 1, Grid.RowCount() - 1, ssShift);
    char CtrlC = 3;
    Grid.KeyPress(CtrlC);
  }));
  Repaint(Grid, F);
  F.Save.push_back(Seconds([&] { Grid.SaveToFile(SavedFile.string(), "\t"); }));

  TKestGrid Pasted;
  PrepareGrid(Pasted);
  Pasted.SetClientSize(1280, 800);
  Pasted.SetEnableClipboardShortcuts(true);
  Pasted.SetPasteToCursor(true);
  F.Paste.push_back(Seconds([&] {
    char CtrlV = 22;
    Pasted.KeyPress(CtrlV);
  }));
  Repaint(Pasted, F);
  F.ShownCells = (Pasted.VisibleColCount() + 1) * (Pasted.VisibleRowCount() + 1);
  if (Pasted.RowCount() < Grid.RowCount())
    std::printf("paste gave %d rows, not %d\n", Pasted.RowCount(), Grid.RowCount());
  TKestGrid Loaded;
  PrepareGrid(Loaded);
  F.Load.push_back(Seconds([&] { Loaded.LoadFromFile(File.string(), "\t"); }));
  Clipboard().SetText({});
}

// --- quoted fields ------------------------------------------------------------------

// The bench file's cells with some fields that need quotes: a comma in the
// words of every fourth row, quotes in the town of every sixteenth, a line
// break in the words of every thousandth.
void AddFieldsThatNeedQuotes(TKestGrid& Grid) {
  for (int Row = 0; Row < Grid.RowCount(); ++Row) {
    std::string Words = Grid.Cells(5, Row);
    if (Row % 4 == 0)
      Words.replace(Words.find(' '), 1, ", ");
    if (Row % 1000 == 0)
      Words.replace(Words.rfind(' '), 1, "\n");
    Grid.SetCells(5, Row, Words);
    if (Row % 16 == 0)
      Grid.SetCells(1, Row, Grid.Cells(1, Row) + " \"Nord\"");
  }
}

// The quoted file in another style: the given columns always in quotes,
// or every field when Columns is empty.
void WriteQuotedStyle(const TKestGrid& Grid, const fs::path& File,
                      const std::vector<int>& Columns) {
  std::ofstream Out(File, std::ios::binary);
  std::string Line;
  for (int Row = 0; Row < Grid.RowCount(); ++Row) {
    Line.clear();
    for (int Col = 0; Col < Grid.ColCount(); ++Col) {
      const std::string_view Text = Grid.CellView(Col, Row);
      const bool Quoted = Columns.empty() ||
                          std::find(Columns.begin(), Columns.end(), Col) != Columns.end() ||
                          Text.find_first_of(",\"\r\n") != std::string_view::npos;
      if (Col > 0)
        Line += ',';
      if (!Quoted) {
        Line += Text;
        continue;
      }
      Line += '"';
      for (char Byte : Text)
        Line.append(Byte == '"' ? 2 : 1, Byte);
      Line += '"';
    }
    Line += "\r\n";
    Out << Line;
  }
}

struct QuotedFigures {
  std::vector<double> PlainLoad, PlainSave, QuotedLoad, QuotedSave;
};

struct QuotedFiles {
  fs::path Plain, Quoted;
  std::vector<std::pair<const char*, fs::path>> Styles;
};

QuotedFiles WriteQuotedFiles(const fs::path& File, const fs::path& Folder) {
  TKestGrid Grid;
  PrepareGrid(Grid);
  Grid.LoadFromFile(File.string(), "\t");
  AddFieldsThatNeedQuotes(Grid);
  QuotedFiles Files{Folder / "quoting.tsv", Folder / "quoting.csv", {}};
  Grid.SaveToFile(Files.Plain.string(), "\t");
  Grid.SetQuoting(true);
  Grid.SaveToFile(Files.Quoted.string(), ",");
  Files.Styles.emplace_back("quoted where needed", Files.Quoted);
  Files.Styles.emplace_back("columns 2, 6 quoted", Folder / "quoting_columns.csv");
  WriteQuotedStyle(Grid, Files.Styles.back().second, {1, 5});
  Files.Styles.emplace_back("every field quoted", Folder / "quoting_every.csv");
  WriteQuotedStyle(Grid, Files.Styles.back().second, {});
  return Files;
}

// Each runs in a grid of its own and saves into a file of its own; they
// take turns at going first, as the memory one leaves behind serves the
// next.
void MeasureQuoted(const QuotedFiles& Files, const fs::path& Folder, int Run, QuotedFigures& F) {
  auto Plain = [&] {
    TKestGrid Grid;
    PrepareGrid(Grid);
    F.PlainLoad.push_back(Seconds([&] { Grid.LoadFromFile(Files.Plain.string(), "\t"); }));
    F.PlainSave.push_back(
        Seconds([&] { Grid.SaveToFile((Folder / "saved_plain.tsv").string(), "\t"); }));
  };
  auto Quoted = [&] {
    TKestGrid Grid;
    PrepareGrid(Grid);
    Grid.SetQuoting(true);
    F.QuotedLoad.push_back(Seconds([&] { Grid.LoadFromFile(Files.Quoted.string(), ","); }));
    F.QuotedSave.push_back(
        Seconds([&] { Grid.SaveToFile((Folder / "saved_quoted.csv").string(), ","); }));
  };
  if (Run % 2 == 0) {
    Plain();
    Quoted();
  } else {
    Quoted();
    Plain();
  }
}

// A load and save with the layout kept; the resident memory the loaded grid
// holds.
void MeasureQuotedStyle(const fs::path& File, const fs::path& SavedFile, bool Quoting,
                        const char* Separator, const char* Name) {
  ::malloc_trim(0);
  const double Before = static_cast<double>(ResidentBytes());
  TKestGrid Grid;
  PrepareGrid(Grid);
  Grid.SetKeepFileLayout(true);
  Grid.SetQuoting(Quoting);
  const double Load = Seconds([&] { Grid.LoadFromFile(File.string(), Separator); });
  const double Held = static_cast<double>(ResidentBytes()) - Before;
  const double Save = Seconds([&] { Grid.SaveToFile(SavedFile.string(), Separator); });
  std::printf("layout kept, %-20s load %.3f  save %.3f  resident %.1f MB  %s\n", Name, Load, Save,
              Held / 1e6,
              SameBytes(File, SavedFile) ? "file given back unchanged" : "FILE CHANGED");
}

double GnuSort(const fs::path& File, const fs::path& Sorted) {
  std::string Command = "LC_ALL=C sort -s -t\"$(printf '\\t')\" -k3,3n '" + File.string() +
                        "' > '" + Sorted.string() + "'";
  return Seconds([&] {
    if (std::system(Command.c_str()) != 0)
      std::printf("sort failed\n");
  });
}

// --- growth: the bulk operations at two sizes ---------------------------------------

// The figures of one size, as a child process hands them over.
struct SizeFigures {
  double Rows = 0, FileBytes = 0;
  double Load = 0, Undo = 0, Save = 0, Gnu = 0;
  double Sort[std::size(Sorts)] = {}, Reference[std::size(Sorts)] = {};
  double Peak = 0;
  // The loaded grid: its resident memory and the cell store's parts.
  double Held = 0, References = 0, Blocks = 0, Live = 0, Garbage = 0;
};

SizeFigures MeasureSize(const fs::path& File, const fs::path& Folder, int Runs) {
  SizeFigures S;
  S.FileBytes = static_cast<double>(fs::file_size(File));
  Figures F;
  for (int Run = 0; Run < Runs; ++Run)
    MeasureGrid(File, Folder / "saved_growth.tsv", F);
  S.Peak = static_cast<double>(PeakResidentBytes());
  S.Load = Median(F.Load);
  S.Undo = Median(F.Undo);
  S.Save = Median(F.Save);
  ::malloc_trim(0);
  const double Before = static_cast<double>(ResidentBytes());
  TKestGrid Loaded;
  PrepareGrid(Loaded);
  Loaded.LoadFromFile(File.string(), "\t");
  S.Held = static_cast<double>(ResidentBytes()) - Before;
  S.Rows = Loaded.RowCount();
  const TCellStore& Store = Loaded.CellStore();
  S.References = static_cast<double>(Store.ReferenceBytes());
  S.Blocks = static_cast<double>(Store.BlockBytes());
  S.Live = static_cast<double>(Store.LiveBytes());
  S.Garbage = static_cast<double>(Store.GarbageBytes());
  for (std::size_t K = 0; K < std::size(Sorts); ++K) {
    std::vector<double> References;
    for (int Run = 0; Run < Runs; ++Run)
      References.push_back(ReferenceSort(Loaded, Sorts[K]));
    S.Sort[K] = Median(F.Sort[K]);
    S.Reference[K] = Median(References);
  }
  std::vector<double> SortTimes;
  for (int Run = 0; Run < Runs; ++Run)
    SortTimes.push_back(GnuSort(File, Folder / "gnu_sorted_growth.tsv"));
  S.Gnu = Median(SortTimes);
  return S;
}

// Each size in a process of its own, so that its peak is its own and the
// memory the other one left behind serves neither.
bool MeasureSizeApart(const fs::path& File, const fs::path& Folder, int Runs, SizeFigures& S) {
  std::fflush(stdout);
  int Pipe[2];
  if (::pipe(Pipe) != 0)
    return false;
  const pid_t Child = ::fork();
  if (Child < 0)
    return false;
  if (Child == 0) {
    ::close(Pipe[0]);
    const SizeFigures Measured = MeasureSize(File, Folder, Runs);
    const bool Written = ::write(Pipe[1], &Measured, sizeof Measured) == sizeof Measured;
    std::fflush(stdout);
    ::_exit(Written ? 0 : 1);
  }
  ::close(Pipe[1]);
  std::size_t Got = 0;
  auto* Bytes = reinterpret_cast<char*>(&S);
  while (Got < sizeof S) {
    const ssize_t Read = ::read(Pipe[0], Bytes + Got, sizeof S - Got);
    if (Read <= 0)
      break;
    Got += static_cast<std::size_t>(Read);
  }
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return Got == sizeof S && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

struct GrowthTable {
  const SizeFigures& Small;
  const SizeFigures& Large;
  double WorstRatio = 0;

  // A time or an amount per row at both sizes and their ratio; Growth
  // counts it towards the worst growth ratio.
  void PerRow(const char* Name, double SizeFigures::*Field, double Scale, bool Growth = true) {
    const double A = Small.*Field / Small.Rows * Scale;
    const double B = Large.*Field / Large.Rows * Scale;
    Row(Name, A, B, Growth);
  }
  void Row(const char* Name, double A, double B, bool Growth) {
    const double Ratio = B / A;
    if (Growth)
      WorstRatio = std::max(WorstRatio, Ratio);
    std::printf("%-34s %12.2f %12.2f %8.2f\n", Name, A, B, Ratio);
  }
};

int MeasureGrowth(int Runs) {
  const int LargeRows =
      std::getenv("KEST_GRID_ROWS") ? kest::bench::GridRowsFromEnvironment() : 10000000;
  const fs::path SmallFile = kest::bench::StandardGridFile(1000000);
  const fs::path LargeFile = kest::bench::StandardGridFile(LargeRows);
  const fs::path Folder = fs::temp_directory_path() / "kest_grid_bench";
  SizeFigures Small, Large;
  if (!MeasureSizeApart(SmallFile, Folder, Runs, Small) ||
      !MeasureSizeApart(LargeFile, Folder, Runs, Large)) {
    std::printf("a size could not be measured\n");
    return 1;
  }
  std::printf("growth from %.0f to %.0f rows (%.1f MB and %.1f MB), median of %d runs each\n",
              Small.Rows, Large.Rows, Small.FileBytes / 1e6, Large.FileBytes / 1e6, Runs);
  std::printf("%-34s %12s %12s %8s\n", "per row", "small", "large", "ratio");
  GrowthTable T{Small, Large};
  T.PerRow("file bytes", &SizeFigures::FileBytes, 1, false);
  T.PerRow("LoadFromFile ns", &SizeFigures::Load, 1e9);
  for (std::size_t K = 0; K < std::size(Sorts); ++K) {
    const std::string Name = std::string("sort ") + Sorts[K].Name + " ns";
    T.Row(Name.c_str(), Small.Sort[K] / Small.Rows * 1e9, Large.Sort[K] / Large.Rows * 1e9, true);
    T.Row("  reference ns", Small.Reference[K] / Small.Rows * 1e9,
          Large.Reference[K] / Large.Rows * 1e9, false);
  }
  T.PerRow("UndoSort ns", &SizeFigures::Undo, 1e9);
  T.PerRow("SaveToFile ns", &SizeFigures::Save, 1e9);
  T.PerRow("GNU sort -s -k3,3n ns", &SizeFigures::Gnu, 1e9, false);
  T.PerRow("peak resident memory bytes", &SizeFigures::Peak, 1);
  T.PerRow("loaded grid, resident bytes", &SizeFigures::Held, 1, false);
  T.PerRow("  references, maps (taken) bytes", &SizeFigures::References, 1, false);
  T.PerRow("  text blocks (taken) bytes", &SizeFigures::Blocks, 1, false);
  T.PerRow("    of them cell texts", &SizeFigures::Live, 1, false);
  T.PerRow("    of them between cells", &SizeFigures::Garbage, 1, false);

  double WorstSortRatio = 0;
  for (std::size_t K = 0; K < std::size(Sorts); ++K) {
    const std::string Name = std::string("sort ratio ") + Sorts[K].Name;
    const double A = Small.Sort[K] / Small.Reference[K];
    const double B = Large.Sort[K] / Large.Reference[K];
    std::printf("%-34s %12.2f %12.2f\n", Name.c_str(), A, B);
    WorstSortRatio = std::max({WorstSortRatio, A, B});
  }
  auto Ours = [](const SizeFigures& S) { return (S.Load + S.Sort[0] + S.Save) / S.Gnu; };
  std::printf("%-34s %12.2f %12.2f\n", "memory per file byte", Small.Peak / Small.FileBytes,
              Large.Peak / Large.FileBytes);
  std::printf("worst growth ratio %.2f\n", T.WorstRatio);
  std::printf("ratio vs sort %.2f\n", std::max(Ours(Small), Ours(Large)));
  std::printf("memory per file byte %.2f\n",
              std::max(Small.Peak / Small.FileBytes, Large.Peak / Large.FileBytes));
  std::printf("worst sort ratio %.2f\n", WorstSortRatio);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  SetUserLocale("de_DE");
  if (argc > 1 && std::string(argv[1]) == "--growth")
    return MeasureGrowth(argc > 2 ? std::atoi(argv[2]) : 3);
  const int Runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const fs::path File = kest::bench::GridFileFromArguments(argc, argv);
  const fs::path Folder = fs::temp_directory_path() / "kest_grid_bench";
  fs::create_directories(Folder);
  const double FileBytes = static_cast<double>(fs::file_size(File));
  std::printf("file %s, %.1f MB, median of %d runs\n", File.string().c_str(), FileBytes / 1e6,
              Runs);

  Figures F;
  for (int Run = 0; Run < Runs; ++Run)
    MeasureGrid(File, Folder / "saved.tsv", F);
  const double Peak = static_cast<double>(PeakResidentBytes());

  std::printf("%-28s %10s\n", "operation", "seconds");
  std::printf("%-28s %10.3f\n", "LoadFromFile", Median(F.Load));

  TKestGrid Loaded;
  PrepareGrid(Loaded);
  Loaded.LoadFromFile(File.string(), "\t");
  double WorstSortRatio = 0;
  for (std::size_t S = 0; S < std::size(Sorts); ++S) {
    std::vector<double> References;
    for (int Run = 0; Run < Runs; ++Run)
      References.push_back(ReferenceSort(Loaded, Sorts[S]));
    double Ours = Median(F.Sort[S]);
    double Reference = Median(References);
    WorstSortRatio = std::max(WorstSortRatio, Ours / Reference);
    std::printf("SortCompleteRows %-11s %10.3f   reference %.3f   ratio %.2f\n", Sorts[S].Name,
                Ours, Reference, Ours / Reference);
  }
  MeasureNaturalOrder(Loaded, Runs);
  std::printf("%-28s %10.3f\n", "UndoSort", Median(F.Undo));
  std::printf("%-28s %10.3f\n", "FindFirst (substring, none)", Median(F.Find));
  MeasureLongSearchTexts(Runs);
  std::printf("%-28s %10.3f\n", "SaveToFile", Median(F.Save));
  std::printf("%-28s %10.1f MB\n", "peak resident memory", Peak / 1e6);

  LayoutFigures Layout;
  for (int Run = 0; Run < Runs; ++Run)
    MeasureKeptLayout(File, Folder / "saved.tsv", Layout);
  std::printf("%-28s %10.3f\n", "LoadFromFile, OnProgress", Median(Layout.ProgressLoad));
  std::printf("%-28s %10.3f   SaveToFile %.3f   %s\n", "LoadFromFile, layout kept",
              Median(Layout.Load), Median(Layout.Save),
              Layout.Identical ? "file given back unchanged" : "FILE CHANGED");

  UserFigures User;
  for (int Run = 0; Run < Runs; ++Run)
    MeasureUserSide(File, Folder / "saved.tsv", User);
  std::printf("%-28s %10.3f   SortCompleteRows %.3f\n", "header click-sort", Median(User.ClickSort),
              Median(User.DirectSort));
  std::printf("%-28s %10.3f   SaveToFile %.3f\n", "mark every row + copy", Median(User.MarkCopy),
              Median(User.Save));
  std::printf("%-28s %10.3f   LoadFromFile %.3f\n", "paste at the cursor", Median(User.Paste),
              Median(User.Load));
  std::printf("cells drawn by a repaint after these: at most %d (%d cells shown)\n",
              User.MostCellsPainted, User.ShownCells);

  const QuotedFiles Quoted = WriteQuotedFiles(File, Folder);
  QuotedFigures Q;
  for (int Run = 0; Run < Runs; ++Run)
    MeasureQuoted(Quoted, Folder, Run, Q);
  std::printf("%-28s %10.3f   SaveToFile %.3f\n", "same cells, TAB, no quoting",
              Median(Q.PlainLoad), Median(Q.PlainSave));
  std::printf("%-28s %10.3f   SaveToFile %.3f\n", "same cells, CSV, quoting", Median(Q.QuotedLoad),
              Median(Q.QuotedSave));
  std::printf("quoted load vs unquoted %.2f   quoted save vs unquoted %.2f\n",
              Median(Q.QuotedLoad) / Median(Q.PlainLoad),
              Median(Q.QuotedSave) / Median(Q.PlainSave));
  MeasureQuotedStyle(Quoted.Plain, Folder / "saved_quoting", false, "\t", "TAB, no quoting");
  for (const auto& [Name, Path] : Quoted.Styles)
    MeasureQuotedStyle(Path, Folder / "saved_quoting", true, ",", Name);

  std::vector<double> SortTimes;
  for (int Run = 0; Run < Runs; ++Run)
    SortTimes.push_back(GnuSort(File, Folder / "gnu_sorted.tsv"));
  const double Gnu = Median(SortTimes);
  const double Ours = Median(F.Load) + Median(F.Sort[0]) + Median(F.Save);
  std::printf("%-28s %10.3f\n", "GNU sort -s -k3,3n", Gnu);
  std::printf("%-28s %10.3f\n", "load + numeric sort + save", Ours);
  std::printf("click-sort vs SortCompleteRows %.2f\n",
              Median(User.ClickSort) / Median(User.DirectSort));
  std::printf("mark+copy vs save %.2f\n", Median(User.MarkCopy) / Median(User.Save));
  std::printf("paste vs load %.2f\n", Median(User.Paste) / Median(User.Load));
  std::printf("ratio vs sort %.2f\n", Ours / Gnu);
  std::printf("memory per file byte %.2f\n", Peak / FileBytes);
  std::printf("worst sort ratio %.2f\n", WorstSortRatio);
  return 0;
}
