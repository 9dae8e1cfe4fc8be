// TKestGridAccess: the grid's own routines and state that tests, the fuzz
// targets and the benchmarks drive and inspect directly, so that they need
// not stay in the public class. A user of the installed package never sees
// this header.
#pragma once

#include <kest/grid/KestGrid.h>
#include "grid/markstore.h"

#include <string>

namespace kest {

// Forwards static calls to the grid passed in and keeps no state of its own. It adds no checks, so
// what the grid's routine requires or throws reaches the caller unchanged. Actions such as
// marking, click-sorting and pasting change that grid, and the queries then read what they left
// behind.
struct TKestGridAccess {
  // --- selection marks (KestGridMarks.cpp) ------------------------------------
  static void BuildMarkStrings(TKestGrid& Grid) { Grid.BuildMarkStrings(); }
  static void FitSelectionMarks(TKestGrid& Grid) { Grid.FitSelectionMarks(); }
  static void ClearSelectionMarks(TKestGrid& Grid) { Grid.ClearSelectionMarks(); }
  static void MarkSelectionRect(TKestGrid& Grid) { Grid.MarkSelectionRect(); }
  static bool IsCellMarked(TKestGrid& Grid, int ACol, int ARow) {
    return Grid.IsCellMarked(ACol, ARow);
  }
  static void SetCellMark(TKestGrid& Grid, int ACol, int ARow, bool Value) {
    Grid.SetCellMark(ACol, ARow, Value);
  }
  static void MarkRow(TKestGrid& Grid, int ARow) { Grid.MarkRow(ARow); }
  static void UnmarkRow(TKestGrid& Grid, int ARow) { Grid.UnmarkRow(ARow); }
  static void RowsFollowSelection(TKestGrid& Grid) { Grid.RowsFollowSelection(); }
  static void CellsFollowSelection(TKestGrid& Grid) { Grid.CellsFollowSelection(); }
  static TGridRect LastSelection(const TKestGrid& Grid) { return Grid.LastSelection(); }
  static const std::string& BlankMarks(const TKestGrid& Grid) { return Grid.BlankMarks(); }
  static const std::string& FullMarks(const TKestGrid& Grid) { return Grid.FullMarks(); }
  // Picked for a const grid; a non-const one gets the writable store from the overload below.
  static const TMarkStore& SelectionMarks(const TKestGrid& Grid) { return Grid.SelectionMarks(); }
  // For callers that write mark strings themselves.
  static TMarkStore& SelectionMarks(TKestGrid& Grid) { return Grid.SelectionMarks(); }

  // --- mouse and keys (KestGridInput.cpp) -------------------------------------
  using TMouseState = TKestGrid::TMouseState;
  // Repeated here so that callers can compare MouseState's result without naming the grid's own
  // constants.
  static constexpr TMouseState msUp = TKestGrid::msUp;
  static constexpr TMouseState msMarking = TKestGrid::msMarking;
  static constexpr TMouseState msOtherButton = TKestGrid::msOtherButton;
  static TMouseState MouseState(const TKestGrid& Grid) { return Grid.MouseState(); }
  static bool KeyHeld(const TKestGrid& Grid) { return Grid.KeyHeld(); }

  // --- click-sorting (KestGridClickSort.cpp) ----------------------------------
  static void ClickSortByCol(TKestGrid& Grid, int ACol) { Grid.ClickSortByCol(ACol); }
  // Starts as "d"; a click-sort resizes it to one letter per column. With 3 columns,
  // ClickSortByCol(1) sorts ascending and leaves "dad"; a second call sorts descending and leaves
  // "ddd".
  static const std::string& ColSortDirs(const TKestGrid& Grid) { return Grid.ColSortDirs(); }
  static const std::string& RowSortDirs(const TKestGrid& Grid) { return Grid.RowSortDirs(); }
  // With one fixed row and no fixed columns, a press on column 0 of row 0 sets this, a press on
  // column 1 does not.
  static bool HeaderDownOnEdge(const TKestGrid& Grid) { return Grid.HeaderDownOnEdge(); }
  // HeaderPress leaves this on after it puts the fixed counts back, so that the release can still
  // dispatch an edge press.
  static bool HeaderClick(const TKestGrid& Grid) { return Grid.HeaderClick(); }
  static void SetHeaderClick(TKestGrid& Grid, bool Value) { Grid.SetHeaderClick(Value); }

  // --- clipboard (KestGridClipboard.cpp) --------------------------------------
  static void CopyToClipboard(TKestGrid& Grid) { Grid.CopyToClipboard(); }
  // The copy runs first, so if it throws, no cell has been emptied.
  static void CutToClipboard(TKestGrid& Grid) { Grid.CutToClipboard(); }
  // Filling the last column or row adds one more beyond it: in 5 columns, two fields pasted from
  // column 3 leave 6 columns, one field leaves 5.
  static void PasteFromClipboard(TKestGrid& Grid) { Grid.PasteFromClipboard(); }

  // --- the last sort (KestGridSort.cpp) and the search (KestGridSearch.cpp) ---
  static TKestSortKind LastSortKind(const TKestGrid& Grid) { return Grid.LastSortKind(); }
  static int SortedLine(const TKestGrid& Grid) { return Grid.SortedLine(); }
  static int SortFirstRow(const TKestGrid& Grid) { return Grid.SortFirstRow(); }
  static int SortFirstCol(const TKestGrid& Grid) { return Grid.SortFirstCol(); }
  static bool SearchActive(const TKestGrid& Grid) { return Grid.SearchActive(); }
  static const std::string& SearchText(const TKestGrid& Grid) { return Grid.SearchText(); }
};

} // namespace kest
