// The marks and keys of the window's selection options, driven as a user
// drives them: Shift extends from the anchor, Ctrl adds, a drag spans a
// block, columns can be widened; without options the designed settings
// stay. Also the look of the disabled Next button.
#include "grid/KestGridAccess.h"
#include "tests/qt/cellsets.h"
#include "tests/qt/viewpoints.h"
#include "tests/support/demofixture.h"
#include "tests/support/params.h"

#include <QApplication>
#include <QMouseEvent>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

// The options of --select=METHOD, and of --clipboard with it when asked.
TDemoOptions WithSelect(TKestSelectMethod Method, bool Clipboard = false) {
  TDemoOptions Options;
  Options.SelectMethod = Method;
  Options.SelectMethodChosen = true;
  Options.EnableClipboardShortcuts = Clipboard;
  return Options;
}

TDemoOptions ClipboardAlone() {
  TDemoOptions Options;
  Options.EnableClipboardShortcuts = true;
  return Options;
}

class DemoSelect : public DemoWindow {
protected:
  DemoSelect() : DemoWindow(true, {}, false) {}

  QWidget* Client() { return View()->viewport(); }
  QPoint At(int ACol, int ARow) { return Centre(Grid().CellRect(ACol, ARow)); }
  void Click(int ACol, int ARow, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    QTest::mouseClick(Client(), Qt::LeftButton, Keys, At(ACol, ARow));
  }
  void Drag(TCell From, TCell To) {
    QTest::mousePress(Client(), Qt::LeftButton, {}, At(From.first, From.second));
    QMouseEvent Move(QEvent::MouseMove, At(To.first, To.second),
                     Client()->mapToGlobal(At(To.first, To.second)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Client(), &Move);
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, At(To.first, To.second));
  }
  TCells Marked() {
    TCells Cells;
    for (int Row = 0; Row < Grid().RowCount(); ++Row)
      for (int Col = 0; Col < Grid().ColCount(); ++Col)
        if (TKestGridAccess::IsCellMarked(Grid(), Col, Row))
          Cells.emplace(Col, Row);
    return Cells;
  }
  // The cells of Rows in every column, as complete-row marks are.
  TCells WholeRows(int Top, int Bottom) { return Block(0, Top, Grid().ColCount() - 1, Bottom); }
};

struct TSessionCase : TNamedCase {
  TDemoOptions Options;
  bool Rows; // marks are complete rows
  bool CtrlAdds;
};

using DemoSelectSession = WithCases<DemoSelect, TSessionCase>;

// Each option set, one user's session: a click, a Shift-click below and
// above the anchor, Shift+Down, a drag, then Ctrl-clicks and a Shift-click
// that keeps what Ctrl added.
TEST_P(DemoSelectSession, ShiftClicksShiftArrowsAndDragsExtendFromTheAnchorAndCtrlAdds) {
  const TSessionCase& Case = GetParam();
  OpenWindow(Case.Options);
  auto Want = [&](int Left, int Top, int Right, int Bottom) {
    return Case.Rows ? WholeRows(Top, Bottom) : Block(Left, Top, Right, Bottom);
  };
  Click(2, 3);
  Click(2, 6, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), Want(2, 3, 2, 6)) << "Shift-click downwards";
  Click(2, 1, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), Want(2, 1, 2, 3)) << "Shift-click upwards";
  QTest::keyClick(View(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), Want(2, 2, 2, 3)) << "Shift+Down";
  QTest::keyClick(View(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), Want(2, 2, 3, 3)) << "Shift+Right";
  Drag({1, 4}, {3, 6});
  EXPECT_EQ(Marked(), Want(1, 4, 3, 6)) << "a drag";
  if (Case.CtrlAdds) {
    Click(4, 1, Qt::ControlModifier);
    Click(4, 2, Qt::ShiftModifier);
    TCells Expected = Want(1, 4, 3, 6);
    Expected.merge(Want(4, 1, 4, 2));
    EXPECT_EQ(Marked(), Expected) << "Ctrl adds, Shift keeps it";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, DemoSelectSession,
    testing::Values(TSessionCase{"SelectRows", WithSelect(smCompleteRows), true, true},
                    TSessionCase{"SelectFree", WithSelect(smFree), false, true},
                    TSessionCase{"SelectRangeAndClipboard", WithSelect(smRange, true), false,
                                 false},
                    TSessionCase{"SelectRange", WithSelect(smRange), false, false}),
    CaseName());

// Without options the base grid's range selection stays off: a Shift-click
// selects the cell clicked, a drag the cell it started on.
TEST_F(DemoSelect, WithoutOptionsShiftAndDragsSelectOneCell) {
  OpenWindow({});
  Click(2, 3);
  Click(2, 6, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), Block(2, 6, 2, 6));
  Drag({1, 4}, {3, 6});
  EXPECT_EQ(Marked(), Block(1, 4, 1, 4));
  EXPECT_FALSE(Grid().Options() & (goRangeSelect | goColSizing));
}

// The option is set before the file gives the grid its 7 columns; the
// first row is still marked to its end.
TEST_F(DemoSelect, RowsMarksTheWholeFirstRowAtStart) {
  OpenWindow(WithSelect(smCompleteRows));
  ASSERT_GT(Grid().ColCount(), 5);
  EXPECT_EQ(Marked(), WholeRows(1, 1));
}

struct THeaderBorderCase : TNamedCase {
  TDemoOptions Options;
  bool Sizes;
};

using DemoSelectHeaderBorder = WithCases<DemoSelect, THeaderBorderCase>;

// A column is widened by dragging its border in the header row, with any
// option; without options the border stays where it is.
TEST_P(DemoSelectHeaderBorder, WithAnOptionAColumnIsWidenedByDraggingIt) {
  const THeaderBorderCase& Case = GetParam();
  OpenWindow(Case.Options);
  const int Before = Grid().ColWidths(2);
  const QPoint Border(Grid().CellRect(2, 0).Right, 5);
  QTest::mousePress(Client(), Qt::LeftButton, {}, Border);
  QMouseEvent Move(QEvent::MouseMove, Border + QPoint(40, 0),
                   Client()->mapToGlobal(Border + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Client(), &Move);
  QTest::mouseRelease(Client(), Qt::LeftButton, {}, Border + QPoint(40, 0));
  EXPECT_EQ(Grid().ColWidths(2), Case.Sizes ? Before + 40 : Before);
}

INSTANTIATE_TEST_SUITE_P(Options, DemoSelectHeaderBorder,
                         testing::Values(THeaderBorderCase{"SelectRows", WithSelect(smCompleteRows),
                                                           true},
                                         THeaderBorderCase{"Clipboard", ClipboardAlone(), true},
                                         THeaderBorderCase{"NoOption", {}, false}),
                         CaseName());

// Disabled, the Next button's caption is drawn in the style's disabled
// colour, not in the black it has when enabled.
TEST_F(DemoSelect, TheDisabledNextButtonLooksDisabled) {
  OpenWindow({});
  QPushButton* Next = Find<QPushButton>("Nextbtn");
  ASSERT_FALSE(Next->isEnabled());
  const QPalette Shown = Next->palette();
  EXPECT_EQ(Shown.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
  EXPECT_NE(Shown.color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::black));
  EXPECT_EQ(Shown.color(QPalette::Disabled, QPalette::ButtonText),
            QApplication::palette(Next).color(QPalette::Disabled, QPalette::ButtonText));
}

} // namespace
} // namespace kest::test
