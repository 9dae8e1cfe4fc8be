// A canvas that writes down what is drawn on it and a listener that counts
// repaint requests, so that tests can look at what a view would see.
#pragma once

#include <kest/basegrid/graphics.h>
#include <kest/basegrid/grids.h>

#include <string>
#include <vector>

namespace kest::test {

// One entry type serves all four kinds of call, and Kind tells how to read the rest: X, Y and Text
// carry data for a TextCall alone, and a LineCall keeps its two end points in Rect, not an area.
// Entries stay in drawing order, so a test can also check what was painted over what.
struct TDrawnCall {
  enum TKind { FillCall, TextCall, LineCall, FocusCall } Kind;
  TRect Rect;
  TColor Brush = 0;
  TColor Font = 0;
  int X = 0;
  int Y = 0;
  std::string Text;
};

class TRecordingCanvas : public TCanvas {
public:
  std::vector<TDrawnCall> Calls;

  void FillRect(const TRect& Rect) override {
    // The colours are copied at the moment of the call, so changing the brush afterwards leaves
    // earlier entries as they were.
    Calls.push_back({TDrawnCall::FillCall, Rect, BrushColor, FontColor, 0, 0, {}});
  }
  void TextRect(const TRect& Rect, int X, int Y, const std::string& Text) override {
    Calls.push_back({TDrawnCall::TextCall, Rect, BrushColor, FontColor, X, Y, Text});
  }
  void Line(int X1, int Y1, int X2, int Y2, TColor Color) override {
    // A line from (0, 5) to (9, 5) is kept as {0, 5, 9, 5}, with its colour in both Brush and
    // Font.
    Calls.push_back({TDrawnCall::LineCall, {X1, Y1, X2, Y2}, Color, Color, 0, 0, {}});
  }
  void DrawFocusRect(const TRect& Rect) override {
    Calls.push_back({TDrawnCall::FocusCall, Rect, BrushColor, FontColor, 0, 0, {}});
  }

  int CountOf(TDrawnCall::TKind Kind) const {
    int Count = 0;
    for (const TDrawnCall& Call : Calls)
      Count += Call.Kind == Kind;
    return Count;
  }
};

class TRecordingListener : public TGridRepaintListener {
public:
  // Repeated requests for the same cell are kept, in order of arrival.
  std::vector<TGridCoord> Cells;
  int GridRepaints = 0;
  int MetricChanges = 0;
  int EditorChanges = 0;

  void InvalidateCell(int ACol, int ARow) override { Cells.push_back({ACol, ARow}); }
  void InvalidateGrid() override { ++GridRepaints; }
  void GridMetricsChanged() override { ++MetricChanges; }
  void EditorModeChanged() override { ++EditorChanges; }
};

} // namespace kest::test
