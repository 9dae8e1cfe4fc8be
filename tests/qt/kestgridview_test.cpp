// The sortable grid in the view, driven as a user drives it: clicks with
// Ctrl and Shift leave the marks the selection method asks for and show
// them at once, a header click sorts and shows the sorted rows, and the
// clipboard keys go through the system clipboard.
//
// Sections:
//   click-sorting
//   clipboard
#include <kest/grid/KestGrid.h>
#include <kest/qt/gridview.h>
#include <kest/qt/qtclipboard.h>
#include "grid/KestGridAccess.h"
#include "tests/qt/cellsets.h"
#include "tests/qt/errorboxspy.h"
#include "tests/qt/viewpoints.h"
#include "tests/support/gridtable.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

const QColor Red(255, 0, 0);

// Header clicks sort by the German collation whatever the machine says.
class KestGridView : public GermanLocaleTest {
protected:
  KestGridView() {
    Fill(Grid, TableOf(8, 30, Position), 1, 1);
    Grid.SetSelectionColor(clRed);
    Grid.SetSelectionTextColor(clWhite);
    View.resize(440, 300);
    View.show();
    View.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&View));
    Shot(); // the backing image holds the whole grid from here on
  }

  QWidget* Client() { return View.viewport(); }
  // The pointer moves over the grid with no button down. (QTest would move
  // the system's pointer, which sends nothing when it is already there.)
  void Hover(QPoint At) {
    QMouseEvent Move(QEvent::MouseMove, At, Client()->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Client(), &Move);
  }
  QImage Shot() { return Client()->grab().toImage(); }
  QColor Role(QPalette::ColorRole Role) const { return View.palette().color(Role); }
  void Click(Qt::KeyboardModifiers Keys, int ACol, int ARow) {
    QTest::mouseClick(Client(), Qt::LeftButton, Keys, Centre(Grid.CellRect(ACol, ARow)));
  }
  // What the backing image holds for a cell now, before the view has
  // repainted anything.
  QColor Painted(int ACol, int ARow) {
    const QImage& Image = View.BackingImage();
    return Image.pixelColor(Background(Grid.CellRect(ACol, ARow)) * Image.devicePixelRatio());
  }
  // The cells fully on screen.
  std::vector<TCell> Shown() {
    std::vector<TCell> Cells;
    for (int Row = 0; Row < Grid.RowCount(); ++Row)
      for (int Col = 0; Col < Grid.ColCount(); ++Col) {
        TRect Rect = Grid.CellRect(Col, Row);
        if (!Rect.IsEmpty() && Rect.Right < Grid.ClientWidth() && Rect.Bottom < Grid.ClientHeight())
          Cells.emplace_back(Col, Row);
      }
    return Cells;
  }
  TCells Marked() {
    TCells Cells;
    for (int Row = 0; Row < Grid.RowCount(); ++Row)
      for (int Col = 0; Col < Grid.ColCount(); ++Col)
        if (TKestGridAccess::IsCellMarked(Grid, Col, Row))
          Cells.emplace(Col, Row);
    return Cells;
  }

  TKestGrid Grid;
  TGridView View{Grid};
};

TCells Rows(std::initializer_list<int> Indexes) {
  TCells Cells;
  for (int Row : Indexes)
    Cells.merge(Block(0, Row, 7, Row));
  return Cells;
}

struct TClick {
  Qt::KeyboardModifiers Keys;
  int Col, Row;
};

struct TMarkCase : TNamedCase {
  TKestSelectMethod Method;
  std::vector<TClick> Clicks;
  TCells Marked;
};

const Qt::KeyboardModifiers Plain = Qt::NoModifier;
const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;

class KestGridViewMarks : public KestGridView, public testing::WithParamInterface<TMarkCase> {};

// The marks are in the store right after the last click, and every cell
// whose mark that click changed already shows it: marked cells in the
// selection colour (except under the range method, whose marks are never
// painted as marks), unmarked ones in any other colour. A cell marked
// before the click may show another colour until the view repaints it;
// after the repaint every cell shows its mark.
TEST_P(KestGridViewMarks, ClicksMarkWhatTheMethodSaysAndShowItAtOnce) {
  const TMarkCase& Case = GetParam();
  Grid.SetSelectMethod(Case.Method);
  TCells Before;
  for (const TClick& Click : Case.Clicks) {
    Before = Marked();
    this->Click(Click.Keys, Click.Col, Click.Row);
  }
  TCells After = Marked();
  EXPECT_EQ(After, Case.Marked);
  bool ShowsMarks = Case.Method != smRange;
  for (auto [Col, Row] : Shown()) {
    bool IsMarked = After.count({Col, Row}) > 0;
    bool Changed = IsMarked != (Before.count({Col, Row}) > 0);
    if (!Changed && IsMarked)
      continue;
    EXPECT_EQ(Painted(Col, Row) == Red, ShowsMarks && IsMarked)
        << "at once, cell " << Col << "," << Row;
  }
  QImage Repainted = Shot();
  for (auto [Col, Row] : Shown()) {
    bool IsMarked = After.count({Col, Row}) > 0;
    QColor Seen = Repainted.pixelColor(Background(Grid.CellRect(Col, Row)));
    EXPECT_EQ(Seen == Red, ShowsMarks && IsMarked) << "repainted, cell " << Col << "," << Row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, KestGridViewMarks,
    testing::Values(
        TMarkCase{
            "FreeAPlainClickMarksItsCellAlone", smFree, {{Plain, 2, 2}, {Plain, 4, 3}}, {{4, 3}}},
        TMarkCase{"FreeCtrlAddsACell", smFree, {{Plain, 2, 2}, {Ctrl, 4, 3}}, {{2, 2}, {4, 3}}},
        TMarkCase{"FreeASecondCtrlClickTakesItAway",
                  smFree,
                  {{Plain, 2, 2}, {Ctrl, 4, 3}, {Ctrl, 2, 2}},
                  {{4, 3}}},
        TMarkCase{"FreeShiftExtendsFromTheAnchor",
                  smFree,
                  {{Plain, 2, 2}, {Shift, 3, 4}},
                  Block(2, 2, 3, 4)},
        TMarkCase{"RowsAPlainClickMarksItsRowAlone",
                  smCompleteRows,
                  {{Plain, 2, 2}, {Plain, 4, 5}},
                  Rows({5})},
        TMarkCase{"RowsCtrlAddsARow", smCompleteRows, {{Plain, 2, 2}, {Ctrl, 3, 5}}, Rows({2, 5})},
        TMarkCase{"RowsASecondCtrlClickTakesItAway",
                  smCompleteRows,
                  {{Plain, 2, 2}, {Ctrl, 3, 5}, {Ctrl, 1, 2}},
                  Rows({5})},
        TMarkCase{
            "RowsShiftExtends", smCompleteRows, {{Plain, 2, 2}, {Shift, 3, 4}}, Rows({2, 3, 4})},
        TMarkCase{
            "RangeAPlainClickMarksItsCell", smRange, {{Plain, 2, 2}, {Plain, 4, 3}}, {{4, 3}}},
        TMarkCase{"RangeShiftExtends", smRange, {{Plain, 2, 2}, {Shift, 3, 4}}, Block(2, 2, 3, 4)}),
    CaseName());

// A marked row's header is painted red to its edge; once the row is
// unmarked no ring of red stays around it, nor around any other header.
TEST_F(KestGridView, AnUnmarkedRowsHeaderKeepsNoRedFrame) {
  Grid.SetSelectMethod(smCompleteRows);
  Click(Plain, 2, 5);
  // The view paints between press and release, as it does for a user:
  // the press moved the current cell, so the whole grid is painted, row
  // 5's header red to its edge; the release then unmarks row 5.
  const QPoint Row2 = Centre(Grid.CellRect(2, 2));
  QTest::mousePress(Client(), Qt::LeftButton, Plain, Row2);
  Shot();
  QTest::mouseRelease(Client(), Qt::LeftButton, Plain, Row2);
  const QImage Image = Shot();
  for (int Row = 1; Row < 8; ++Row) {
    const TRect Header = Grid.CellRect(0, Row);
    const QPoint Ring[] = {{Header.Left, Header.Top + 5},
                           {Header.Left + 5, Header.Top},
                           {Header.Right - 1, Header.Top + 5},
                           {Header.Left + 5, Header.Bottom - 1}};
    for (QPoint At : Ring)
      EXPECT_EQ(Image.pixelColor(At * Image.devicePixelRatio()) == Red, Row == 2)
          << "row " << Row << " at " << At.x() << "," << At.y();
  }
}

// Under the range method the marks follow the selection rectangle and show
// in the highlight at once.
TEST_F(KestGridView, RangeMarksAreTheSelectionRectangleInTheHighlight) {
  Click(Plain, 2, 2);
  Click(Shift, 3, 4);
  EXPECT_EQ(Marked(), Block(2, 2, 3, 4));
  for (const TCell& Cell : Block(2, 2, 3, 4))
    EXPECT_EQ(Painted(Cell.first, Cell.second), Role(QPalette::Highlight))
        << Cell.first << "," << Cell.second;
}

// The sizing cursor shows where the grid's own press handler resizes, and
// a drag from there sizes the line as it goes, marking nothing.
TEST_F(KestGridView, TheSizingCursorFollowsTheGridsPressClassification) {
  Grid.SetOptions(Grid.Options() | goColSizing | goRowSizing);
  TRect Cell = Grid.CellRect(2, 2);
  const QPoint Points[] = {{Cell.Right, 10},      {Cell.Right + 4, 10},
                           {Cell.Right + 5, 10},  {Cell.Right, Cell.Top + 5},
                           {10, Cell.Bottom - 3}, {Grid.ClientWidth() - 1, 10},
                           Centre(Cell)};
  for (QPoint At : Points) {
    Hover(At);
    bool Sizing = Client()->cursor().shape() != Qt::ArrowCursor;
    EXPECT_EQ(Sizing, Grid.IsSizingPress(At.x(), At.y())) << At.x() << "," << At.y();
  }
  Grid.SetSelectMethod(smFree);
  TCells MarkedBefore = Marked();
  QPoint Border(Cell.Right, 10);
  QTest::mousePress(Client(), Qt::LeftButton, {}, Border);
  QTest::mouseMove(Client(), Border + QPoint(-20, 0));
  EXPECT_EQ(Grid.ColWidths(2), 44) << "while dragging";
  QTest::mouseRelease(Client(), Qt::LeftButton, {}, Border + QPoint(-20, 0));
  EXPECT_EQ(Marked(), MarkedBefore);
}

// --- click-sorting ---------------------------------------------------------------------

// Column 2 of the rows below the header, top to bottom.
std::vector<std::string> Column2(const TKestGrid& Grid) {
  std::vector<std::string> Texts = Column(Grid, 2);
  Texts.erase(Texts.begin());
  return Texts;
}

TEST_F(KestGridView, AHeaderClickSortsTheRowsAndShowsThemSorted) {
  const std::vector<std::string> Words = {"delta", "alpha", "echo", "charlie", "bravo"};
  Grid.SetRowCount(1 + static_cast<int>(Words.size()));
  for (int Row = 1; Row < Grid.RowCount(); ++Row)
    Grid.SetCells(2, Row, Words[Row - 1]);
  Grid.SetClickSortCols(true);
  Click(Plain, 2, 0);
  const std::vector<std::string> Sorted = {"alpha", "bravo", "charlie", "delta", "echo"};
  ASSERT_EQ(Column2(Grid), Sorted);
  // The same rows put there directly look the same on screen.
  TKestGrid Expected;
  Expected.assign(Grid);
  TGridView Reference(Expected);
  Reference.resize(View.size());
  Reference.show();
  QImage Seen = Shot();
  QImage Wanted = Reference.viewport()->grab().toImage();
  for (int Row = 1; Row < Grid.RowCount(); ++Row) {
    TRect Rect = Grid.CellRect(2, Row);
    QRect Area(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    EXPECT_EQ(Seen.copy(Area), Wanted.copy(Area)) << "row " << Row;
  }
  Click(Plain, 2, 0);
  EXPECT_EQ(Column2(Grid), std::vector<std::string>(Sorted.rbegin(), Sorted.rend()))
      << "the second click sorts descending";
}

// --- clipboard ---------------------------------------------------------------------------

class KestGridClipboard : public KestGridView {
protected:
  KestGridClipboard() {
    SetClipboard(&System);
    Grid.SetEnableClipboardShortcuts(true);
    Grid.SetSelectMethod(smFree);
  }
  ~KestGridClipboard() override { SetClipboard(nullptr); }

  void Key(Qt::Key Letter) { QTest::keyClick(&View, Letter, Qt::ControlModifier); }
  static QString SystemText() { return QGuiApplication::clipboard()->text(); }

  TQtClipboard System;
  TErrorBoxSpy Errors;
};

TEST_F(KestGridClipboard, CtrlCPutsTheMarkedCellsOnTheSystemClipboard) {
  Grid.SetCells(1, 2, "Grüße");
  Grid.SetCells(3, 2, "Öl");
  Grid.SetCells(3, 3, "Straße");
  Click(Plain, 1, 2);
  Click(Ctrl, 3, 2);
  Click(Ctrl, 3, 3);
  Key(Qt::Key_C);
  EXPECT_EQ(SystemText(), "Grüße\t\tÖl\r\n\t\tStraße");
  EXPECT_EQ(Grid.Cells(1, 2), "Grüße");
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(KestGridClipboard, CtrlXEmptiesTheMarkedCellsAfterCopyingThem) {
  Grid.SetCells(2, 2, "Kühl");
  Click(Plain, 2, 2);
  Key(Qt::Key_X);
  EXPECT_EQ(SystemText(), "Kühl");
  EXPECT_EQ(Grid.Cells(2, 2), "");
  EXPECT_TRUE(TKestGridAccess::IsCellMarked(Grid, 2, 2));
}

TEST_F(KestGridClipboard, CtrlVPastesTheSystemClipboardAtTheFirstMarkedCell) {
  QGuiApplication::clipboard()->setText("Zürich\tÄrger\r\nx\ty");
  Click(Plain, 3, 4);
  Key(Qt::Key_V);
  EXPECT_EQ(Grid.Cells(3, 4), "Zürich");
  EXPECT_EQ(Grid.Cells(4, 4), "Ärger");
  EXPECT_EQ(Grid.Cells(3, 5), "x");
  EXPECT_EQ(Grid.Cells(4, 5), "y");
  EXPECT_EQ(Grid.Cells(5, 4), "5,4");
  EXPECT_TRUE(Errors.Shown.empty());
}

// Copy and paste meet again: what was copied comes back byte for byte.
TEST_F(KestGridClipboard, ACopyPastedElsewhereGivesTheSameTexts) {
  Grid.SetCells(1, 1, "Müller");
  Grid.SetCells(2, 1, "Köln");
  Click(Plain, 1, 1);
  Click(Shift, 2, 1);
  Key(Qt::Key_C);
  Click(Plain, 4, 6);
  Key(Qt::Key_V);
  EXPECT_EQ(Grid.Cells(4, 6), "Müller");
  EXPECT_EQ(Grid.Cells(5, 6), "Köln");
}

TEST_F(KestGridClipboard, WithTheShortcutsOffOrInTheEditorTheKeysLeaveTheGridAlone) {
  QGuiApplication::clipboard()->setText("fremd");
  Grid.SetCells(2, 2, "eigen");
  Click(Plain, 2, 2);
  Grid.SetEnableClipboardShortcuts(false);
  Key(Qt::Key_C);
  Key(Qt::Key_V);
  EXPECT_EQ(SystemText(), "fremd") << "shortcuts off";
  EXPECT_EQ(Grid.Cells(2, 2), "eigen") << "shortcuts off";
  Grid.SetEnableClipboardShortcuts(true);
  Grid.SetOptions(Grid.Options() | goEditing);
  QTest::keyClick(&View, Qt::Key_F2);
  ASSERT_TRUE(Grid.EditorMode());
  QTest::keyClick(View.Editor(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Grid.Cells(2, 2), "eigen") << "in the editor";
  EXPECT_EQ(View.Editor()->text().toStdString(), "fremd") << "the editor pastes for itself";
}

} // namespace
} // namespace kest::test
