// A benchmark-sized grid (the 1,000,000 x 8 file of grid_bench) through a
// long run of random operations of the fuzz decoder (bench/gridops.h),
// without the reference, to see that memory does not grow with the number
// of operations beyond what the grid holds.
//
//   grid_longrun [operations] [seed] [file]     10000, 1, the standard file
//
// The kinds are drawn by weight (the table below), their arguments decoded
// from random bytes as the fuzzer's would be. Counts are never set
// directly, since that would shrink the grid to a handful of rows; lines
// are inserted and deleted a few at a time. Operations that visit every
// cell (sorts of whole rows or columns and of every line, their undo, a
// search that finds nothing, a save and load, a copy of marks over many
// rows) are rare, so that the run takes minutes, not hours.
//
// Texts written into cells have their line ends, TABs and end-of-data
// bytes turned into blanks, clipboard texts their end-of-data bytes, and
// saving uses TAB: a save and load then gives the same grid.
//
// It prints the peak and the current resident memory after loading and at
// every tenth of the run, beside the bytes the grid's cell store holds;
// then the kinds that took longest, with how far each raised the peak;
// it ends with the peak at the start and at the end.
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include <kest/platform/collate.h>
#include "bench/benchtiming.h"
#include "bench/griddata.h"
#include "bench/gridops.h"
#include "bench/memoryfigures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace kest;
using namespace kest::fuzz;
using kest::bench::PeakResidentBytes;
using kest::bench::ResidentBytes;

namespace {

struct TWeight {
  TOpKind Kind;
  int Weight;
};

// Light operations (a cell, a few lines, a mark, a key) weigh 4 to 80;
// those that visit every cell or every row weigh 1 or 2. The grid is to
// stay near its size and shape: a small text replaces the clipboard's far
// more often than a paste comes, so that a copy of many rows is seldom
// pasted (each such paste adds as many rows); and columns are neither
// added, inserted, deleted nor written down. A deleted column stays in
// the storage beyond ColCount, and every later insertion or deletion of
// rows saves and puts back the cells stored there row by row: with a few
// such columns a thousand row insertions take minutes.
// clang-format off
const TWeight Mix[] = {
    {opFixedRows, 20},        {opFixedCols, 20},       {opWriteCell, 80},
    {opWriteObject, 40},      {opInsertRows, 20},      {opDeleteRows, 20},
    {opSortCompleteRows, 2},  {opSortCompleteCols, 20},{opSortRow, 40},
    {opSortCol, 1},           {opSortAllRows, 1},      {opSortAllCols, 1},
    {opUndoSort, 4},          {opKeyType, 20},         {opKeyPos, 20},
    {opKeyLen, 20},           {opDescending, 20},      {opUseFixed, 20},
    {opCopy, 2},              {opCut, 1},              {opPaste, 2},
    {opClipboardText, 40},    {opPasteToCursor, 20},   {opMarkString, 20},
    {opMarkCount, 1},         {opFindFirst, 1},        {opFindInRow, 40},
    {opFindInCol, 1},         {opFindNext, 10},        {opReverseSearch, 10},
    {opSearchSubstring, 20},  {opMarkRoutine, 60},     {opSelectMethod, 2},
    {opFreezeSelection, 10},  {opPaint, 40},           {opCurrentCol, 40},
    {opCurrentRow, 40},       {opSelection, 20},       {opMouseDown, 80},
    {opMouseUp, 80},          {opClickSortCols, 10},   {opClickSortRows, 10},
    {opKeyDown, 80},          {opKeyUp, 80},           {opKeyPress, 20},
    {opShortcuts, 20},        {opRoundTrip, 1},        {opAddRow, 20},
    {opModifyRow, 20},        {opReorder, 4},
};
// clang-format on

// The grid keeps its shape through a save and load: the file is
// TAB-separated as the loaded one, no text written into a cell holds a
// line end, TAB or end-of-data byte (each becomes a blank), and no
// clipboard text an end-of-data byte. A cell ending the data would end the
// loaded grid there.
void KeepShape(TGridOp& Op) {
  if (Op.Kind == opRoundTrip) {
    Op.Text = "\t";
    return;
  }
  const bool Pasted = Op.Kind == opClipboardText;
  if (!Pasted && Op.Kind != opWriteCell && Op.Kind != opAddRow && Op.Kind != opModifyRow)
    return;
  for (char& C : Op.Text)
    if (C == 26 || (!Pasted && (C == '\t' || C == '\r' || C == '\n')))
      C = ' ';
}

TOpKind Draw(std::mt19937_64& Random) {
  static const int Total = [] {
    int Sum = 0;
    for (const TWeight& W : Mix)
      Sum += W.Weight;
    return Sum;
  }();
  int Pick = static_cast<int>(Random() % static_cast<unsigned>(Total));
  for (const TWeight& W : Mix) {
    if (Pick < W.Weight)
      return W.Kind;
    Pick -= W.Weight;
  }
  return Mix[0].Kind;
}

double Megabytes(double Bytes) {
  return Bytes / 1e6;
}

std::size_t StoreBytes(const TKestGrid& Grid) {
  const TCellStore& Store = Grid.CellStore();
  return Store.BlockBytes() + Store.ReferenceBytes();
}

// The counts, the rows and columns the storage reaches beyond them, and
// the items SortIndex keeps for UndoSort (one per cell of the sorted lines
// after a sort of every line).
void PrintMemory(const char* When, const TKestGrid& Grid, double Seconds) {
  std::printf("%-16s %6.1f s  %7d x %2d (storage %7d x %2d)  SortIndex %8d  peak %6.1f MB  "
              "resident %6.1f MB  cell store %6.1f MB\n",
              When, Seconds, Grid.RowCount(), Grid.ColCount(), Grid.CellStore().RowExtent(),
              Grid.CellStore().ColExtent(), Grid.SortIndex().Count(),
              Megabytes(static_cast<double>(PeakResidentBytes())),
              Megabytes(static_cast<double>(ResidentBytes())),
              Megabytes(static_cast<double>(StoreBytes(Grid))));
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  const int Operations = argc > 1 ? std::atoi(argv[1]) : 10000;
  const unsigned long long Seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  SetUserLocale("de_DE");
  const std::filesystem::path File = argc > 3 ? argv[3] : kest::bench::StandardGridFile();

  const auto Start = std::chrono::steady_clock::now();
  auto Elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  };
  TKestGrid Grid;
  Grid.SetDateTimeFormat(kest::bench::GridDateFormat);
  Grid.SetClientSize(1280, 800);
  Grid.LoadFromFile(File.string(), "\t");
  Clipboard().SetText("");
  PrintMemory("loaded", Grid, Elapsed());
  const long PeakAtStart = PeakResidentBytes();

  std::mt19937_64 Random(Seed);
  struct TSpent {
    int Count = 0;
    double Seconds = 0;
    long PeakRise = 0; // how far the kind raised the peak resident memory
  };
  std::map<TOpKind, TSpent> Spent;
  int Failed = 0;
  std::vector<std::uint8_t> Bytes(64);
  for (int Done = 1; Done <= Operations; ++Done) {
    for (std::uint8_t& Byte : Bytes)
      Byte = static_cast<std::uint8_t>(Random());
    TInput In(Bytes.data(), Bytes.size());
    TGridOp Op = DecodeArguments(Draw(Random), In, Grid);
    KeepShape(Op);
    const long PeakBefore = PeakResidentBytes();
    TOpResult Result;
    const double Seconds = kest::bench::Seconds([&] {
      try {
        ApplyToGrid(Grid, Op, Result);
      } catch (const Exception&) {
        ++Failed;
      }
    });
    TSpent& Kind = Spent[Op.Kind];
    ++Kind.Count;
    Kind.Seconds += Seconds;
    Kind.PeakRise += PeakResidentBytes() - PeakBefore;
    if (Done % (Operations / 10 > 0 ? Operations / 10 : 1) == 0)
      PrintMemory((std::to_string(Done) + " operations").c_str(), Grid, Elapsed());
  }

  std::printf("\n%d operations, %d raised an error; the kinds that took longest:\n", Operations,
              Failed);
  std::vector<std::pair<double, TOpKind>> Slowest;
  for (const auto& [Kind, Figures] : Spent)
    Slowest.push_back({Figures.Seconds, Kind});
  std::sort(Slowest.rbegin(), Slowest.rend());
  for (std::size_t K = 0; K < Slowest.size() && K < 10; ++K) {
    const TSpent& Kind = Spent[Slowest[K].second];
    std::printf("  kind %2d: %5d times, %7.2f s, raised the peak by %6.1f MB\n", Slowest[K].second,
                Kind.Count, Kind.Seconds, Megabytes(static_cast<double>(Kind.PeakRise)));
  }
  std::printf("peak resident memory at the start %.1f MB, at the end %.1f MB\n",
              Megabytes(static_cast<double>(PeakAtStart)),
              Megabytes(static_cast<double>(PeakResidentBytes())));
  return 0;
}
