// The reference grid: cell search.
#include "tests/fuzz/gridmodel.h"

#include <kest/platform/collate.h>

namespace kest::fuzz {

namespace {

std::string UpperAZ(std::string Text) {
  for (char& C : Text)
    if (C >= 'a' && C <= 'z')
      C = static_cast<char>(C - 'a' + 'A');
  return Text;
}

// The search's own key: the grid's KeyPos and KeyLen as they are stored.
// Characters from KeyPos (at least 1) on, KeyLen of them at the most.
std::string SearchKey(std::string_view Text, int KeyPos, int KeyLen) {
  std::string Key;
  const long long First = KeyPos < 1 ? 1 : KeyPos;
  for (long long P = First; P <= static_cast<long long>(Text.size()) && P - First < KeyLen; ++P)
    Key += Text[static_cast<std::size_t>(P - 1)];
  return Key;
}

bool Occurs(std::string_view Text, std::string_view Needle) {
  return !Needle.empty() && Text.find(Needle) != std::string_view::npos;
}

} // namespace

TRefGrid::TFound TRefGrid::FindFirst(const std::string& S, bool RowWise) {
  int FirstRow = EffectiveFixedRows();
  int FirstCol = EffectiveFixedCols();
  if (UseFixed == hfYes)
    FirstRow = FirstCol = 0;
  if (UseFixed == hfSmart)
    (RowWise ? FirstCol : FirstRow) = 0;
  return StartSearch(S, {FirstCol, FirstRow, ColCount - 1, RowCount - 1}, RowWise);
}

TRefGrid::TFound TRefGrid::FindFirstInRow(const std::string& S, int SearchRow) {
  const int FirstCol = UseFixed == hfNot ? EffectiveFixedCols() : 0;
  return StartSearch(S, {FirstCol, SearchRow, ColCount - 1, SearchRow}, true);
}

TRefGrid::TFound TRefGrid::FindFirstInCol(const std::string& S, int SearchCol) {
  const int FirstRow = UseFixed == hfNot ? EffectiveFixedRows() : 0;
  return StartSearch(S, {SearchCol, FirstRow, SearchCol, RowCount - 1}, false);
}

TRefGrid::TFound TRefGrid::StartSearch(const std::string& S, TGridRect Area, bool RowWise) {
  SearchText = S;
  FSearchArea = Area;
  FSearchRowWise = RowWise;
  FSearchRow = ReverseSearch ? Area.Bottom : Area.Top;
  FSearchCol = ReverseSearch ? Area.Right : Area.Left;
  SearchActive = true;
  SearchExists = true;
  return FindNext();
}

bool TRefGrid::Matches(std::string_view CellText, double Value) const {
  const std::string Key = SearchKey(CellText, KeyPos, KeyLen);
  switch (KeyType) {
  case soString:
    if (SearchSubstring)
      return Occurs(UpperAZ(std::string(CellText)), SearchText);
    return LocaleSortKey(Key) == LocaleSortKey(SearchText);
  case soStringCaseSensitive:
    if (SearchSubstring)
      return Occurs(CellText, SearchText);
    return Key == SearchText;
  case soNumeric:
    return ReadNumber(Key) == Value;
  default:
    return StrToDateTime(Key) == Value;
  }
}

// A cell that fails to convert fails the call and leaves the position on
// it.
TRefGrid::TFound TRefGrid::FindNext() {
  if (!SearchActive)
    return {};
  double Value = 0;
  if (KeyType == soString && SearchSubstring)
    SearchText = UpperAZ(SearchText);
  else if (KeyType == soNumeric)
    Value = ReadNumber(SearchText);
  else if (KeyType == soDate)
    Value = StrToDateTime(SearchText);
  do {
    if (Matches(Cell(FSearchCol, FSearchRow).Text, Value)) {
      const TFound Found{true, FSearchCol, FSearchRow};
      SearchActive = Advance();
      return Found;
    }
  } while (Advance());
  SearchActive = false;
  return {};
}

// One cell on in the search order; false once the position has left the
// area. No wrap from the area's end back to its start.
bool TRefGrid::Advance() {
  const TGridRect& A = FSearchArea;
  int& C = FSearchCol;
  int& R = FSearchRow;
  if (FSearchRowWise && !ReverseSearch) { // along the row, then the next row down
    ++C;
    if (C > A.Right) {
      C = A.Left;
      ++R;
    }
    return R <= A.Bottom;
  }
  if (!FSearchRowWise && !ReverseSearch) { // down the column, then the next column
    ++R;
    if (R > A.Bottom) {
      R = A.Top;
      ++C;
    }
    return C <= A.Right;
  }
  if (FSearchRowWise) { // back along the row, then the row above
    --C;
    if (C < A.Left) {
      C = A.Right;
      --R;
    }
    return R >= A.Top;
  }
  --R; // up the column, then the column to the left
  if (R < A.Top) {
    R = A.Bottom;
    --C;
  }
  return C >= A.Left;
}

void TRefGrid::SetReverseSearch(bool Value) {
  if (Value == ReverseSearch)
    return;
  ReverseSearch = Value;
  if (SearchActive) {
    FindNext();
    return;
  }
  if (!SearchExists)
    return;
  SearchActive = true;
  FSearchRow = Value ? FSearchArea.Bottom : FSearchArea.Top;
  FSearchCol = Value ? FSearchArea.Right : FSearchArea.Left;
}

} // namespace kest::fuzz
