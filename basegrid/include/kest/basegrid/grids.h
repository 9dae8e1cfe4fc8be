// The base string grid as a model without any toolkit: counts, fixed lines,
// the cell store, current cell and selection, geometry and scrolling,
// options, painting through an installed canvas and the base input handling.
// A view (or a test) feeds it input through the virtual handlers, sets the
// client size, installs a canvas and listens for repaint requests.
//
// Where each concern lives:
//   grids.cpp          construction, counts, fixed lines, current cell,
//                      selection, options, events, focus, editor mode
//   gridscells.cpp     cell texts and objects, Rows/Cols, the bulk primitives
//   gridsgeometry.cpp  line extents, scrolling, CellRect, MouseCoord
//   gridspaint.cpp     cell state, default colours, DrawCell, PaintGrid
//   gridsinput.cpp     mouse, keyboard, Click and DblClick
#pragma once

#include <kest/basegrid/cellstore.h>
#include <kest/basegrid/graphics.h>
#include <kest/platform/classes.h>
#include <kest/platform/events.h>
#include <kest/platform/sysutils.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

// --- input and drawing vocabulary --------------------------------------------

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;
inline constexpr TShiftState ssLeft = 1u << 3;
inline constexpr TShiftState ssRight = 1u << 4;
inline constexpr TShiftState ssMiddle = 1u << 5;
inline constexpr TShiftState ssDouble = 1u << 6;

inline constexpr std::uint16_t VK_TAB = 9;
inline constexpr std::uint16_t VK_RETURN = 13;
inline constexpr std::uint16_t VK_ESCAPE = 27;
inline constexpr std::uint16_t VK_PRIOR = 33;
inline constexpr std::uint16_t VK_NEXT = 34;
inline constexpr std::uint16_t VK_END = 35;
inline constexpr std::uint16_t VK_HOME = 36;
inline constexpr std::uint16_t VK_LEFT = 37;
inline constexpr std::uint16_t VK_UP = 38;
inline constexpr std::uint16_t VK_RIGHT = 39;
inline constexpr std::uint16_t VK_DOWN = 40;
inline constexpr std::uint16_t VK_INSERT = 45;
inline constexpr std::uint16_t VK_DELETE = 46;
inline constexpr std::uint16_t VK_F2 = 113;

using TGridOptions = unsigned;
inline constexpr TGridOptions goFixedVertLine = 1u << 0;
inline constexpr TGridOptions goFixedHorzLine = 1u << 1;
inline constexpr TGridOptions goVertLine = 1u << 2;
inline constexpr TGridOptions goHorzLine = 1u << 3;
inline constexpr TGridOptions goRangeSelect = 1u << 4;
inline constexpr TGridOptions goDrawFocusSelected = 1u << 5;
inline constexpr TGridOptions goRowSizing = 1u << 6;
inline constexpr TGridOptions goColSizing = 1u << 7;
inline constexpr TGridOptions goRowMoving = 1u << 8;
inline constexpr TGridOptions goColMoving = 1u << 9;
inline constexpr TGridOptions goEditing = 1u << 10;
inline constexpr TGridOptions goTabs = 1u << 11;
inline constexpr TGridOptions goRowSelect = 1u << 12;
inline constexpr TGridOptions goAlwaysShowEditor = 1u << 13;
inline constexpr TGridOptions goThumbTracking = 1u << 14;

using TGridDrawState = unsigned;
inline constexpr TGridDrawState gdSelected = 1u << 0;
inline constexpr TGridDrawState gdFocused = 1u << 1;
inline constexpr TGridDrawState gdFixed = 1u << 2;

// Inclusive cell ranges: Left/Right are columns, Top/Bottom rows.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

struct TGridCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// What a view wants to hear from the model. Calls arrive synchronously
// while the model changes; the view only schedules repaints from them.
struct TGridRepaintListener {
  virtual ~TGridRepaintListener() = default;
  virtual void InvalidateCell(int ACol, int ARow) = 0;
  virtual void InvalidateGrid() = 0;
  // Counts, line extents, fixed lines or scroll position changed.
  virtual void GridMetricsChanged() = 0;
  // The in-place editor should appear or go away (see EditorMode()).
  virtual void EditorModeChanged() {}
};

class TStringGrid : public TObject {
public:
  TStringGrid();
  ~TStringGrid() override;
  TStringGrid(const TStringGrid&) = delete;
  TStringGrid& operator=(const TStringGrid&) = delete;

  // --- counts and fixed lines (grids.cpp) -----------------------------------
  int RowCount() const { return FRowCount; }
  void SetRowCount(int Value);
  int ColCount() const { return FColCount; }
  void SetColCount(int Value);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int Value);

  // --- current cell and selection (grids.cpp) -------------------------------
  int Col() const { return FCol; }
  void SetCol(int Value);
  int Row() const { return FRow; }
  void SetRow(int Value);
  // The rectangle spanned by the selection anchor and the current cell.
  TGridRect Selection() const;
  // Anchor at the rectangle's top-left, current cell at its bottom-right.
  void SetSelection(const TGridRect& Value);

  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool Value);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool Value);

  bool Focused() const { return FFocused; }
  bool CanFocus() const { return true; }
  void SetFocus();
  // The view tells the model that the keyboard focus went elsewhere.
  void KillFocus();

  // --- cells (gridscells.cpp) -------------------------------------------------
  // Any cell with column and row >= 0 can be read and written, inside the
  // counts or not; a negative index raises EInvalidGridOperation.
  std::string Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const std::string& Text);
  std::intptr_t Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, std::intptr_t AObject);
  // ColCount entries (RowCount for Cols), text and object of each cell.
  TStringList Rows(int ARow) const;
  void SetRows(int ARow, const TStrings& Source);
  TStringList Cols(int ACol) const;
  void SetCols(int ACol, const TStrings& Source);
  // Empties the texts of the ColCount cells of a row (RowCount of a column).
  void ClearRow(int ARow);
  void ClearCol(int ACol);

  // Primitives for derived grids that work on many cells. Indexes as above.
  // The view stays valid until the next change of any cell. O(1).
  std::string_view CellView(int ACol, int ARow) const;
  // SetCells without a temporary string. O(length), amortised.
  void SetCellText(int ACol, int ARow, std::string_view Text);
  // Writes Pieces into the cells FirstCol, FirstCol+1, ... of ARow. When
  // the pieces are views into Line, in order, the line is stored in one go.
  void SetRowCells(int ARow, int FirstCol, std::span<const std::string_view> Pieces,
                   std::string_view Line = {});
  // The texts of the cells FirstRow, FirstRow + 1, ... of one column; all
  // or none of them when memory runs out.
  void SetColCells(int ACol, int FirstRow, std::span<const std::string_view> Pieces);
  void SwapCells(int Col1, int Row1, int Col2, int Row2);
  // Whole lines of storage (inside and beyond the counts) move without
  // touching their texts: O(distance) for Move, O(1) for Swap.
  void MoveRows(int From, int Count, int To);
  void MoveCols(int From, int Count, int To);
  void SwapRows(int Row1, int Row2);
  void SwapCols(int Col1, int Col2);
  // Row First+i receives old row Order[i]; the first KeepCols cells of each
  // row stay in place. O(Order.size() * (1 + KeepCols)).
  void PermuteRows(int First, std::span<const int> Order, int KeepCols = 0);
  void PermuteCols(int First, std::span<const int> Order, int KeepRows = 0);
  // The same for an order the caller has no more use for: the permutation
  // works in its memory and leaves it empty.
  void PermuteRows(int First, TBigVector<int>&& Order, int KeepCols = 0);
  void PermuteCols(int First, TBigVector<int>&& Order, int KeepRows = 0);
  // Capacity for a bulk load of Rows rows of Cols cells. Raises
  // EIntOverflow when Rows * Cols leaves the int range.
  void ReserveCells(int Cols, int Rows);
  TCellStore& CellStore() { return FCells; }
  const TCellStore& CellStore() const { return FCells; }
  // Moves on with every change of cells, of their order and of the counts,
  // one step per operation; a caller that remembers it (at a load or a
  // save) knows at no cost whether the grid may differ since. A text
  // written over with itself counts as a change. It comes back to an
  // earlier value only where a change is taken back exactly (UndoSort
  // right after its sort).
  std::uint64_t ChangeCount() const { return FCells.ChangeCount(); }

  // --- geometry and scrolling (gridsgeometry.cpp) ------------------------------
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int Value);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int Value);
  int ColWidths(int Index) const;
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const;
  void SetRowHeights(int Index, int Value);

  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientSize(int Width, int Height);

  int LeftCol() const { return FLeftCol; }
  void SetLeftCol(int Value);
  int TopRow() const { return FTopRow; }
  void SetTopRow(int Value);
  // Non-fixed lines shown whole from LeftCol (TopRow) on; at least 1 while
  // the grid has a non-fixed line.
  int VisibleColCount() const;
  int VisibleRowCount() const;

  // The cell's pixel rectangle in the client area, grid lines excluded; an
  // empty rectangle when the cell is not shown.
  TRect CellRect(int ACol, int ARow) const;
  // The cell under a client point; -1 on an axis where no cell is there.
  TGridCoord MouseCoord(int X, int Y) const;
  // Whether a left press at (X, Y) grabs a line border and sizes that line:
  // with goColSizing a column border inside the fixed rows, else with
  // goRowSizing a row border inside the fixed columns. A border is a band
  // of 7 pixels around the line's end (the grid line itself when wider);
  // the client edge counts as the border of the line it cuts.
  bool IsSizingPress(int X, int Y) const;
  // Extent of the grid lines after each column (row): GridLineWidth when
  // either line option of that axis is on, else 0.
  int VertLineWidth() const;
  int HorzLineWidth() const;

  // --- painting (gridspaint.cpp) -----------------------------------------------
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);

  // Not owned; nullptr goes back to the null canvas.
  void SetCanvas(TCanvas* Canvas);
  TCanvas& Canvas() const { return *FCanvas; }
  // Not owned; nullptr removes it.
  void SetRepaintListener(TGridRepaintListener* Listener) { FListener = Listener; }

  TGridDrawState CellState(int ACol, int ARow) const;
  // The view's entry point for one shown cell: default colours and state,
  // then DrawCell, then the focus frame.
  void PaintCell(int ACol, int ARow);
  // Every shown cell and the grid lines between them. O(shown cells).
  void PaintGrid();
  // Base drawing with the canvas colours the caller chose: fills Rect and
  // writes the text 2 pixels in from its top-left corner.
  virtual void DrawCell(int ACol, int ARow, TRect Rect, TGridDrawState State);

  // --- input (gridsinput.cpp) ------------------------------------------------------
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Raised when the current cell is set or a cell is clicked; fires OnClick.
  virtual void Click();
  virtual void DblClick();

  // --- events -------------------------------------------------------------------------
  // A handler may reassign or clear any event, change the grid, or destroy
  // it: the grid then does nothing more of what raised the event.
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent Event) { FOnClick = std::move(Event); }
  TNotifyEvent OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TNotifyEvent Event) { FOnDblClick = std::move(Event); }
  TKeyEvent OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(TKeyEvent Event) { FOnKeyDown = std::move(Event); }
  TKeyEvent OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(TKeyEvent Event) { FOnKeyUp = std::move(Event); }
  TKeyPressEvent OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(TKeyPressEvent Event) { FOnKeyPress = std::move(Event); }
  TMouseEvent OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(TMouseEvent Event) { FOnMouseDown = std::move(Event); }
  TMouseEvent OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(TMouseEvent Event) { FOnMouseUp = std::move(Event); }
  TMouseMoveEvent OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(TMouseMoveEvent Event) { FOnMouseMove = std::move(Event); }

protected:
  // Moves the current cell; the anchor follows unless KeepAnchor. Scrolls
  // the cell into view and repaints; raises Click when asked and the cell
  // changed. Returns whether it changed.
  bool MoveCurrent(int ACol, int ARow, bool KeepAnchor, bool RaiseClick);
  void ScrollIntoView(int ACol, int ARow);
  void InvalidateCell(int ACol, int ARow);
  void InvalidateGrid();
  void MetricsChanged();
  // Cheap tests before painting or repainting: O(1). A cell that passes
  // may still have an empty CellRect (a line of extent 0, or fixed lines
  // beyond the client edge); one that fails is surely not shown.
  bool IsShown(int ACol, int ARow) const;
  bool IsRowShown(int ARow) const;
  // For a change taken back exactly: the change count it had before.
  void RestoreChangeCount(std::uint64_t Earlier) { FCells.RestoreChangeCount(Earlier); }
  // Tells a routine that raised an event whether its handler destroyed
  // the grid (see events.h).
  TLifetime& Lifetime() { return FLifetime; }

private:
  static void CheckCellIndex(int ACol, int ARow);
  void ClampScrollPosition();
  void UpdateShownRange();
  // Geometry along one axis, shared by columns and rows.
  struct TAxis;
  TAxis ColAxis() const;
  TAxis RowAxis() const;
  // The line whose trailing border lies under Pos (a band of 7 pixels, or
  // the grid line itself when wider), -1 when none; shown lines only.
  int SizingLineAt(bool Columns, int Pos) const;
  // The line a left press at (X, Y) would size; Line -1 when none.
  struct TSizingHit {
    bool Columns = false;
    int Line = -1;
  };
  TSizingHit SizingHitAt(int X, int Y) const;
  // Pixel extent of the fixed lines of an axis, and where a line starts
  // (-1 when not shown).
  int FixedExtent(bool Columns) const;
  int LineStart(bool Columns, int Index) const;
  bool StartSizing(int X, int Y);
  // Key navigation.
  bool NavigationTarget(std::uint16_t Key, TShiftState Shift, int& ACol, int& ARow) const;
  bool TabTarget(bool Backwards, int& ACol, int& ARow) const;
  bool HandleEditorKey(std::uint16_t Key);
  // Painting: the shown lines of one axis with their pixel extents.
  struct TShownLine {
    int Index, Start, End;
  };
  std::vector<TShownLine> ShownLines(bool Columns) const;
  // False when painting the cell destroyed the grid.
  bool PaintCellAt(int ACol, int ARow, const TRect& Rect);
  void PaintGridLines(const std::vector<TShownLine>& Cols, const std::vector<TShownLine>& Rows);

  int FRowCount = 5;
  int FColCount = 5;
  int FFixedRows = 1;
  int FFixedCols = 1;
  int FCol = 1;
  int FRow = 1;
  int FAnchorCol = 1;
  int FAnchorRow = 1;
  int FLeftCol = 1;
  int FTopRow = 1;
  TGridOptions FOptions =
      goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  bool FEditorMode = false;
  bool FDefaultDrawing = true;
  bool FFocused = false;
  bool FSelecting = false; // a left press on a cell, until its release
  // A press on a line border with goColSizing / goRowSizing drags that
  // line's extent until the release; -1 while no line is being sized.
  int FSizingCol = -1;
  int FSizingRow = -1;
  int FSizingOrigin = 0; // pixel start of the line being sized

  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  int FGridLineWidth = 1;
  // Lines whose extent was set; missing entries have the default.
  std::vector<int> FColWidths;
  std::vector<int> FRowHeights;
  int FClientWidth = 320;
  int FClientHeight = 120;
  // Last column and row at least partly shown, kept up to date so that cell
  // writes can tell cheaply whether the view must repaint.
  int FLastShownCol = 0;
  int FLastShownRow = 0;

  TColor FColor = clWindow;
  TColor FFixedColor = clBtnFace;
  TColor FFontColor = clWindowText;
  TCanvas FNullCanvas;
  TCanvas* FCanvas = &FNullCanvas;
  TGridRepaintListener* FListener = nullptr;

  TCellStore FCells;
  TLifetime FLifetime;

  TEvent<TNotifyEvent> FOnClick;
  TEvent<TNotifyEvent> FOnDblClick;
  TEvent<TKeyEvent> FOnKeyDown;
  TEvent<TKeyEvent> FOnKeyUp;
  TEvent<TKeyPressEvent> FOnKeyPress;
  TEvent<TMouseEvent> FOnMouseDown;
  TEvent<TMouseEvent> FOnMouseUp;
  TEvent<TMouseMoveEvent> FOnMouseMove;
};

} // namespace kest
