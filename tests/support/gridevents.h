// The base grid's events, each with a way to raise it as a user would, so
// that the tests of the base grid and of the grid run the same handlers
// that clear themselves, change the grid or destroy it (see
// tests/basegrid/events_test.cpp and tests/grid/grid_events_test.cpp).
#pragma once

#include <kest/basegrid/grids.h>
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kest::test {

// Install puts Body in as the event's handler, or clears the event when
// Body is empty; Raise makes the grid raise it on a 5 x 5 grid whose
// current cell is (1, 1). Kept: what the grid still does after the
// handler returns, so that a handler destroying the grid is seen.
struct TGridEventCase : TNamedCase {
  std::function<void(TStringGrid&, std::function<void()> Body)> Install;
  std::function<void(TStringGrid&)> Raise;
};

namespace events {

inline void PressAt(TStringGrid& Grid, int ACol, int ARow, TShiftState Shift = 0) {
  TRect Rect = Grid.CellRect(ACol, ARow);
  Grid.MouseDown(mbLeft, Shift | ssLeft, (Rect.Left + Rect.Right) / 2,
                 (Rect.Top + Rect.Bottom) / 2);
}

inline void ReleaseAt(TStringGrid& Grid, int ACol, int ARow) {
  TRect Rect = Grid.CellRect(ACol, ARow);
  Grid.MouseUp(mbLeft, 0, (Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
}

template <class Handler, class... Args> Handler Calling(std::function<void()> Body) {
  if (!Body)
    return nullptr;
  return [Body](Args...) { Body(); };
}

} // namespace events

inline const TGridEventCase BaseGridEvents[] = {
    {{"OnClick by a click on a cell"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnClick(events::Calling<TNotifyEvent, TObject*>(B));
     },
     [](TStringGrid& G) {
       events::PressAt(G, 2, 2);
       events::ReleaseAt(G, 2, 2);
     }},
    {{"OnClick by moving the current cell"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnClick(events::Calling<TNotifyEvent, TObject*>(B));
     },
     [](TStringGrid& G) {
       std::uint16_t Key = VK_DOWN;
       G.KeyDown(Key, 0);
     }},
    {{"OnDblClick"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnDblClick(events::Calling<TNotifyEvent, TObject*>(B));
     },
     [](TStringGrid& G) { events::PressAt(G, 2, 2, ssDouble); }},
    {{"OnKeyDown"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnKeyDown(
           events::Calling<TKeyEvent, TObject*, std::uint16_t&, TShiftState>(std::move(B)));
     },
     [](TStringGrid& G) {
       std::uint16_t Key = VK_DOWN;
       G.KeyDown(Key, 0);
     }},
    {{"OnKeyUp"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnKeyUp(
           events::Calling<TKeyEvent, TObject*, std::uint16_t&, TShiftState>(std::move(B)));
     },
     [](TStringGrid& G) {
       std::uint16_t Key = VK_DOWN;
       G.KeyUp(Key, 0);
     }},
    {{"OnKeyPress"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnKeyPress(events::Calling<TKeyPressEvent, TObject*, char&>(std::move(B)));
     },
     [](TStringGrid& G) {
       G.SetOptions(G.Options() | goEditing);
       char Key = 'a';
       G.KeyPress(Key);
     }},
    {{"OnMouseDown"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnMouseDown(events::Calling<TMouseEvent, TObject*, TMouseButton, TShiftState, int, int>(
           std::move(B)));
     },
     [](TStringGrid& G) { events::PressAt(G, 2, 2); }},
    {{"OnMouseUp"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnMouseUp(events::Calling<TMouseEvent, TObject*, TMouseButton, TShiftState, int, int>(
           std::move(B)));
     },
     [](TStringGrid& G) {
       events::PressAt(G, 2, 2);
       events::ReleaseAt(G, 3, 3);
     }},
    {{"OnMouseMove"},
     [](TStringGrid& G, std::function<void()> B) {
       G.SetOnMouseMove(
           events::Calling<TMouseMoveEvent, TObject*, TShiftState, int, int>(std::move(B)));
     },
     [](TStringGrid& G) {
       events::PressAt(G, 2, 2);
       TRect Rect = G.CellRect(3, 3);
       G.MouseMove(ssLeft, Rect.Left + 2, Rect.Top + 2);
     }},
};

// The checks each grid runs for each of these events. Make gives a fresh
// grid of the kind under test.
using TMakeGrid = std::function<std::unique_ptr<TStringGrid>()>;

inline std::unique_ptr<TStringGrid> ShownGrid(const TMakeGrid& Make) {
  std::unique_ptr<TStringGrid> Grid = Make();
  Grid->SetClientSize(400, 300);
  return Grid;
}

// The handler's closure, and the text it holds, used to be destroyed by
// its own clearing while it still ran.
inline void ExpectAOneShotHandlerMayClearItself(const TMakeGrid& Make, const TGridEventCase& Case) {
  std::unique_ptr<TStringGrid> Grid = ShownGrid(Make);
  std::string Heard;
  const std::string Tag(64, 't'); // longer than any text kept inside the string
  Case.Install(*Grid, [&Case, &Grid, &Heard, Tag] {
    Case.Install(*Grid, {});
    Heard += Tag;
  });
  Case.Raise(*Grid);
  EXPECT_EQ(Heard, Tag);
  Case.Raise(*Grid);
  EXPECT_EQ(Heard, Tag) << "the handler cleared itself";
}

inline void ExpectAHandlerMayDestroyTheGrid(const TMakeGrid& Make, const TGridEventCase& Case) {
  TStringGrid* Grid = ShownGrid(Make).release();
  Case.Install(*Grid, [&Grid] {
    delete Grid;
    Grid = nullptr;
  });
  Case.Raise(*Grid);
  EXPECT_EQ(Grid, nullptr) << "the event was not raised";
  delete Grid;
}

// The grid goes on with what it does after the event on the grid as the
// handler left it: every position inside the new counts.
inline void ExpectAHandlerMayShrinkTheGrid(const TMakeGrid& Make, const TGridEventCase& Case) {
  std::unique_ptr<TStringGrid> Grid = ShownGrid(Make);
  bool Heard = false;
  Case.Install(*Grid, [&] {
    if (Heard)
      return;
    Heard = true;
    Grid->SetRowCount(2);
    Grid->SetColCount(2);
    Grid->SetCells(1, 1, "kept");
  });
  Case.Raise(*Grid);
  EXPECT_TRUE(Heard);
  EXPECT_EQ(Grid->RowCount(), 2);
  EXPECT_EQ(Grid->ColCount(), 2);
  EXPECT_LT(Grid->Col(), 2);
  EXPECT_LT(Grid->Row(), 2);
  EXPECT_EQ(Grid->Cells(1, 1), "kept");
}

} // namespace kest::test

// The three checks as the tests of Fixture, a suite over BaseGridEvents
// with a static Make.
#define KEST_GRID_EVENT_TESTS(Fixture)                                                             \
  TEST_P(Fixture, AOneShotHandlerMayClearItself) {                                                 \
    ExpectAOneShotHandlerMayClearItself(Make, GetParam());                                         \
  }                                                                                                \
  TEST_P(Fixture, AHandlerMayDestroyTheGrid) {                                                     \
    ExpectAHandlerMayDestroyTheGrid(Make, GetParam());                                             \
  }                                                                                                \
  TEST_P(Fixture, AHandlerMayShrinkTheGrid) {                                                      \
    ExpectAHandlerMayShrinkTheGrid(Make, GetParam());                                              \
  }
