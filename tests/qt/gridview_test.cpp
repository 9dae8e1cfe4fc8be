// The view over a plain base grid: what it paints, how input reaches the
// model, and how scroll bars, client size and the in-place editor follow.
#include <kest/qt/gridview.h>
#include "qt/qttext.h"
#include "tests/qt/errorboxspy.h"
#include "tests/qt/viewpoints.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kest::test {
namespace {

class GridView : public testing::Test {
protected:
  GridView() {
    Fill(Grid, TableOf(8, 100, Position), 1, 1);
    View.resize(400, 300);
    View.show();
    View.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&View));
  }

  QWidget* Client() { return View.viewport(); }
  // The pointer moves over the grid with no button down. (QTest would move
  // the system's pointer, which sends nothing when it is already there.)
  void Hover(QPoint At) {
    QMouseEvent Move(QEvent::MouseMove, At, Client()->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Client(), &Move);
  }
  QColor Role(QPalette::ColorRole Role) const { return View.palette().color(Role); }
  QImage Shot() { return Client()->grab().toImage(); }
  QPoint At(int ACol, int ARow) { return Centre(Grid.CellRect(ACol, ARow)); }

  TStringGrid Grid;
  TGridView View{Grid};
};

TEST_F(GridView, TheClientSizeIsTheViewport) {
  EXPECT_EQ(Grid.ClientWidth(), Client()->width());
  EXPECT_EQ(Grid.ClientHeight(), Client()->height());
  View.resize(500, 350);
  EXPECT_EQ(Grid.ClientWidth(), Client()->width());
  EXPECT_EQ(Grid.ClientHeight(), Client()->height());
}

TEST_F(GridView, PaintsFixedCellsCurrentCellAndOthersInTheirColours) {
  View.clearFocus();
  QImage Image = Shot();
  EXPECT_EQ(Image.pixelColor(Background(Grid.CellRect(0, 2))), Role(QPalette::Button));
  EXPECT_EQ(Image.pixelColor(Background(Grid.CellRect(2, 0))), Role(QPalette::Button));
  EXPECT_EQ(Image.pixelColor(Background(Grid.CellRect(1, 1))), Role(QPalette::Highlight));
  EXPECT_EQ(Image.pixelColor(Background(Grid.CellRect(2, 3))), Role(QPalette::Base));
}

TEST_F(GridView, KeysMoveTheCurrentCellAndTheScrollBarsFollow) {
  QTest::keyClick(&View, Qt::Key_Down);
  QTest::keyClick(&View, Qt::Key_Right);
  EXPECT_EQ(Grid.Col(), 2);
  EXPECT_EQ(Grid.Row(), 2);
  QTest::keyClick(&View, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Grid.Col(), 7);
  EXPECT_EQ(Grid.Row(), 99);
  EXPECT_GT(Grid.TopRow(), 1);
  EXPECT_GT(Grid.LeftCol(), 1);
  EXPECT_EQ(View.verticalScrollBar()->value(), Grid.TopRow());
  EXPECT_EQ(View.horizontalScrollBar()->value(), Grid.LeftCol());
  EXPECT_EQ(View.verticalScrollBar()->maximum(), Grid.TopRow());
}

TEST_F(GridView, TheScrollBarsScrollTheGrid) {
  View.verticalScrollBar()->setValue(20);
  View.horizontalScrollBar()->setValue(3);
  EXPECT_EQ(Grid.TopRow(), 20);
  EXPECT_EQ(Grid.LeftCol(), 3);
  EXPECT_EQ(Shot().pixelColor(Background(Grid.CellRect(3, 20))), Role(QPalette::Base));
}

TEST_F(GridView, APressMovesTheCurrentCellAndTakesTheFocus) {
  View.clearFocus();
  QTest::mouseClick(Client(), Qt::LeftButton, {}, At(3, 4));
  EXPECT_EQ(Grid.Col(), 3);
  EXPECT_EQ(Grid.Row(), 4);
  EXPECT_TRUE(View.hasFocus());
  EXPECT_TRUE(Grid.Focused());
}

TEST_F(GridView, PressesReachTheModelInClientPixelsWithTheShiftState) {
  std::vector<std::tuple<TMouseButton, TShiftState, int, int>> Seen;
  Grid.SetOnMouseDown([&](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    Seen.emplace_back(Button, Shift, X, Y);
  });
  QTest::mousePress(Client(), Qt::RightButton, Qt::ShiftModifier, QPoint(70, 30));
  QTest::mouseRelease(Client(), Qt::RightButton, Qt::ShiftModifier, QPoint(70, 30));
  // A real double click is a click followed by the second press and its
  // release; QTest sends the second press alone.
  QTest::mouseClick(Client(), Qt::LeftButton, Qt::ControlModifier, QPoint(140, 60));
  QTest::mouseDClick(Client(), Qt::LeftButton, Qt::ControlModifier, QPoint(140, 60));
  QTest::mouseRelease(Client(), Qt::LeftButton, Qt::ControlModifier, QPoint(140, 60));
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[0], std::make_tuple(mbRight, ssShift | ssRight, 70, 30));
  EXPECT_EQ(Seen[1], std::make_tuple(mbLeft, ssCtrl | ssLeft, 140, 60));
  EXPECT_EQ(Seen[2], std::make_tuple(mbLeft, ssCtrl | ssLeft | ssDouble, 140, 60));
}

// At a release the released button is no longer down, so a Shift-click
// ends with Shift alone; buttons still held stay in the state.
TEST_F(GridView, ReleasesReachTheModelWithTheKeysAndTheButtonsStillDown) {
  std::vector<std::pair<TMouseButton, TShiftState>> Seen;
  Grid.SetOnMouseUp([&](TObject*, TMouseButton Button, TShiftState Shift, int, int) {
    Seen.emplace_back(Button, Shift);
  });
  QPoint At = this->At(2, 3);
  QTest::mouseClick(Client(), Qt::LeftButton, Qt::ShiftModifier, At);
  QTest::mouseClick(Client(), Qt::LeftButton, Qt::ControlModifier, At);
  QTest::mouseClick(Client(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, At);
  QTest::mouseClick(Client(), Qt::LeftButton, Qt::AltModifier, At);
  QMouseEvent RightStillDown(QEvent::MouseButtonRelease, At, Client()->mapToGlobal(At),
                             Qt::LeftButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(Client(), &RightStillDown);
  EXPECT_EQ(Seen, (std::vector<std::pair<TMouseButton, TShiftState>>{{mbLeft, ssShift},
                                                                     {mbLeft, ssCtrl},
                                                                     {mbLeft, ssCtrl | ssShift},
                                                                     {mbLeft, ssAlt},
                                                                     {mbLeft, ssRight}}));
}

TEST_F(GridView, KeysReachTheModelWithTheirShiftStateAndOneReleaseWhenLetGo) {
  std::vector<std::tuple<char, std::uint16_t, TShiftState>> Seen; // 'd' down, 'u' up
  Grid.SetOnKeyDown(
      [&](TObject*, std::uint16_t& Key, TShiftState Shift) { Seen.emplace_back('d', Key, Shift); });
  Grid.SetOnKeyUp(
      [&](TObject*, std::uint16_t& Key, TShiftState Shift) { Seen.emplace_back('u', Key, Shift); });
  QTest::keyClick(&View, Qt::Key_Down, Qt::ShiftModifier);
  // A held key: repeated presses, each with a release that is not real.
  for (bool Last : {false, false, true}) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(&View, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier, QString(), !Last);
    QApplication::sendEvent(&View, &Release);
  }
  using TSeen = std::tuple<char, std::uint16_t, TShiftState>;
  // The modifier keys are keys of their own.
  EXPECT_EQ(Seen, (std::vector<TSeen>{{'d', 16, ssShift},
                                      {'d', VK_DOWN, ssShift},
                                      {'u', VK_DOWN, ssShift},
                                      {'u', 16, 0},
                                      {'d', VK_RIGHT, ssCtrl},
                                      {'d', VK_RIGHT, ssCtrl},
                                      {'d', VK_RIGHT, ssCtrl},
                                      {'u', VK_RIGHT, ssCtrl}}));
}

// The clipboard keys are control characters for the model; inside the
// editor they stay the editor's own.
TEST_F(GridView, CtrlCXAndVTypeTheirControlCharactersOutsideTheEditor) {
  Grid.SetOptions(Grid.Options() | goEditing);
  std::string Typed;
  Grid.SetOnKeyPress([&](TObject*, char& Key) { Typed += Key; });
  for (Qt::Key Key : {Qt::Key_C, Qt::Key_X, Qt::Key_V})
    QTest::keyClick(&View, Key, Qt::ControlModifier);
  EXPECT_EQ(Typed, std::string({3, 24, 22}));
  Typed.clear();
  QTest::keyClick(&View, Qt::Key_F2);
  ASSERT_TRUE(Grid.EditorMode());
  QTest::keyClick(View.Editor(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(View.Editor(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Typed, "");
}

TEST_F(GridView, ADoubleClickEditsTheCellAndEnterWritesTheTextBack) {
  Grid.SetOptions(Grid.Options() | goEditing);
  QTest::mouseClick(Client(), Qt::LeftButton, {}, At(3, 4));
  QTest::mouseDClick(Client(), Qt::LeftButton, {}, At(3, 4));
  QTest::mouseRelease(Client(), Qt::LeftButton, {}, At(3, 4));
  ASSERT_TRUE(Grid.EditorMode());
  QLineEdit* Editor = View.Editor();
  EXPECT_TRUE(Editor->isVisible());
  EXPECT_EQ(Editor->text(), "3,4");
  EXPECT_EQ(Editor->geometry(), QRect(Grid.CellRect(3, 4).Left, Grid.CellRect(3, 4).Top, 64, 24));
  QTest::keyClicks(Editor, "Kiel");
  QTest::keyClick(Editor, Qt::Key_Return);
  EXPECT_FALSE(Grid.EditorMode());
  EXPECT_FALSE(Editor->isVisible());
  EXPECT_EQ(Grid.Cells(3, 4), "Kiel");
  EXPECT_TRUE(View.hasFocus());
}

TEST_F(GridView, ATypedCharacterOpensTheEditorAndMovingOnWritesItBack) {
  Grid.SetOptions(Grid.Options() | goEditing);
  QKeyEvent Typed(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, "ü");
  QApplication::sendEvent(&View, &Typed);
  ASSERT_TRUE(Grid.EditorMode());
  EXPECT_EQ(View.Editor()->text(), "ü");
  QTest::keyClicks(View.Editor(), "b");
  QTest::keyClick(View.Editor(), Qt::Key_Down);
  EXPECT_EQ(Grid.Cells(1, 1), "üb");
  EXPECT_EQ(Grid.Row(), 2);
  EXPECT_FALSE(Grid.EditorMode());
}

// The top-left corner of the dark pixels (text on a light ground) in Area.
QPoint InkCorner(const QImage& Image, const QRect& Area) {
  QPoint Corner(Area.right() + 1, Area.bottom() + 1);
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if (QColor(Image.pixel(X, Y)).lightness() < 96) {
        Corner.setX(std::min(Corner.x(), X));
        Corner.setY(std::min(Corner.y(), Y));
      }
  return Corner;
}

// The editor shows its text where the cell showed it, so the text does
// not jump when editing starts. The caret stands after the text and is
// left out of the measure.
TEST_F(GridView, TheEditorsTextSitsWhereTheCellsTextSat) {
  Grid.SetOptions(Grid.Options() | goEditing);
  Grid.SetCells(3, 4, "Kiel");
  Grid.SetRowHeights(4, 30);
  const TRect Cell = Grid.CellRect(3, 4);
  const int TextWidth = View.fontMetrics().horizontalAdvance("Kie");
  const QRect Text(0, 0, TextWidth, Cell.Height());
  const QPoint CellInk = InkCorner(Shot(), Text.translated(Cell.Left, Cell.Top));
  ASSERT_LT(CellInk.y(), Cell.Bottom) << "the cell shows its text";
  QTest::mouseClick(Client(), Qt::LeftButton, {}, At(3, 4));
  QTest::keyClick(&View, Qt::Key_F2);
  ASSERT_TRUE(Grid.EditorMode());
  View.Editor()->deselect();
  View.Editor()->setCursorPosition(4);
  const QPoint EditorInk = InkCorner(View.Editor()->grab().toImage(), Text);
  EXPECT_NEAR(EditorInk.y(), CellInk.y() - Cell.Top, 1) << "top of the text";
  EXPECT_NEAR(EditorInk.x(), CellInk.x() - Cell.Left, 1) << "left of the text";
}

TEST_F(GridView, EscapeLeavesTheCellAsItWas) {
  Grid.SetOptions(Grid.Options() | goEditing);
  QTest::keyClick(&View, Qt::Key_F2);
  ASSERT_TRUE(Grid.EditorMode());
  QTest::keyClicks(View.Editor(), "weg");
  QTest::keyClick(View.Editor(), Qt::Key_Escape);
  EXPECT_FALSE(Grid.EditorMode());
  EXPECT_EQ(Grid.Cells(1, 1), "1,1");
}

TEST_F(GridView, TabMovesBetweenCellsWhenTheOptionsSaySo) {
  Grid.SetOptions(Grid.Options() | goTabs);
  QTest::keyClick(&View, Qt::Key_Tab);
  QTest::keyClick(&View, Qt::Key_Tab);
  EXPECT_EQ(Grid.Col(), 3);
  QTest::keyClick(&View, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Grid.Col(), 2);
  EXPECT_TRUE(View.hasFocus());
}

TEST_F(GridView, DraggingAColumnBorderInTheHeaderSizesTheColumn) {
  Grid.SetOptions(Grid.Options() | goColSizing);
  int Border = Grid.CellRect(2, 0).Right;
  QTest::mousePress(Client(), Qt::LeftButton, {}, QPoint(Border, 5));
  QTest::mouseMove(Client(), QPoint(Border + 30, 5));
  QTest::mouseRelease(Client(), Qt::LeftButton, {}, QPoint(Border + 30, 5));
  EXPECT_EQ(Grid.ColWidths(2), 94);
  EXPECT_EQ(Grid.CellRect(3, 0).Left, Border + 31);
}

struct TCursorCase : TNamedCase {
  QPoint (*At)(const TRect& Cell); // from the cell (2, 2)
  Qt::CursorShape Shape;
};

using GridViewCursor = WithCases<GridView, TCursorCase>;

// The cursor promises a resize exactly where a press would start one.
TEST_P(GridViewCursor, TheSizingCursorShowsWhereAPressSizes) {
  const TCursorCase& Case = GetParam();
  Grid.SetOptions(Grid.Options() | goColSizing | goRowSizing);
  const QPoint At = Case.At(Grid.CellRect(2, 2));
  Hover(At);
  EXPECT_EQ(Client()->cursor().shape(), Case.Shape);
  EXPECT_EQ(Grid.IsSizingPress(At.x(), At.y()), Case.Shape != Qt::ArrowCursor);
}

INSTANTIATE_TEST_SUITE_P(
    Places, GridViewCursor,
    testing::Values(
        TCursorCase{"ColumnBorderInTheHeader",
                    [](const TRect& Cell) { return QPoint(Cell.Right, 10); }, Qt::SplitHCursor},
        TCursorCase{"EndOfTheColumnBordersBand",
                    [](const TRect& Cell) { return QPoint(Cell.Right + 4, 10); }, Qt::SplitHCursor},
        TCursorCase{"PastTheColumnBordersBand",
                    [](const TRect& Cell) { return QPoint(Cell.Right + 5, 10); }, Qt::ArrowCursor},
        TCursorCase{"ColumnBorderBelowTheHeader",
                    [](const TRect& Cell) { return QPoint(Cell.Right, Cell.Top + 5); },
                    Qt::ArrowCursor},
        TCursorCase{"RowBorderInTheHeaderColumn",
                    [](const TRect& Cell) { return QPoint(10, Cell.Bottom - 3); },
                    Qt::SplitVCursor},
        TCursorCase{"InsideACell", [](const TRect& Cell) { return Centre(Cell); },
                    Qt::ArrowCursor}),
    CaseName());

// A drag keeps the sizing cursor until the button is let go.
TEST_F(GridView, TheSizingCursorStaysWhileABorderIsDragged) {
  Grid.SetOptions(Grid.Options() | goColSizing | goRowSizing);
  const TRect Cell = Grid.CellRect(2, 2);
  QPoint Border(Cell.Right, 10);
  Hover(Border);
  QTest::mousePress(Client(), Qt::LeftButton, {}, Border);
  QTest::mouseMove(Client(), Border + QPoint(40, 0));
  EXPECT_EQ(Client()->cursor().shape(), Qt::SplitHCursor) << "while dragging";
  EXPECT_EQ(Grid.ColWidths(2), 104) << "the width follows the drag";
  // Let go below the header, on the border's new place.
  QTest::mouseRelease(Client(), Qt::LeftButton, {}, Border + QPoint(40, 30));
  EXPECT_EQ(Client()->cursor().shape(), Qt::ArrowCursor) << "after the drag";
}

// The header texts of the double-click tests: the widest among the rows on
// screen in column 2, in column 1, and far below in column 2.
class GridViewFit : public GridView {
protected:
  GridViewFit() {
    Grid.SetCells(2, 0, FromQString(Header));
    Grid.SetCells(1, 5, FromQString(Middle));
    Grid.SetCells(2, 90, "ein Text weit außer Sicht, breiter als alles auf dem Schirm");
  }
  int Fitted(const QString& Text) const { return View.fontMetrics().horizontalAdvance(Text) + 4; }

  const QString Header = "Überschrift der Spalte";
  const QString Middle = "ein mittellanger Text";
};

enum TFitted { FitsNothing, FitsHeader, FitsMiddle };

struct TDoubleClickCase : TNamedCase {
  QPoint (*At)(const TStringGrid& Grid);
  int Col;       // the column that must be fitted, -1 for none
  TFitted Width; // the text its width then fits
};

using GridViewDoubleClick = WithCases<GridViewFit, TDoubleClickCase>;

// A double click on a column border in a header row fits that column to
// the widest text among the rows on screen, on top of the model's own
// double-click notification; rows out of sight do not count.
TEST_P(GridViewDoubleClick, OnAHeaderBorderFitsTheColumnToTheRowsOnScreen) {
  const TDoubleClickCase& Case = GetParam();
  int Notified = 0;
  Grid.SetOnDblClick([&](TObject*) { ++Notified; });
  QTest::mouseDClick(Client(), Qt::LeftButton, {}, Case.At(Grid));
  EXPECT_EQ(Notified, 1) << "the model hears the double click";
  const int Width = Case.Width == FitsHeader ? Fitted(Header) : Fitted(Middle);
  for (int Col = 0; Col < Grid.ColCount(); ++Col)
    EXPECT_EQ(Grid.ColWidths(Col), Col == Case.Col ? Width : Grid.DefaultColWidth())
        << "column " << Col;
}

INSTANTIATE_TEST_SUITE_P(
    Places, GridViewDoubleClick,
    testing::Values(
        TDoubleClickCase{"OnColumn2sBorder",
                         [](const TStringGrid& G) { return QPoint(G.CellRect(2, 0).Right, 5); }, 2,
                         FitsHeader},
        TDoubleClickCase{"ThreePixelsLeftOfIt",
                         [](const TStringGrid& G) { return QPoint(G.CellRect(2, 0).Right - 3, 5); },
                         2, FitsHeader},
        TDoubleClickCase{"ThreePixelsRightOfIt",
                         [](const TStringGrid& G) { return QPoint(G.CellRect(2, 0).Right + 3, 5); },
                         2, FitsHeader},
        TDoubleClickCase{"OnColumn1sBorder",
                         [](const TStringGrid& G) { return QPoint(G.CellRect(1, 0).Right, 5); }, 1,
                         FitsMiddle},
        TDoubleClickCase{
            "InsideTheHeaderCell",
            [](const TStringGrid& G) { return QPoint(G.CellRect(2, 0).Right - 20, 5); }, -1,
            FitsNothing},
        TDoubleClickCase{"OnTheBorderBelowTheHeader",
                         [](const TStringGrid& G) {
                           return QPoint(G.CellRect(2, 0).Right, G.CellRect(2, 3).Top + 5);
                         },
                         -1, FitsNothing}),
    CaseName());

// Scrolled down, the far text is on screen and counts.
TEST_F(GridViewFit, ADoubleClickOnAHeaderBorderFitsARowScrolledIntoView) {
  Grid.SetTopRow(85);
  QTest::mouseDClick(Client(), Qt::LeftButton, {}, QPoint(Grid.CellRect(2, 0).Right, 5));
  EXPECT_EQ(Grid.ColWidths(2), Fitted(ToQString(Grid.Cells(2, 90))));
}

// A fitted column stops at the width of the view: wider, it could never be
// seen whole nor its border reached to narrow it again.
TEST_F(GridView, AColumnFittedToATextWiderThanTheViewTakesTheViewsWidth) {
  Grid.SetCells(2, 3, std::string(200, 'W'));
  QTest::mouseDClick(Client(), Qt::LeftButton, {}, QPoint(Grid.CellRect(2, 0).Right, 5));
  EXPECT_EQ(Grid.ColWidths(2), Client()->width());
}

TEST_F(GridView, AnErrorInAModelHandlerReachesTheErrorBox) {
  TErrorBoxSpy Spy;
  Grid.SetOnKeyDown([](TObject*, std::uint16_t&, TShiftState) { throw Exception("Taste"); });
  QTest::keyClick(&View, Qt::Key_Down);
  EXPECT_EQ(Spy.Shown, (std::vector<TShownError>{{"KestTest", "Taste."}}));
}

// A model whose cell painting fails while Failing is set, as painting a
// grid that finds no memory for its marks does.
class TFailingPaintGrid : public TStringGrid {
public:
  bool Failing = false;
  void DrawCell(int ACol, int ARow, TRect Rect, TGridDrawState State) override {
    if (Failing)
      throw EOutOfMemory(msg::OutOfMemory);
    TStringGrid::DrawCell(ACol, ARow, Rect, State);
  }
};

// Paints that keep failing show one error box, after the paint event
// rather than inside it (where a modal box would let further paints fail
// and open boxes of their own), and the view works on once painting does.
TEST(GridViewPaintFailure, ShowsOneErrorBoxAndTheViewWorksOn) {
  TFailingPaintGrid Grid;
  Fill(Grid, TableOf(8, 100, Position), 1, 1);
  TGridView View{Grid};
  View.resize(400, 300);
  View.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
  std::vector<std::string> Shown;
  bool ShownWhilePainting = false;
  TApplication::Instance()->SetErrorBox([&](const std::string&, const std::string& Text) {
    Shown.push_back(Text);
    ShownWhilePainting = ShownWhilePainting || View.BackingImage().paintingActive();
  });
  auto PaintAgain = [&] {
    for (int K = 0; K < 3; ++K) {
      View.viewport()->repaint();
      QApplication::processEvents();
    }
  };

  Grid.Failing = true;
  PaintAgain();
  View.resize(420, 310);
  PaintAgain();
  EXPECT_EQ(Shown, std::vector<std::string>{"Zu wenig Arbeitsspeicher."}) << "one box";
  EXPECT_FALSE(ShownWhilePainting);

  Grid.Failing = false;
  PaintAgain();
  const QImage Image = View.viewport()->grab().toImage();
  EXPECT_EQ(Image.pixelColor(Background(Grid.CellRect(2, 3))), View.palette().color(QPalette::Base))
      << "painted again";
  QTest::keyClick(&View, Qt::Key_Down);
  EXPECT_EQ(Grid.Row(), 2) << "keys still reach the model";

  Grid.Failing = true;
  PaintAgain();
  EXPECT_EQ(Shown.size(), 2u) << "a new run of failing paints shows its box";
  Grid.Failing = false;
  TApplication::Instance()->SetErrorBox({});
}

TEST_F(GridView, PaintingAtOnceLandsInTheBackingImage) {
  Shot();
  TRect Cell = Grid.CellRect(2, 2);
  Grid.Canvas().BrushColor = clRed;
  Grid.Canvas().FillRect(Cell);
  QImage Image = View.BackingImage();
  qreal Ratio = Image.devicePixelRatio();
  EXPECT_EQ(Image.pixelColor(Background(Cell) * Ratio), QColor(255, 0, 0));
  EXPECT_EQ(Shot().pixelColor(Background(Cell)), QColor(255, 0, 0));
}

// Records the regions the viewport is asked to paint.
class TPaintSpy : public QObject {
public:
  explicit TPaintSpy(QWidget* Widget) { Widget->installEventFilter(this); }
  std::vector<QRegion> Regions;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint)
      Regions.push_back(static_cast<QPaintEvent*>(Event)->region());
    return QObject::eventFilter(Watched, Event);
  }
};

// What the model paints at once reaches the screen as the area it touched,
// without a repaint of the whole grid.
TEST_F(GridView, PaintingAtOnceShowsOnlyTheAreaItTouched) {
  Shot();
  TPaintSpy Spy(Client());
  TRect Cell = Grid.CellRect(2, 2);
  Grid.Canvas().BrushColor = clRed;
  Grid.Canvas().FillRect(Cell);
  QCoreApplication::processEvents();
  QRegion Painted;
  for (const QRegion& Region : Spy.Regions)
    Painted += Region;
  EXPECT_EQ(Painted, QRegion(Cell.Left, Cell.Top, Cell.Width(), Cell.Height()));
}

struct TKeyCodeCase : TNamedCase {
  int QtKey;
  std::uint16_t Key;
};

class GridViewKeyCode : public testing::TestWithParam<TKeyCodeCase> {};

TEST_P(GridViewKeyCode, IsTheGridsVirtualKey) {
  EXPECT_EQ(TGridView::VirtualKey(GetParam().QtKey), GetParam().Key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GridViewKeyCode,
    testing::Values(
        TKeyCodeCase{"Tab", Qt::Key_Tab, VK_TAB}, TKeyCodeCase{"Return", Qt::Key_Return, VK_RETURN},
        TKeyCodeCase{"Escape", Qt::Key_Escape, VK_ESCAPE},
        TKeyCodeCase{"PageUp", Qt::Key_PageUp, VK_PRIOR},
        TKeyCodeCase{"PageDown", Qt::Key_PageDown, VK_NEXT},
        TKeyCodeCase{"End", Qt::Key_End, VK_END}, TKeyCodeCase{"Home", Qt::Key_Home, VK_HOME},
        TKeyCodeCase{"Left", Qt::Key_Left, VK_LEFT}, TKeyCodeCase{"Up", Qt::Key_Up, VK_UP},
        TKeyCodeCase{"Right", Qt::Key_Right, VK_RIGHT}, TKeyCodeCase{"Down", Qt::Key_Down, VK_DOWN},
        TKeyCodeCase{"Insert", Qt::Key_Insert, VK_INSERT},
        TKeyCodeCase{"Delete", Qt::Key_Delete, VK_DELETE}, TKeyCodeCase{"F2", Qt::Key_F2, VK_F2},
        TKeyCodeCase{"LetterC", Qt::Key_C, 'C'}, TKeyCodeCase{"Digit7", Qt::Key_7, '7'},
        TKeyCodeCase{"PercentSign", Qt::Key_Percent, 0}),
    CaseName());

} // namespace
} // namespace kest::test
