// Driving a grid as a user would (presses at the centre of cells, keys) and
// reading what it did: a compact picture of the selection marks and the
// cell fills a recording canvas saw.
#pragma once

#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/basegrid/recorders.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kest::test {

struct TPoint {
  int X, Y;
};

inline TPoint Centre(const TStringGrid& Grid, int ACol, int ARow) {
  TRect Rect = Grid.CellRect(ACol, ARow);
  return {(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2};
}

inline void Press(TStringGrid& Grid, int ACol, int ARow, TShiftState Keys = 0) {
  TPoint At = Centre(Grid, ACol, ARow);
  Grid.MouseDown(mbLeft, Keys | ssLeft, At.X, At.Y);
}

// The release carries the keys only, as most toolkits report it.
inline void Release(TStringGrid& Grid, int ACol, int ARow, TShiftState Keys = 0) {
  TPoint At = Centre(Grid, ACol, ARow);
  Grid.MouseUp(mbLeft, Keys, At.X, At.Y);
}

inline void Click(TStringGrid& Grid, int ACol, int ARow, TShiftState Keys = 0) {
  Press(Grid, ACol, ARow, Keys);
  Release(Grid, ACol, ARow, Keys);
}

inline void Key(TStringGrid& Grid, std::uint16_t Code, TShiftState Keys = 0) {
  std::uint16_t Down = Code;
  Grid.KeyDown(Down, Keys);
  std::uint16_t Up = Code;
  Grid.KeyUp(Up, Keys);
}

// The rows of the store that hold a mark, as "row:marks" separated by
// blanks, e.g. "3:01100 5:11111"; the store as it is, not fitted.
inline std::string MarkMap(const TKestGrid& Grid) {
  const TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
  std::string Result;
  for (int R = 0; R < Marks.Count(); ++R) {
    if (Marks.Text(R).find_first_not_of('0') == std::string::npos)
      continue;
    Result += (Result.empty() ? "" : " ") + std::to_string(R) + ":" + Marks.Text(R);
  }
  return Result;
}

// Puts the marks of Map (as MarkMap writes them) into a fitted store with
// every other row blank, without painting.
inline void SetMarkMap(TKestGrid& Grid, const std::string& Map) {
  TKestGridAccess::FitSelectionMarks(Grid);
  TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
  for (int R = 0; R < Marks.Count(); ++R)
    Marks.Put(R, std::string(static_cast<std::size_t>(Grid.ColCount()), '0'));
  std::istringstream Rows(Map);
  std::string Entry;
  while (Rows >> Entry) {
    std::size_t Colon = Entry.find(':');
    Marks.Put(std::stoi(Entry.substr(0, Colon)), Entry.substr(Colon + 1));
  }
}

struct TFill {
  TRect Rect;
  TColor Brush, Font;
  friend bool operator==(const TFill&, const TFill&) = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TFill& Fill) {
  return Out << "{" << Fill.Rect.Left << "," << Fill.Rect.Top << "," << Fill.Rect.Right << ","
             << Fill.Rect.Bottom << " brush " << Fill.Brush << " font " << Fill.Font << "}";
}

inline std::vector<TFill> Fills(const TRecordingCanvas& Canvas) {
  std::vector<TFill> Result;
  for (const TDrawnCall& Call : Canvas.Calls)
    if (Call.Kind == TDrawnCall::FillCall)
      Result.push_back({Call.Rect, Call.Brush, Call.Font});
  return Result;
}

// The fill a direct paint of the cell gives: fixed cells 1 pixel in.
inline TFill CellFill(const TStringGrid& Grid, int ACol, int ARow, TColor Brush, TColor Font,
                      bool Inset = false) {
  TRect Rect = Grid.CellRect(ACol, ARow);
  if (Inset)
    Rect = {Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
  return {Rect, Brush, Font};
}

} // namespace kest::test
