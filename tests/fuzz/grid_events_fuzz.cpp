// Handlers that change the grid while it raises their events: the input
// decodes into steps that either install a handler or run an operation of
// the grid model fuzzer (gridops.h). A handler runs an operation of its own
// on the grid (resize it, write or move cells, sort, paste, press keys...),
// and may clear or replace itself, let its errors out or swallow them.
// The events: the base grid's, the grid's own, and SortIndex's change
// notifications. No reference is kept; what must hold is that nothing
// reads freed or foreign memory (the sanitizers) and that after every step
// the grid is in a state of its own: positions inside the counts, a
// SortIndex out of sorted mode, the marks fitting once painted, and an
// undo that neither loses nor duplicates a cell.
//
// A step is one byte. '!' installs a handler: the event (a small number),
// what the handler does (a small number of flags), then its operation as
// gridops.h reads one. Any other byte starts an operation.
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include <kest/platform/collate.h>
#include "bench/gridops.h"
#include "grid/KestGridAccess.h"
#include "grid/markstore.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/errors.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace kest;
using namespace kest::fuzz;
using kest::test::Raised;

enum TEventKind : std::uint8_t {
  evBeforeChange, // SortIndex's
  evAfterChange,  // SortIndex's
  evDrawCell,
  evProgress,
  evFixedColClick,
  evFixedRowClick,
  evClick,
  evDblClick,
  evKeyDown,
  evKeyUp,
  evKeyPress,
  evMouseDown,
  evMouseUp,
  evMouseMove,
  evCount
};

// What a handler does besides its operation.
enum THandlerFlags : int {
  hfOnce = 1,     // clears its event before its operation
  hfReplace = 2,  // puts a handler that does nothing in its place
  hfSwallow = 4,  // catches what its operation raises
  hfCancel = 8,   // an OnProgress handler answers false
  hfZeroKey = 16, // a key handler takes the key
};

// Handlers raise events in turn; deeper than this, or after this many runs
// in one input, they do nothing: a handler whose operation raises its own
// event (a painting handler that paints) would otherwise multiply the work
// by the cells at every level.
constexpr int MaxDepth = 3;
constexpr int MaxRuns = 200;
int Depth = 0;
int Runs = 0;

struct THandler {
  TEventKind Event;
  int Flags;
  TGridOp Op;
};

void Install(TKestGrid& Grid, TEventKind Event, std::function<void()> Body, bool Cancel,
             bool ZeroKey);

// The handler's closure holds the operation; clearing or replacing the
// event from inside destroys that closure unless the grid keeps it alive.
std::function<void()> BodyOf(TKestGrid& Grid, const THandler& H) {
  return [&Grid, H] {
    if (Depth >= MaxDepth || Runs >= MaxRuns)
      return;
    ++Depth;
    ++Runs;
    if (H.Flags & hfOnce)
      Install(Grid, H.Event, nullptr, false, false);
    if (H.Flags & hfReplace)
      Install(
          Grid, H.Event, [] {}, false, false);
    TOpResult Ignored;
    try {
      ApplyToGrid(Grid, H.Op, Ignored);
    } catch (...) {
      --Depth;
      if (H.Flags & hfSwallow)
        return;
      throw;
    }
    --Depth;
  };
}

void Install(TKestGrid& Grid, TEventKind Event, std::function<void()> Body, bool Cancel,
             bool ZeroKey) {
  const bool Empty = !Body;
  auto Plain = [Body](TObject*) { Body(); };
  auto Key = [Body, ZeroKey](TObject*, std::uint16_t& K, TShiftState) {
    Body();
    if (ZeroKey)
      K = 0;
  };
  auto Mouse = [Body](TObject*, TMouseButton, TShiftState, int, int) { Body(); };
  switch (Event) {
  case evBeforeChange:
    Grid.SortIndex().SetOnBeforeChange(Empty ? TNotifyEvent() : TNotifyEvent(Plain));
    return;
  case evAfterChange:
    Grid.SortIndex().SetOnAfterChange(Empty ? TNotifyEvent() : TNotifyEvent(Plain));
    return;
  case evDrawCell:
    Grid.SetOnDrawCell(
        Empty ? TonDrawCell()
              : TonDrawCell([Body](TObject*, int, int, TRect, TGridDrawState) { Body(); }));
    return;
  case evProgress:
    Grid.SetOnProgress(Empty ? TonProgress()
                             : TonProgress([Body, Cancel](TObject*, long long, long long) {
                                 Body();
                                 return !Cancel;
                               }));
    return;
  case evFixedColClick:
    Grid.SetOnFixedColClick(Empty ? TonFixedColClick()
                                  : TonFixedColClick([Body](TObject*, int) { Body(); }));
    return;
  case evFixedRowClick:
    Grid.SetOnFixedRowClick(Empty ? TonFixedRowClick()
                                  : TonFixedRowClick([Body](TObject*, int) { Body(); }));
    return;
  case evClick:
    Grid.SetOnClick(Empty ? TNotifyEvent() : TNotifyEvent(Plain));
    return;
  case evDblClick:
    Grid.SetOnDblClick(Empty ? TNotifyEvent() : TNotifyEvent(Plain));
    return;
  case evKeyDown:
    Grid.SetOnKeyDown(Empty ? TKeyEvent() : TKeyEvent(Key));
    return;
  case evKeyUp:
    Grid.SetOnKeyUp(Empty ? TKeyEvent() : TKeyEvent(Key));
    return;
  case evKeyPress:
    Grid.SetOnKeyPress(Empty ? TKeyPressEvent()
                             : TKeyPressEvent([Body, ZeroKey](TObject*, char& K) {
                                 Body();
                                 if (ZeroKey)
                                   K = 0;
                               }));
    return;
  case evMouseDown:
    Grid.SetOnMouseDown(Empty ? TMouseEvent() : TMouseEvent(Mouse));
    return;
  case evMouseUp:
    Grid.SetOnMouseUp(Empty ? TMouseEvent() : TMouseEvent(Mouse));
    return;
  case evMouseMove:
    Grid.SetOnMouseMove(Empty
                            ? TMouseMoveEvent()
                            : TMouseMoveEvent([Body](TObject*, TShiftState, int, int) { Body(); }));
    return;
  default:
    return;
  }
}

THandler DecodeHandler(TInput& In, const TKestGrid& Grid) {
  THandler H;
  H.Event = static_cast<TEventKind>(ops::Small(In, evCount));
  H.Flags = ops::Small(In, 32);
  H.Op = DecodeOperation(In, Grid);
  return H;
}

// --- the grid's own state ---------------------------------------------------------------

using TContent = std::pair<std::string, std::intptr_t>;
using TCellBag = std::multimap<TContent, int>;

// Every cell inside the counts that holds something; a sort or an undo
// moves them, never adds or drops one.
TCellBag CellsInside(const TKestGrid& Grid) {
  TCellBag Cells;
  for (int R = 0; R < Grid.RowCount(); ++R)
    for (int C = 0; C < Grid.ColCount(); ++C) {
      TContent Content{std::string(Grid.CellView(C, R)), Grid.Objects(C, R)};
      if (!Content.first.empty() || Content.second != 0)
        Cells.emplace(std::move(Content), 0);
    }
  return Cells;
}

void CheckConsistent(TKestGrid& Grid, const std::string& Step) {
  Check(Grid.RowCount() >= 1 && Grid.ColCount() >= 1, "the counts are at least 1", Step);
  Check(Grid.FixedRows() >= 0 && Grid.FixedRows() < Grid.RowCount(), "fixed rows below the count",
        Step);
  Check(Grid.FixedCols() >= 0 && Grid.FixedCols() < Grid.ColCount(),
        "fixed columns below the count", Step);
  Check(Grid.Col() >= 0 && Grid.Col() < Grid.ColCount(), "the current column is inside", Step);
  Check(Grid.Row() >= 0 && Grid.Row() < Grid.RowCount(), "the current row is inside", Step);
  const TGridRect S = Grid.Selection();
  Check(S.Left >= 0 && S.Top >= 0 && S.Right < Grid.ColCount() && S.Bottom < Grid.RowCount(),
        "the selection is inside", Step);
  const TKestList& Index = Grid.SortIndex();
  Check(!Index.Sorted(), "SortIndex is out of sorted mode between operations", Step);
  // The items lie in one array: its ends are there to be read.
  const int Last = Index.Count() - 1;
  if (Last >= 0)
    Check(Index.Get(0).size() + Index.Get(Last).size() < (std::size_t{1} << 30) &&
              Index.GetObject(Last) == Index.Objects(Last),
          "SortIndex holds its items", Step);
}

// What the grid itself holds to after each step, with every handler
// removed so that the checks see the grid alone.
void CheckAfterStep(TKestGrid& Grid, const std::string& Step) {
  for (int Event = 0; Event < evCount; ++Event)
    Install(Grid, static_cast<TEventKind>(Event), nullptr, false, false);
  CheckConsistent(Grid, Step);
  Grid.PaintGrid();
  TKestGridAccess::FitSelectionMarks(Grid);
  Check(TKestGridAccess::SelectionMarks(Grid).Count() >= Grid.RowCount(),
        "the marks fit the rows once painted", Step);
  const TCellBag Before = CellsInside(Grid);
  if (Raised([&] { Grid.UndoSort(); }).empty())
    Check(CellsInside(Grid) == Before, "an undo neither loses nor duplicates a cell", Step);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const bool LocaleSet = (SetUserLocale("de_DE"), true);
  (void)LocaleSet;
  TKestGrid Grid;
  Grid.SetDateTimeFormat("dd.MM.yy hh:mm:ss");
  Grid.SetClientSize(1000, 600);
  Clipboard().SetText("");
  std::vector<THandler> Installed;

  Runs = 0;
  TInput In(Data, Size);
  for (std::size_t Number = 1; !In.Empty(); ++Number) {
    // Handlers are what this target is about, not big grids: pastes and
    // insertions that grow one only slow every later step down.
    if (static_cast<long long>(Grid.RowCount()) * Grid.ColCount() > 4096)
      return 0;
    const std::string Step = "step " + std::to_string(Number);
    Depth = 0;
    // A '!' installs a handler for the next operation.
    TInput Peek = In;
    if (Peek.Byte() == '!') {
      In.Byte();
      Installed.push_back(DecodeHandler(In, Grid));
      continue;
    }
    const TGridOp Op = DecodeOperation(In, Grid);
    for (const THandler& H : Installed)
      Install(Grid, H.Event, BodyOf(Grid, H), H.Flags & hfCancel, H.Flags & hfZeroKey);
    Installed.clear();
    TOpResult Result;
    Raised([&] { ApplyToGrid(Grid, Op, Result); });
    CheckAfterStep(Grid, Step + " (operation " + std::to_string(Op.Kind) + ")");
  }
  return 0;
}
