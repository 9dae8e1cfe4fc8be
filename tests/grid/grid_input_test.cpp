// How the selection marks follow presses, releases and navigation keys, and
// which presses the base grid gets to see.
//
// Sections:
//   presses and releases
//   the press classification
//   keys
//   FreezeSelection
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/support/gridinput.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kest::test {
namespace {

using TAction = std::function<void(TKestGrid&)>;

// One step of a scripted run: Act does something to the grid, and Want is the whole mark map
// expected right after it. Steps run on one grid, so each starts from the marks, selection and
// anchor the steps before it left.
struct TStep {
  const char* Name;
  TAction Act;
  std::string Want;
};

// "r:marks" for the rows of Rect, ColCount marks each.
std::string Block(const TGridRect& Rect, int ColCount) {
  // Built in the same text form as MarkMap, so the two compare as strings. A Rect of columns 1 to
  // 3 and rows 2 to 4 with ColCount 5 gives "2:01110 3:01110 4:01110". The space goes in front of
  // every row but the first, and a Rect whose Bottom is above its Top gives "". The columns of
  // Rect must lie below ColCount, since Row is indexed without a check.
  std::string Result;
  for (int R = Rect.Top; R <= Rect.Bottom; ++R) {
    std::string Row(static_cast<std::size_t>(ColCount), '0');
    for (int C = Rect.Left; C <= Rect.Right; ++C)
      Row[static_cast<std::size_t>(C)] = '1';
    Result += (Result.empty() ? "" : " ") + std::to_string(R) + ":" + Row;
  }
  return Result;
}

// Presses on the first cell, moves with the left button reported down and releases on the second
// cell. MouseMove takes pixels, not cells, hence the centre of the target cell.
void Drag(TKestGrid& Grid, int FromCol, int FromRow, int ToCol, int ToRow) {
  Press(Grid, FromCol, FromRow);
  TPoint To = Centre(Grid, ToCol, ToRow);
  Grid.MouseMove(ssLeft, To.X, To.Y);
  Release(Grid, ToCol, ToRow);
}

// 20 rows of 5 columns, 1 fixed row and column; a page is 10 rows.
void Prepare(TKestGrid& Grid, TCanvas& Canvas) {
  Grid.SetRowCount(20);
  Grid.SetClientSize(400, 275);
  // The grid is handed a pointer to the caller's canvas, so callers declare the canvas before the
  // grid and it is destroyed after it.
  Grid.SetCanvas(&Canvas);
}

// Checks the full map after every step instead of only at the end. EXPECT_EQ lets the run go on
// after a mismatch, so one wrong step can make later ones fail too; the first failure reported is
// the one to look at. Method only labels the message.
void RunSteps(TKestGrid& Grid, const std::vector<TStep>& Steps, const char* Method) {
  for (const TStep& Step : Steps) {
    Step.Act(Grid);
    EXPECT_EQ(MarkMap(Grid), Step.Want) << Method << ": " << Step.Name;
  }
}

// Gives each test a fresh grid of the size Prepare sets, with no select method chosen. Tests that
// want another method set it themselves before their first click.
class GridInput : public ::testing::Test {
protected:
  GridInput() { Prepare(Grid, Canvas); }

  // The order of these two members matters: members are destroyed in reverse, so the canvas
  // outlives the grid that points to it.
  TRecordingCanvas Canvas;
  TKestGrid Grid;
};

// --- presses and releases ------------------------------------------------------------

TEST_F(GridInput, FreeMarksFollowClicksShiftClicksCtrlClicksAndDrags) {
  // The Shift-click step shows that the anchor need not be marked. The Ctrl-click before it took
  // the mark of column 2, row 3 away, yet that cell is where the extension to row 6 starts, giving
  // rows 3 to 6 of column 2. The mark in row 5, column 4 goes, as it lies outside that block.
  Grid.SetSelectMethod(smFree);
  RunSteps(
      Grid,
      {
          {"a click marks its cell", [](TKestGrid& G) { Click(G, 2, 3); }, "3:00100"},
          {"a click elsewhere moves the mark", [](TKestGrid& G) { Click(G, 4, 5); }, "5:00001"},
          {"Ctrl-click adds a cell", [](TKestGrid& G) { Click(G, 2, 3, ssCtrl); },
           "3:00100 5:00001"},
          {"a second Ctrl-click takes it away", [](TKestGrid& G) { Click(G, 2, 3, ssCtrl); },
           "5:00001"},
          {"Shift-click marks from the anchor on", [](TKestGrid& G) { Click(G, 2, 6, ssShift); },
           "3:00100 4:00100 5:00100 6:00100"},
          {"a drag marks its rectangle", [](TKestGrid& G) { Drag(G, 1, 2, 3, 4); },
           "2:01110 3:01110 4:01110"},
      },
      "free");
}

// Shift marks only the rows that entered the selection since the last
// release: the row clicked away by Ctrl stays unmarked.
TEST_F(GridInput, CompleteRowMarksFollowClicksShiftClicksAndCtrlClicks) {
  // In the Shift-click step the anchor is row 3, which Ctrl has just unmarked. The selection grows
  // from row 3 to rows 3 to 7, so rows 4 to 7 are the ones that entered; row 5 was marked already
  // and stays so, and row 3 was in the selection before and gets no mark.
  Grid.SetSelectMethod(smCompleteRows);
  RunSteps(
      Grid,
      {
          {"a click marks its row", [](TKestGrid& G) { Click(G, 2, 3); }, "3:11111"},
          {"Ctrl-click adds a row", [](TKestGrid& G) { Click(G, 2, 5, ssCtrl); },
           "3:11111 5:11111"},
          {"Ctrl-click takes a row away", [](TKestGrid& G) { Click(G, 3, 3, ssCtrl); }, "5:11111"},
          {"Shift-click marks the rows that entered", [](TKestGrid& G) { Click(G, 1, 7, ssShift); },
           "4:11111 5:11111 6:11111 7:11111"},
          {"a plain click leaves only its row", [](TKestGrid& G) { Click(G, 4, 2); }, "2:11111"},
          {"Ctrl-click marks a row unmarked in the current column",
           [](TKestGrid& G) {
             // Sets up a row marked in part, a state that whole-row clicks do not produce here.
             // Row 6 has a mark in column 1 but none in the clicked column 3, so the click counts
             // the row as unmarked and fills it.
             SetMarkMap(G, "2:11111 6:01000");
             Click(G, 3, 6, ssCtrl);
           },
           "2:11111 6:11111"},
          {"Ctrl-click unmarks a row marked in the current column",
           [](TKestGrid& G) {
             // The opposite of the step before: the only mark of row 8 is in the clicked column 3,
             // so the row counts as marked and the click clears it.
             SetMarkMap(G, "2:11111 8:00010");
             Click(G, 3, 8, ssCtrl);
           },
           "2:11111"},
      },
      "complete rows");
}

// No select method is set here, so this also pins down that a new grid marks by range. The later
// steps split a click into press and release, because the two differ: a plain press empties the
// marks and a Shift press leaves them, while the release writes the selection in both cases.
TEST_F(GridInput, RangeMarksAreTheBaseSelectionAfterEveryRelease) {
  RunSteps(
      Grid,
      {
          {"click", [](TKestGrid& G) { Click(G, 2, 3); }, "3:00100"},
          {"Shift-click", [](TKestGrid& G) { Click(G, 4, 6, ssShift); },
           "3:00111 4:00111 5:00111 6:00111"},
          {"drag", [](TKestGrid& G) { Drag(G, 1, 2, 3, 4); }, "2:01110 3:01110 4:01110"},
          {"Ctrl-click", [](TKestGrid& G) { Click(G, 4, 5, ssCtrl); }, "5:00001"},
          {"a plain press clears the marks", [](TKestGrid& G) { Press(G, 3, 3); }, ""},
          {"its release marks the selection", [](TKestGrid& G) { Release(G, 3, 3); }, "3:00010"},
          {"a Shift press keeps them", [](TKestGrid& G) { Press(G, 4, 4, ssShift); }, "3:00010"},
          {"its release marks the grown selection", [](TKestGrid& G) { Release(G, 4, 4, ssShift); },
           "3:00011 4:00011"},
      },
      "range");
  // Compares with the selection itself and not with a written-out map. After the last step it
  // spans columns 3 to 4 and rows 3 to 4, so both sides read "3:00011 4:00011".
  EXPECT_EQ(MarkMap(Grid), Block(Grid.Selection(), Grid.ColCount()));
}

// PressKeys are the keys held at the press, which shape the base selection; ReleaseShift is the
// full state passed to the release, button bits included, which decides how that selection becomes
// marks.
struct TGridInputReleaseCase : TNamedCase {
  TKestSelectMethod Method;
  TShiftState PressKeys, ReleaseShift;
  const char* Want;
};

using GridInputRelease = WithCases<GridInput, TGridInputReleaseCase>;

// Only Shift, Ctrl and Alt count as keys at a release; the bit of a button
// still reported down does not.
TEST_P(GridInputRelease, AReleaseExtendsWithShiftAloneTogglesWithCtrlAloneAndIsPlainOtherwise) {
  const TGridInputReleaseCase& Case = GetParam();
  TRecordingCanvas Paper;
  TKestGrid Clicked;
  Prepare(Clicked, Paper);
  Clicked.SetSelectMethod(Case.Method);
  // Leaves marks at column 1, row 2 and column 4, row 5, with the second cell as the anchor. The
  // press on row 6 can then extend from row 5, add to both marks or replace them, and each outcome
  // gives a different map.
  Click(Clicked, 1, 2);
  Click(Clicked, 4, 5, ssCtrl);
  Press(Clicked, 4, 6, Case.PressKeys);
  TPoint At = Centre(Clicked, 4, 6);
  // Calls MouseUp directly so that the grid sees exactly the state of the case, such as ssShift |
  // ssLeft.
  Clicked.MouseUp(mbLeft, Case.ReleaseShift, At.X, At.Y);
  EXPECT_EQ(MarkMap(Clicked), Case.Want);
}

// The two rows cases with Shift tell the kinds of release apart. Shift alone extends and keeps row
// 2, which Ctrl marked earlier. With Shift and Ctrl the release is plain, so only the selection is
// marked: rows 5 to 6, since the Shift in the press had already stretched it from the anchor. With
// Ctrl and Alt the selection is row 6 alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridInputRelease,
    testing::Values(TGridInputReleaseCase{"free, Shift alone", smFree, ssShift, ssShift,
                                          "5:00001 6:00001"},
                    TGridInputReleaseCase{"free, Shift and the button", smFree, ssShift,
                                          ssShift | ssLeft, "5:00001 6:00001"},
                    TGridInputReleaseCase{"free, Ctrl alone", smFree, ssCtrl, ssCtrl,
                                          "2:01000 5:00001 6:00001"},
                    TGridInputReleaseCase{"free, Ctrl and the button", smFree, ssCtrl,
                                          ssCtrl | ssLeft, "2:01000 5:00001 6:00001"},
                    TGridInputReleaseCase{"free, Shift and Ctrl", smFree, ssShift | ssCtrl,
                                          ssShift | ssCtrl, "5:00001 6:00001"},
                    TGridInputReleaseCase{"free, Ctrl and Alt", smFree, ssCtrl | ssAlt,
                                          ssCtrl | ssAlt, "6:00001"},
                    TGridInputReleaseCase{"free, no key", smFree, 0, 0, "6:00001"},
                    TGridInputReleaseCase{"rows, Shift alone", smCompleteRows, ssShift, ssShift,
                                          "2:11111 5:11111 6:11111"},
                    TGridInputReleaseCase{"rows, Shift and Ctrl", smCompleteRows, ssShift | ssCtrl,
                                          ssShift | ssCtrl, "5:11111 6:11111"},
                    TGridInputReleaseCase{"rows, no key", smCompleteRows, 0, 0, "6:11111"}),
    CaseName());

// Want is the map after a click on row 2, a Ctrl-click on row 5 and a Shift-click on row 7.
// Whether row 2 is still marked is what the cases differ in.
struct TGridInputExtendedCase : TNamedCase {
  TKestSelectMethod Method;
  bool Extended;
  const char* Want;
};

using GridInputExtended = WithCases<GridInput, TGridInputExtendedCase>;

// With ExtendedSelection a Shift-click extends from the anchor (the last
// cell clicked) and keeps what Ctrl added before, as in a spreadsheet or a
// file manager; without it the Shift press under smFree starts afresh.
TEST_P(GridInputExtended, WithExtendedSelectionShiftExtendsFromTheAnchorAndKeepsWhatCtrlAdded) {
  const TGridInputExtendedCase& Case = GetParam();
  TRecordingCanvas Paper;
  TKestGrid Clicked;
  Prepare(Clicked, Paper);
  Clicked.SetExtendedSelection(Case.Extended);
  Clicked.SetSelectMethod(Case.Method);
  Click(Clicked, 1, 2);
  Click(Clicked, 4, 5, ssCtrl);
  Click(Clicked, 4, 7, ssShift);
  EXPECT_EQ(MarkMap(Clicked), Case.Want);
}

// Only under smFree does the option change the result: row 2 survives with it and is lost without
// it. Complete rows keep row 2 either way, because Shift there adds the rows that entered. Range
// marks drop it even with the option on, as they are the base selection and nothing else.
INSTANTIATE_TEST_SUITE_P(
    Methods, GridInputExtended,
    testing::Values(
        TGridInputExtendedCase{"free, extended", smFree, true, "2:01000 5:00001 6:00001 7:00001"},
        TGridInputExtendedCase{"free, as designed", smFree, false, "5:00001 6:00001 7:00001"},
        TGridInputExtendedCase{"rows, extended", smCompleteRows, true,
                               "2:11111 5:11111 6:11111 7:11111"},
        TGridInputExtendedCase{"rows, as designed", smCompleteRows, false,
                               "2:11111 5:11111 6:11111 7:11111"},
        TGridInputExtendedCase{"range, extended", smRange, true, "5:00001 6:00001 7:00001"}),
    CaseName());

struct TOtherButtonCase : TNamedCase {
  TMouseButton Button;
};

using GridInputOtherButton = WithCases<GridInput, TOtherButtonCase>;

// The press gets a mouse state of its own, msOtherButton, so that its release is not taken for the
// end of a marking press. The two events are not symmetrical: OnMouseDown stays silent, while
// OnMouseUp is raised once.
TEST_P(GridInputOtherButton, PressesReachNeitherTheMarksNorTheBaseGrid) {
  const TMouseButton Button = GetParam().Button;
  Grid.SetSelectMethod(smFree);
  Click(Grid, 1, 2);
  int Downs = 0;
  int Ups = 0;
  // The handlers are set after the left click, so the counts cover just the press and release of
  // the other button.
  Grid.SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; });
  Grid.SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int, int) { ++Ups; });
  TPoint At = Centre(Grid, 3, 4);

  Grid.MouseDown(Button, 0, At.X, At.Y);
  EXPECT_EQ(TKestGridAccess::MouseState(Grid), TKestGridAccess::msOtherButton);
  Grid.MouseUp(Button, 0, At.X, At.Y);

  EXPECT_EQ(TKestGridAccess::MouseState(Grid), TKestGridAccess::msUp);
  EXPECT_EQ(Downs, 0);
  EXPECT_EQ(Ups, 1);
  EXPECT_EQ(MarkMap(Grid), "2:01000");
  // The rectangle reads left, top, right, bottom: still the cell clicked first, not column 3, row
  // 4 where the other button went down.
  EXPECT_EQ(Grid.Selection(), (TGridRect{1, 2, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, GridInputOtherButton,
                         testing::Values(TOtherButtonCase{"right", mbRight},
                                         TOtherButtonCase{"middle", mbMiddle}),
                         CaseName());

// The base grid does not see the second press: the current cell stays and
// no editor opens.
TEST_F(GridInput, ADoublePressOnlyRaisesTheDoubleClick) {
  Grid.SetSelectMethod(smFree);
  // Without goEditing the check that no editor opens would prove nothing.
  Grid.SetOptions(Grid.Options() | goEditing);
  Click(Grid, 1, 2);
  int Doubles = 0;
  int Downs = 0;
  Grid.SetOnDblClick([&](TObject*) { ++Doubles; });
  Grid.SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; });
  // A cell other than the current one, so that a press passed on to the base grid would show as a
  // moved selection.
  TPoint At = Centre(Grid, 3, 4);

  Grid.MouseDown(mbLeft, ssLeft | ssDouble, At.X, At.Y);
  // The state is back to msUp before the button is released. The release that follows therefore
  // ends no marking press, and the mark stays in row 2.
  EXPECT_EQ(TKestGridAccess::MouseState(Grid), TKestGridAccess::msUp);
  Grid.MouseUp(mbLeft, 0, At.X, At.Y);

  EXPECT_EQ(Doubles, 1);
  EXPECT_EQ(Downs, 0);
  EXPECT_FALSE(Grid.EditorMode());
  EXPECT_EQ(Grid.Selection(), (TGridRect{1, 2, 1, 2}));
  EXPECT_EQ(MarkMap(Grid), "2:01000");
}

TEST_F(GridInput, APressTakesTheFocus) {
  // Guards the test: on a grid focused from the start the check after the click would pass
  // whatever the click did.
  ASSERT_FALSE(Grid.Focused());
  Click(Grid, 2, 2);
  EXPECT_TRUE(Grid.Focused());
}

// --- the press classification ------------------------------------------------------------

constexpr TGridOptions Lines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;

struct TGridInputResizePressCase : TNamedCase {
  TGridOptions Options;
  int LineWidth, X, Y;
  bool Resizes;
};

using GridInputResizePress = WithCases<GridInput, TGridInputResizePressCase>;

// Columns are 64 pixels wide and rows 24 high, each followed by its grid
// line: column 1 ends at 129, row 1 at 49; the fixed column ends at 65
// and the fixed row at 25 (line included). The client is 400 wide.
TEST_P(GridInputResizePress, APressResizesExactlyWhereTheClassificationSaysAndThenChangesNoMark) {
  const TGridInputResizePressCase& Case = GetParam();
  // Adds all column widths and row heights into one number, so a change of either kind shows
  // without the case having to say which border it drags.
  auto Extents = [](const TKestGrid& G) {
    int Sum = 0;
    for (int C = 0; C < G.ColCount(); ++C)
      Sum += G.ColWidths(C);
    for (int R = 0; R < G.RowCount(); ++R)
      Sum += G.RowHeights(R);
    return Sum;
  };
  TRecordingCanvas Paper;
  TKestGrid Pressed;
  Prepare(Pressed, Paper);
  Pressed.SetOptions(Case.Options);
  Pressed.SetGridLineWidth(Case.LineWidth);
  const int Before = Extents(Pressed);

  // Asked before the press, because the drag below moves the border and with it the answer.
  EXPECT_EQ(Pressed.IsSizingPress(Case.X, Case.Y), Case.Resizes);
  Pressed.MouseDown(mbLeft, ssLeft, Case.X, Case.Y);
  // A sizing press leaves the mouse state at msUp, so the move and release that follow do not
  // touch the marks. Any other press starts marking, even one in the header row.
  EXPECT_EQ(TKestGridAccess::MouseState(Pressed),
            Case.Resizes ? TKestGridAccess::msUp : TKestGridAccess::msMarking);
  // A new grid has its current cell, column 1 of row 1, marked. A sizing press keeps that mark;
  // any other plain press clears the map under range marks, and the release has not come yet.
  EXPECT_EQ(MarkMap(Pressed), Case.Resizes ? "1:01000" : "");
  // Drags 10 pixels both ways, so a column border and a row border both move far enough to change
  // the sum.
  Pressed.MouseMove(ssLeft, Case.X + 10, Case.Y + 10);
  Pressed.MouseUp(mbLeft, 0, Case.X + 10, Case.Y + 10);
  EXPECT_EQ(Extents(Pressed) != Before, Case.Resizes) << "the base grid agrees";
}

INSTANTIATE_TEST_SUITE_P(
    Places, GridInputResizePress,
    testing::Values(
        TGridInputResizePressCase{"column border in the header row", Lines | goColSizing, 1, 129,
                                  10, true},
        TGridInputResizePressCase{"3 pixels before it", Lines | goColSizing, 1, 126, 10, true},
        TGridInputResizePressCase{"4 pixels before it", Lines | goColSizing, 1, 125, 10, false},
        TGridInputResizePressCase{"4 pixels after it", Lines | goColSizing, 1, 133, 10, true},
        TGridInputResizePressCase{"5 pixels after it", Lines | goColSizing, 1, 134, 10, false},
        TGridInputResizePressCase{"column border below the header row", Lines | goColSizing, 1, 129,
                                  30, false},
        TGridInputResizePressCase{"border of the fixed column", Lines | goColSizing, 1, 64, 10,
                                  false},
        TGridInputResizePressCase{"column border without the option", Lines | goRowSizing, 1, 129,
                                  10, false},
        TGridInputResizePressCase{"row border in the header column", Lines | goRowSizing, 1, 10, 49,
                                  true},
        TGridInputResizePressCase{"row border without the option", Lines | goColSizing, 1, 10, 49,
                                  false},
        TGridInputResizePressCase{"row border with both options", Lines | goColSizing | goRowSizing,
                                  1, 10, 49, true},
        TGridInputResizePressCase{"row border right of the fixed column",
                                  Lines | goColSizing | goRowSizing, 1, 100, 49, false},
        TGridInputResizePressCase{"wide lines: just before the line", Lines | goColSizing, 8, 135,
                                  10, false},
        TGridInputResizePressCase{"wide lines: the line's first pixel", Lines | goColSizing, 8, 136,
                                  10, true},
        TGridInputResizePressCase{"wide lines: one past the line", Lines | goColSizing, 8, 144, 10,
                                  true},
        TGridInputResizePressCase{"wide lines: two past the line", Lines | goColSizing, 8, 145, 10,
                                  false},
        TGridInputResizePressCase{"no lines: 3 pixels before the border", goColSizing, 1, 125, 10,
                                  true},
        TGridInputResizePressCase{"no lines: 4 pixels before the border", goColSizing, 1, 124, 10,
                                  false},
        TGridInputResizePressCase{"the client edge", Lines | goColSizing, 1, 397, 10, true},
        TGridInputResizePressCase{"4 pixels before the client edge", Lines | goColSizing, 1, 396,
                                  10, false}),
    CaseName());

// --- keys ------------------------------------------------------------------------------------

// A step that presses the key Code with Shift.
TAction Keys(std::uint16_t Code, TShiftState Shift = 0) {
  // Captures by value, since the action runs long after Keys has returned.
  return [=](TKestGrid& G) { Key(G, Code, Shift); };
}

// The marks of the rows a page down from row 2 passes.
std::string PassedRows() {
  // A page is 10 rows, so the cell goes from row 2 to row 12 and rows 3 to 12 are marked in column
  // 1. Row 2, where the move started, is not among them. A change of the client height in Prepare
  // changes this range.
  std::string Result;
  for (int R = 3; R <= 12; ++R)
    Result += (Result.empty() ? "" : " ") + std::to_string(R) + ":01000";
  return Result;
}

// The steps start from a click on column 1, row 2, which the test makes before the first of them.
struct TSequence : TNamedCase {
  TKestSelectMethod Method;
  std::vector<TStep> Steps;
};

using GridInputNavigation = WithCases<GridInput, TSequence>;

TEST_P(GridInputNavigation, NavigationKeysMoveTheMarksWithTheSelection) {
  const TSequence& Sequence = GetParam();
  TRecordingCanvas Paper;
  TKestGrid Keyed;
  Prepare(Keyed, Paper);
  Keyed.SetSelectMethod(Sequence.Method);
  Click(Keyed, 1, 2);
  RunSteps(Keyed, Sequence.Steps, Sequence.Name);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, GridInputNavigation,
    testing::Values(TSequence{"free",
                              smFree,
                              {
                                  {"Down moves the mark", Keys(VK_DOWN), "3:01000"},
                                  {"Up moves it back", Keys(VK_UP), "2:01000"},
                                  {"Page Down marks the rows passed", Keys(VK_NEXT), PassedRows()},
                                  {"Page Up leaves only the new cell", Keys(VK_PRIOR), "2:01000"},
                                  {"Shift+Right extends", Keys(VK_RIGHT, ssShift), "2:01100"},
                                  {"Tab moves the cell but is no navigation key",
                                   [](TKestGrid& G) {
                                     // With goTabs on, Tab moves the current cell. The marks stay
                                     // on the old cells, which shows that they follow the
                                     // navigation keys and not each move of the cell.
                                     G.SetOptions(G.Options() | goTabs);
                                     Key(G, VK_TAB);
                                   },
                                   "2:01100"},
                              }},
                    TSequence{
                        "complete rows",
                        smCompleteRows,
                        {
                            {"Down moves the row", Keys(VK_DOWN), "3:11111"},
                            {"Shift+Down extends", Keys(VK_DOWN, ssShift), "3:11111 4:11111"},
                            {"Ctrl+Home goes to the first row", Keys(VK_HOME, ssCtrl), "1:11111"},
                        }},
                    TSequence{"range",
                              smRange,
                              {
                                  {"Down moves the mark", Keys(VK_DOWN), "3:01000"},
                                  {"Shift+Right extends", Keys(VK_RIGHT, ssShift), "3:01100"},
                                  {"End goes to the last column", Keys(VK_END), "3:00001"},
                                  {"another key changes nothing",
                                   [](TKestGrid& G) {
                                     // Puts the mark on row 7 while the current cell is in row 3.
                                     // Had the key written the selection into the marks, the map
                                     // would read "3:00001".
                                     SetMarkMap(G, "7:01000");
                                     Key(G, 'A');
                                   },
                                   "7:01000"},
                              }}),
    CaseName());

// While a press or a key is going on the base grid repaints often; the
// store is fitted at the release or the key-up.
TEST_F(GridInput, WhileAPressOrAKeyIsHeldPaintingLeavesTheStoreToTheRelease) {
  Press(Grid, 1, 2);
  EXPECT_EQ(TKestGridAccess::MouseState(Grid), TKestGridAccess::msMarking);
  // Changes the row count in the middle of the press, so the store of marks, still 20 rows, no
  // longer matches the grid. Painting must leave that as it is; the release brings the store to
  // 25.
  Grid.SetRowCount(25);
  Grid.PaintGrid();
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 20) << "press held";
  Release(Grid, 1, 2);
  EXPECT_EQ(TKestGridAccess::MouseState(Grid), TKestGridAccess::msUp);
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 25) << "released";

  // A letter is enough here: KeyHeld is set by a key that moves nothing, and its key-up still fits
  // the store to the new row count.
  std::uint16_t Code = 'A';
  Grid.KeyDown(Code, 0);
  EXPECT_TRUE(TKestGridAccess::KeyHeld(Grid));
  Grid.SetRowCount(30);
  Grid.PaintGrid();
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 25) << "key held";
  Grid.KeyUp(Code, 0);
  EXPECT_FALSE(TKestGridAccess::KeyHeld(Grid));
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 30) << "key up";
}

struct TShrunkGridCase : TNamedCase {
  std::function<void(TKestGrid&)> Act;
};

using GridInputShrunk = WithCases<GridInput, TShrunkGridCase>;

// Marks followed a selection down to row 6, then RowCount drops to 3: the
// rows the old selection covered are gone, so what follows the selection
// now changes only rows outside the grid. The store is still fitted, as
// before every change of a mark, and holds RowCount strings.
TEST_P(GridInputShrunk, MarksThatFollowTheSelectionFitTheStoreEvenWhenNoRowIsLeftToChange) {
  Grid.SetSelectMethod(smFree);
  Click(Grid, 1, 1);
  Click(Grid, 1, 6, ssShift);
  ASSERT_EQ(MarkMap(Grid), "1:01000 2:01000 3:01000 4:01000 5:01000 6:01000");
  Grid.SetRowCount(3);
  ASSERT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 20);
  ASSERT_EQ(Grid.Selection(), (TGridRect{1, 1, 1, 2}));

  GetParam().Act(Grid);
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 3);
  EXPECT_EQ(MarkMap(Grid), "1:01000 2:01000");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GridInputShrunk,
    testing::Values(TShrunkGridCase{"a Ctrl-press", [](TKestGrid& G) { Press(G, 1, 1, ssCtrl); }},
                    TShrunkGridCase{"a navigation key down that moves nothing",
                                    [](TKestGrid& G) {
                                      std::uint16_t Code = VK_LEFT;
                                      G.KeyDown(Code, ssShift);
                                    }}),
    CaseName());

// --- FreezeSelection -------------------------------------------------------------------------

struct TSelectMethodCase : TNamedCase {
  TKestSelectMethod Method;
};

using GridInputFrozen = WithCases<GridInput, TSelectMethodCase>;

// Freezing separates the marks from the base selection: clicks, drags and keys go on moving the
// selection while the marks stay as they were.
TEST_P(GridInputFrozen, TheSelectionKeepsEveryMarkWhileTheCurrentCellMoves) {
  Grid.SetSelectMethod(GetParam().Method);
  // Must come before the freeze so that there is a mark to keep: "2:01000" for range and free,
  // "2:11111" for complete rows.
  Click(Grid, 1, 2);
  const std::string Before = MarkMap(Grid);
  Grid.SetFreezeSelection(true);

  Click(Grid, 3, 4);
  // Shows that the base grid still handles the click, so the unchanged marks below do not come
  // from input being ignored.
  EXPECT_EQ(Grid.Selection(), (TGridRect{3, 4, 3, 4}));
  Click(Grid, 2, 6, ssShift);
  Click(Grid, 4, 7, ssCtrl);
  Drag(Grid, 1, 3, 2, 5);
  Key(Grid, VK_DOWN);
  Key(Grid, VK_RIGHT, ssShift);

  // Follows from the last three actions: the drag ends on column 2, row 5, Down goes to row 6 and
  // drops the dragged block, and Shift+Right stretches the selection to column 3.
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 6, 3, 6}));
  EXPECT_EQ(MarkMap(Grid), Before);
}

INSTANTIATE_TEST_SUITE_P(Methods, GridInputFrozen,
                         testing::Values(TSelectMethodCase{"range", smRange},
                                         TSelectMethodCase{"complete rows", smCompleteRows},
                                         TSelectMethodCase{"free", smFree}),
                         CaseName());

} // namespace
} // namespace kest::test
