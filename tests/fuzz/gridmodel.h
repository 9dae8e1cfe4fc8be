// TRefGrid: the grid's rules written the plainest way, as a reference that
// the fuzz targets run beside a TKestGrid. Cells are a vector of rows of
// (text, object); the mark store a vector of strings; a sort converts every
// key and sorts indexes with the standard library.
//
// Where each concern lives:
//   gridmodel.cpp          cells, counts, lines, files, the clipboard
//   gridmodelsort.cpp     the sorts, the permutation and UndoSort
//   gridmodelsearch.cpp   FindFirst..., FindNext and ReverseSearch
//   gridmodelmarks.cpp    the mark store and its routines, presses,
//                          releases, keys and click-sorting
//
// The base grid is the platform's: where the grid's rules read its current
// cell, its selection, the clicks it raised or the line extents a press
// lands on, the caller hands them in (TBaseView, TPressView), read from the
// real base grid at the moment the rule reads them. Failures raise the component's own exception
// classes with their messages, so that a caller can compare them with what the grid raised.
#pragma once

#include <kest/grid/KestGrid.h>
#include "bench/pressview.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kest::fuzz {

// What the base grid says of itself: its current cell and selection.
struct TBaseView {
  int Col = 0;
  int Row = 0;
  TGridRect Selection;
};

class TRefGrid {
public:
  struct TCell {
    std::string Text;
    std::intptr_t Object = 0;
    friend bool operator==(const TCell&, const TCell&) = default;
  };
  using TLine = std::vector<TCell>;

  // A new grid whose DateTimeFormat is DateFormat (which must compile);
  // Base is the base grid at that moment.
  TRefGrid(const std::string& DateFormat, const TBaseView& Base);

  // --- cells and counts (gridmodel.cpp) --------------------------------------
  // Storage does not depend on the counts; a cell never written is empty.
  const TCell& Cell(int C, int R) const;
  void SetText(int C, int R, std::string_view Text);
  void SetObject(int C, int R, std::intptr_t Object);
  void Put(int C, int R, TCell Content);
  // A cell by its line and its place within the line, in rows when Rows,
  // in columns otherwise.
  const TCell& InLine(bool Rows, int Line, int Place) const {
    return Rows ? Cell(Place, Line) : Cell(Line, Place);
  }
  void PutInLine(bool Rows, int Line, int Place, TCell Content) {
    if (Rows)
      Put(Place, Line, std::move(Content));
    else
      Put(Line, Place, std::move(Content));
  }
  // One more than the last row (column) storage reaches.
  int RowExtent() const { return static_cast<int>(FCells.size()); }
  int ColExtent() const;
  // The base grid's rules for the counts and the fixed counts.
  void SetRowCount(int Value);
  void SetColCount(int Value);
  void SetLines(bool Rows, int Value) { Rows ? SetRowCount(Value) : SetColCount(Value); }
  void SetFixedRows(int Value);
  void SetFixedCols(int Value);
  int EffectiveFixedRows() const { return HeaderClick ? SavedFixedRows : FixedRows; }
  int EffectiveFixedCols() const { return HeaderClick ? SavedFixedCols : FixedCols; }

  // --- lines and files (gridmodel.cpp) ----------------------------------------
  void InsertRows(int ARow, int Count) { InsertLines(true, ARow, Count); }
  void InsertCols(int ACol, int Count) { InsertLines(false, ACol, Count); }
  void DeleteRows(int ARow, int Count) { DeleteLines(true, ARow, Count); }
  void DeleteCols(int ACol, int Count) { DeleteLines(false, ACol, Count); }
  // Rows when Rows, columns otherwise.
  void InsertLines(bool Rows, int At, int Count);
  void DeleteLines(bool Rows, int At, int Count);
  int ModifyRow(int ARow, std::string_view Line, std::string_view Separator);
  int ModifyCol(int ACol, std::string_view Line, std::string_view Separator);
  void AddRow(std::string_view Line, char Separator);
  void AddCol(std::string_view Line, char Separator);
  // The text SaveToFile writes, and LoadFromFile of such a text.
  std::string SavedText(std::string_view Separator) const;
  void LoadText(std::string_view Data, std::string_view Separator);

  // --- sorting (gridmodelsort.cpp) ---------------------------------------------
  // The sorts whose order of equal keys is the list's quicksort's take the
  // permutation from the grid's SortIndex (null when the grid's sort failed)
  // after checking it: a permutation that leaves the fixed positions alone
  // and puts the keys in order.
  void SortCompleteRows(int KeyCol);
  void SortCompleteColumns(int KeyRow);
  void SortRow(int ARow, const TKestList* GridIndex);
  void SortCol(int ACol, const TKestList* GridIndex);
  void SortAllRows(const TKestList* GridIndex);
  void SortAllCols(const TKestList* GridIndex);
  void ReorderCompleteRows(int KeyCol, const std::vector<std::string>& Values);
  void UndoSort();

  // --- search (gridmodelsearch.cpp) ----------------------------------------------
  struct TFound {
    bool Found = false;
    int Col = -1;
    int Row = -1;
    friend bool operator==(const TFound&, const TFound&) = default;
  };
  TFound FindFirst(const std::string& S, bool RowWise);
  TFound FindFirstInRow(const std::string& S, int SearchRow);
  TFound FindFirstInCol(const std::string& S, int SearchCol);
  TFound FindNext();
  void SetReverseSearch(bool Value);

  // --- marks, mouse, keys and click-sorting (gridmodelmarks.cpp) ---------------
  void BuildMarkStrings();
  void FitSelectionMarks();
  void ClearSelectionMarks();
  void MarkSelectionRect(const TBaseView& Base);
  bool IsCellMarked(int C, int R);
  void SetCellMark(int C, int R, bool Value);
  void MarkRow(int R);
  void UnmarkRow(int R);
  void RowsFollowSelection(const TBaseView& Base);
  void CellsFollowSelection(const TBaseView& Base);
  void SetSelectMethod(TKestSelectMethod Value, const TBaseView& Base);
  // A repaint of the shown cells, as far as it concerns the marks.
  void Paint();
  // A press at a point and its release; Before is the base grid before the
  // handler ran, Clicks the cells the base grid's click notification
  // reported during it, in order.
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPressView& Press,
                 const TBaseView& Before, const std::vector<TGridCoord>& Clicks);
  void MouseUp(TShiftState Shift, const TBaseView& Before);
  // After is the base grid once its own key handling has moved it.
  void KeyDown(std::uint16_t Key, const TBaseView& After, const std::vector<TGridCoord>& Clicks);
  void KeyUp(std::uint16_t Key, const TBaseView& Base);
  // What the base grid's click notification does, for each cell it was
  // raised at.
  void Clicks(const std::vector<TGridCoord>& Clicks);

  // --- clipboard (gridmodel.cpp) ---------------------------------------------------
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard(const TBaseView& Base);
  void KeyPress(char Key, const TBaseView& Base);

  // --- state, as the grid's fields hold it ----------------------------------------
  int RowCount = 5;
  int ColCount = 5;
  int FixedRows = 1;
  int FixedCols = 1;

  TKestSortType KeyType = soString;
  int KeyPos = 1;
  int KeyLen = 2147483647;
  HandleFixed UseFixed = hfNot;
  bool SortDescending = false;
  bool SearchSubstring = false;
  bool ReverseSearch = false;
  bool PasteToCursor = false;
  bool EnableClipboardShortcuts = false;
  bool ClickSortCols = false;
  bool ClickSortRows = false;
  bool FreezeSelection = false;
  TKestSelectMethod SelectMethod = smRange;

  TKestSortKind LastSortKind = skNone;
  int SortedLine = 0;
  int SortFirstRow = 0;
  int SortFirstCol = 0;
  // SortIndex while it holds a permutation, nothing after a sort that
  // failed: the items' objects, and their texts, which are the objects'
  // decimal forms except where a reorder by values that name one row
  // twice left the key texts of rows no value named.
  struct TSortIndex {
    std::vector<int> Objects;
    std::vector<std::string> Texts;
  };
  std::optional<TSortIndex> SortIndex;
  // The key settings SortIndex holds, as the last sort that set them left
  // them: ReorderCompleteRows looks values up with these.
  TKestSortType IndexKeyType = soString;
  int IndexKeyPos = 1;
  int IndexKeyLen = 2147483647;

  std::string SearchText;
  bool SearchExists = false;
  bool SearchActive = false;

  std::vector<std::string> Marks;
  std::string BlankMarks;
  std::string FullMarks;
  TGridRect LastSelection;
  std::uint8_t MouseState = 0;
  bool KeyHeld = false;
  bool HeaderClick = false;
  int SavedFixedRows = 0;
  int SavedFixedCols = 0;
  int HeaderDownCol = 0;
  int HeaderDownRow = 0;
  bool HeaderDownOnEdge = false;
  std::string ColSortDirs = "d";
  std::string RowSortDirs = "d";

  bool ClipboardHasText = false;
  std::string ClipboardText;

private:
  TCell& Place(int C, int R);
  std::vector<TLine> FCells; // rows of cells

  // Sorting (gridmodelsort.cpp).
  void PrepareIndex();
  void SortCompleteLines(bool Rows, int KeyLine);
  void SortOneLine(bool Row, int Line, const TKestList* GridIndex);
  void SortEveryLine(bool Rows, const TKestList* GridIndex);
  void ApplyLinePermutation(TKestSortKind Kind);
  void ApplyBlockPermutation(TKestSortKind Kind);
  void FinishSort(TKestSortKind Kind);
  TKestList FDates;        // the grid's DateTimeFormat
  TKestList FDefaultDates; // the list's defaults, for the all-lines sorts
  int FSortRowCount = 0;
  int FSortColCount = 0;

  // Search (gridmodelsearch.cpp).
  bool Advance();
  bool Matches(std::string_view CellText, double Value) const;
  TFound StartSearch(const std::string& S, TGridRect Area, bool RowWise);
  TGridRect FSearchArea;
  int FSearchCol = 0;
  int FSearchRow = 0;
  bool FSearchRowWise = false;

  // Marks and input (gridmodelmarks.cpp).
  void SetMarkChar(int C, int R, char Mark);
  void MarksFollowPress(TShiftState Shift, const TBaseView& Base);
  void MarksFollowRelease(TShiftState Shift, const TBaseView& Base);
  void HeaderPress(int C, int R, const std::vector<TGridCoord>& Clicks);
  void DispatchHeaderClick(TGridCoord Current);
  void ClickSortLine(std::string& Dirs, int Count, int Line, bool Rows);
};

} // namespace kest::fuzz
