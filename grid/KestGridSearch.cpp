// Cell search: FindFirst, FindFirstInRow, FindFirstInCol, FindNext, the walk
// through the search area and the ReverseSearch setter.
//
// A search walks a whole grid when nothing matches, so the test of one cell
// reads the cell text in place and never allocates; everything that depends
// only on the search text is worked out once per FindNext.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridProgress.h"

#include <kest/platform/asciichars.h>
#include <kest/platform/collate.h>
#include <kest/platform/runthenrestore.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace kest {
namespace {

// Only the letters a to z change: the search treats every other byte,
// accented letters included, as its own upper-case form.
constexpr std::array<unsigned char, 256> MakeUpperAZ() {
  std::array<unsigned char, 256> Table{};
  for (std::size_t I = 0; I < Table.size(); ++I)
    Table[I] = static_cast<unsigned char>(AsciiUpper(static_cast<char>(I)));
  return Table;
}

constexpr std::array<unsigned char, 256> UpperAZ = MakeUpperAZ();

unsigned char FoldAZ(char C) {
  return UpperAZ[static_cast<unsigned char>(C)];
}

void UpperCaseAZ(std::string& Text) {
  for (char& C : Text)
    C = static_cast<char>(FoldAZ(C));
}

// The next place in [From, End) that holds Byte, End when there is none.
const char* NextByte(const char* From, const char* End, char Byte) {
  const void* Found = std::memchr(From, Byte, static_cast<std::size_t>(End - From));
  return Found ? static_cast<const char*>(Found) : End;
}

// True when Needle (already upper-cased) follows at At, case of a to z aside.
bool FoldedEqualAt(const char* At, std::string_view Needle) {
  return std::equal(Needle.begin(), Needle.end(), At,
                    [](char N, char T) { return static_cast<unsigned char>(N) == FoldAZ(T); });
}

// Needle is already upper-cased. The candidates are the places of its first
// byte in either case, found with memchr, which runs far ahead of a byte by
// byte fold on the long runs of cells that hold no match at all.
bool OccursFolded(std::string_view Text, std::string_view Needle) {
  if (Needle.empty() || Needle.size() > Text.size())
    return false;
  const char Upper = Needle.front();
  const char Lower = AsciiLower(Upper);
  const char* End = Text.data() + (Text.size() - Needle.size() + 1); // past the last start
  const char* NextUpper = NextByte(Text.data(), End, Upper);
  const char* NextLower = Lower == Upper ? End : NextByte(Text.data(), End, Lower);
  while (NextUpper != End || NextLower != End) {
    const bool AtUpper = NextUpper < NextLower;
    const char* Candidate = AtUpper ? NextUpper : NextLower;
    if (FoldedEqualAt(Candidate + 1, Needle.substr(1)))
      return true;
    if (AtUpper)
      NextUpper = NextByte(Candidate + 1, End, Upper);
    else
      NextLower = NextByte(Candidate + 1, End, Lower);
  }
  return false;
}

// An empty needle has no first occurrence, so it occurs nowhere.
bool OccursExact(std::string_view Text, std::string_view Needle) {
  return !Needle.empty() && Text.find(Needle) != std::string_view::npos;
}

// The key as the search cuts it: the grid's own KeyPos and KeyLen, not the
// clamped copies a sort leaves in SortIndex.
std::string_view CutKey(std::string_view Text, int KeyPos, int KeyLen) {
  if (KeyLen < 1)
    return {};
  const std::size_t Start = KeyPos < 1 ? 0 : static_cast<std::size_t>(KeyPos) - 1;
  if (Start >= Text.size())
    return {};
  return Text.substr(Start, static_cast<std::size_t>(KeyLen));
}

// How one FindNext tests a cell: the properties as they stand at the call
// and the search value read from the search text once.
struct TSearchRule {
  TKestSortType KeyType = soString;
  bool Substring = false;
  int KeyPos = 1;
  int KeyLen = 0;
  std::string_view Text;
  double Value = 0;          // the search number or the search date
  std::u16string LocaleText; // the whole-cell locale text, read once
};

bool MatchesNumeric(const TSearchRule& Rule, std::string_view Key) {
  return ReadNumber(Key) == Rule.Value;
}

bool MatchesDate(const TSearchRule& Rule, std::string_view Key) {
  return StrToDateTime(Key) == Rule.Value;
}

bool CellMatches(const TSearchRule& Rule, std::string_view CellText) {
  switch (Rule.KeyType) {
  case soString:
    if (Rule.Substring)
      return OccursFolded(CellText, Rule.Text);
    return CompareLocaleText(CutKey(CellText, Rule.KeyPos, Rule.KeyLen), Rule.LocaleText) == 0;
  case soStringCaseSensitive:
    if (Rule.Substring)
      return OccursExact(CellText, Rule.Text);
    return CutKey(CellText, Rule.KeyPos, Rule.KeyLen) == Rule.Text;
  case soNumeric:
    return MatchesNumeric(Rule, CutKey(CellText, Rule.KeyPos, Rule.KeyLen));
  default:
    return MatchesDate(Rule, CutKey(CellText, Rule.KeyPos, Rule.KeyLen));
  }
}

// A substring search over locale text upper-cases the kept search text
// itself, so later calls (under any key type) see the upper-case form.
TSearchRule PrepareSearchRule(TKestSortType KeyType, bool Substring, int KeyPos, int KeyLen,
                              std::string& SearchText) {
  TSearchRule Rule{KeyType, Substring, KeyPos, KeyLen, {}, 0, {}};
  if (KeyType == soString && Substring)
    UpperCaseAZ(SearchText);
  else if (KeyType == soString)
    Rule.LocaleText = LocaleComparand(SearchText);
  else if (KeyType == soNumeric)
    Rule.Value = ReadNumber(SearchText);
  else if (KeyType == soDate)
    Rule.Value = StrToDateTime(SearchText);
  Rule.Text = SearchText;
  return Rule;
}

// One step along a line from First to Last; past Last the walk goes on at
// First of the next line. True while that line lies in the area.
bool StepOn(int& Inner, int& Outer, int First, int Last, int OuterLast) {
  ++Inner;
  if (Inner > Last) {
    Inner = First;
    ++Outer;
  }
  return Outer <= OuterLast;
}

// The mirror of StepOn for a reverse search.
bool StepBack(int& Inner, int& Outer, int First, int Last, int OuterFirst) {
  --Inner;
  if (Inner < First) {
    Inner = Last;
    --Outer;
  }
  return Outer >= OuterFirst;
}

} // namespace

bool TKestGrid::FindFirst(const std::string& S, bool RowWise, int& ACol, int& ARow) {
  int FirstRow = SavedFixedRows();
  int FirstCol = SavedFixedCols();
  if (FUseFixed == hfSmart) {
    // Only the fixed lines that run along the walk stay out of it.
    (RowWise ? FirstCol : FirstRow) = 0;
  } else if (FUseFixed != hfNot) {
    FirstRow = 0;
    FirstCol = 0;
  }
  const TGridRect Area{FirstCol, FirstRow, ColCount() - 1, RowCount() - 1};
  return StartSearch(S, Area, RowWise, ACol, ARow);
}

bool TKestGrid::FindFirstInRow(const std::string& S, int SearchRow, int& ACol, int& ARow) {
  const int FirstCol = FUseFixed == hfNot ? SavedFixedCols() : 0;
  const TGridRect Area{FirstCol, SearchRow, ColCount() - 1, SearchRow};
  return StartSearch(S, Area, true, ACol, ARow);
}

bool TKestGrid::FindFirstInCol(const std::string& S, int SearchCol, int& ACol, int& ARow) {
  const int FirstRow = FUseFixed == hfNot ? SavedFixedRows() : 0;
  const TGridRect Area{SearchCol, FirstRow, SearchCol, RowCount() - 1};
  return StartSearch(S, Area, false, ACol, ARow);
}

bool TKestGrid::StartSearch(const std::string& S, const TGridRect& Area, bool RowWise, int& ACol,
                            int& ARow) {
  return RunOrOutOfMemory([&] {
    FSearchText = S;
    FSearchFirstRow = Area.Top;
    FSearchLastRow = Area.Bottom;
    FSearchFirstCol = Area.Left;
    FSearchLastCol = Area.Right;
    FSearchRowWise = RowWise;
    MoveSearchToStart();
    FSearchActive = true;
    FSearchExists = true;
    return FindNext(ACol, ARow);
  });
}

// A reverse search begins at the area's last cell, a forward one at its first.
void TKestGrid::MoveSearchToStart() {
  FSearchRow = FReverseSearch ? FSearchLastRow : FSearchFirstRow;
  FSearchCol = FReverseSearch ? FSearchLastCol : FSearchFirstCol;
}

bool TKestGrid::FindNext(int& ACol, int& ARow) {
  return RunOrOutOfMemory([&] {
    if (!FSearchActive) {
      ACol = -1;
      ARow = -1;
      return false;
    }
    TGridProgress Progress(ProgressListener(), SearchAreaCells());
    Progress.MoveTo(SearchCellsWalked());
    bool Found = false;
    RunThenRestore([&] { Found = WalkToNextMatch(ACol, ARow, Progress); },
                   [&] { Progress.Finish(); });
    return Found;
  });
}

// The cells of the search area, and how many of them lie behind the
// position in the direction of the walk: the measure of a search's
// progress.
long long TKestGrid::SearchAreaCells() const {
  const long long Cols = std::max(FSearchLastCol - FSearchFirstCol + 1, 0);
  const long long Rows = std::max(FSearchLastRow - FSearchFirstRow + 1, 0);
  return Cols * Rows;
}

long long TKestGrid::SearchCellsWalked() const {
  const long long Cols = FSearchLastCol - FSearchFirstCol + 1;
  const long long Rows = FSearchLastRow - FSearchFirstRow + 1;
  const long long Col = FReverseSearch ? FSearchLastCol - FSearchCol : FSearchCol - FSearchFirstCol;
  const long long Row = FReverseSearch ? FSearchLastRow - FSearchRow : FSearchRow - FSearchFirstRow;
  const long long Walked = FSearchRowWise ? Row * Cols + Col : Col * Rows + Row;
  return std::clamp(Walked, 0LL, SearchAreaCells());
}

// Progress: a step per cell tested.
bool TKestGrid::WalkToNextMatch(int& ACol, int& ARow, TGridProgress& Progress) {
  // A failing date conversion leaves the position on the failing cell, so
  // the next call fails there again instead of skipping it silently.
  const TSearchRule Rule =
      PrepareSearchRule(FKeyType, FSearchSubstring, FKeyPos, FKeyLen, FSearchText);
  // A row-wise search reads the searched part of a row in one go: a loaded
  // row would otherwise be looked up again for each of its cells.
  std::vector<std::string_view> RowTexts;
  int RowRead = -1;
  auto SearchedCell = [&]() -> std::string_view {
    if (!FSearchRowWise || FSearchCol < FSearchFirstCol || FSearchCol > FSearchLastCol ||
        FSearchCol < 0 || FSearchRow < 0 || FSearchCol >= ColCount() || FSearchRow >= RowCount())
      return CellView(FSearchCol, FSearchRow); // with its index checks
    if (FSearchRow != RowRead) {
      PrefetchSearchRows();
      RowTexts.resize(static_cast<std::size_t>(FSearchLastCol - FSearchFirstCol) + 1);
      CellStore().GetRow(FSearchRow, FSearchFirstCol, RowTexts);
      RowRead = FSearchRow;
    }
    return RowTexts[static_cast<std::size_t>(FSearchCol - FSearchFirstCol)];
  };
  do {
    if (CellMatches(Rule, SearchedCell())) {
      ACol = FSearchCol;
      ARow = FSearchRow;
      FSearchActive = AdvanceSearchCell();
      return true;
    }
    Progress.Step();
  } while (AdvanceSearchCell());
  FSearchActive = false;
  ACol = -1;
  ARow = -1;
  return false;
}

// Sorted rows lie anywhere in memory: a row-wise walk asks for them a
// batch at a time, in the direction it goes.
void TKestGrid::PrefetchSearchRows() const {
  constexpr int Batch = TCellStore::PrefetchBatch;
  if (!FReverseSearch && (FSearchRow - FSearchFirstRow) % Batch == 0)
    CellStore().PrefetchRows(FSearchRow, Batch, FSearchFirstCol, FSearchLastCol);
  if (FReverseSearch && (FSearchLastRow - FSearchRow) % Batch == 0)
    CellStore().PrefetchRows(std::max(FSearchRow - Batch + 1, FSearchFirstRow), Batch,
                             FSearchFirstCol, FSearchLastCol);
}

bool TKestGrid::AdvanceSearchCell() {
  if (FSearchRowWise) {
    if (FReverseSearch)
      return StepBack(FSearchCol, FSearchRow, FSearchFirstCol, FSearchLastCol, FSearchFirstRow);
    return StepOn(FSearchCol, FSearchRow, FSearchFirstCol, FSearchLastCol, FSearchLastRow);
  }
  if (FReverseSearch)
    return StepBack(FSearchRow, FSearchCol, FSearchFirstRow, FSearchLastRow, FSearchFirstCol);
  return StepOn(FSearchRow, FSearchCol, FSearchFirstRow, FSearchLastRow, FSearchLastCol);
}

void TKestGrid::SetReverseSearch(bool Value) {
  if (Value == FReverseSearch)
    return;
  FReverseSearch = Value;
  if (FSearchActive) {
    // The position stands on the cell after the last match; one silent run
    // in the new direction steps back over that match, so the next FindNext
    // does not hand out the same cell again.
    int IgnoredCol = 0;
    int IgnoredRow = 0;
    FindNext(IgnoredCol, IgnoredRow);
    return;
  }
  if (!FSearchExists)
    return;
  // An exhausted search starts again from the far end of its area.
  FSearchActive = true;
  MoveSearchToStart();
}

} // namespace kest
