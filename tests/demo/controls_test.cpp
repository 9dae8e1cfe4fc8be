// The spin edit, check box and radio group: values, ranges and when their
// handlers run (on the user's changes, guarded; from code, nested in the
// caller with errors reaching it).
#include <kest/platform/sysutils.h>
#include "demo/checkbox.h"
#include "demo/radiogroup.h"
#include "demo/spinedit.h"
#include "tests/qt/errorboxspy.h"
#include "tests/support/errors.h"
#include "tests/support/params.h"

#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

// --- spin edit ----------------------------------------------------------------------------

class SpinEdit : public testing::Test {
protected:
  SpinEdit() {
    // The handler records the text shown at the moment it runs, so Seen is a history of texts,
    // including an empty one, and not of values.
    Spin.SetOnChange([this](QObject* Sender) {
      EXPECT_EQ(Sender, &Spin);
      Seen.push_back(Spin.Text());
    });
  }

  // Works through key events as a user would: Ctrl+A and Delete empty the field, then the
  // characters arrive one by one. Each key that changes the text runs the handler, so retyping
  // gives several entries in Seen. The old text has to go first, or the new characters would be
  // added to it.
  void Retype(const QString& Text) {
    QTest::keyClick(&Spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&Spin, Qt::Key_Delete);
    QTest::keyClicks(&Spin, Text);
  }

  TSpinEdit Spin;
  QStringList Seen;
};

struct TTypedCase : TNamedCase {
  int Min, Max;
  const char* Typed;
  int Value;
};

using SpinEditTyped = WithCases<SpinEdit, TTypedCase>;

TEST_P(SpinEditTyped, TheValueReadsTheShownTextAndNonIntegersReadAsTheMinimum) {
  const TTypedCase& Case = GetParam();
  Spin.SetRange(Case.Min, Case.Max);
  Retype(Case.Typed);
  // Typing leaves the text alone even outside the range: with 0 to 1000, "1500" stays and reads as
  // 1500. Only text that is no integer falls back to Min, so "-" in 5 to 10 reads as 5.
  EXPECT_EQ(Spin.Text(), Case.Typed);
  EXPECT_EQ(Spin.Value(), Case.Value);
}

INSTANTIATE_TEST_SUITE_P(Texts, SpinEditTyped,
                         testing::Values(TTypedCase{"Number", 0, 1000, "12", 12},
                                         TTypedCase{"Empty", 0, 1000, "", 0},
                                         TTypedCase{"SignAlone", 5, 10, "-", 5},
                                         TTypedCase{"AboveTheMaximum", 0, 1000, "1500", 1500},
                                         TTypedCase{"NegativeWithoutRange", 0, 0, "-42", -42},
                                         TTypedCase{"EmptyInARangeOfOne", 3, 3, "", 3}),
                         CaseName());

struct TWrittenCase : TNamedCase {
  int Min, Max, Written;
  const char* Shown;
};

using SpinEditWritten = WithCases<SpinEdit, TWrittenCase>;

// Unlike typed text, a value written by code is clamped: 1500 becomes "1000" and -5 becomes "0" in
// 0 to 1000. Equal limits switch the clamping off, so -7 stays "-7" with 0 and 0.
TEST_P(SpinEditWritten, ClampsIntoTheRangeUnlessMinimumEqualsMaximum) {
  const TWrittenCase& Case = GetParam();
  Spin.SetRange(Case.Min, Case.Max);
  Spin.SetValue(Case.Written);
  EXPECT_EQ(Spin.Text(), Case.Shown);
}

INSTANTIATE_TEST_SUITE_P(Values, SpinEditWritten,
                         testing::Values(TWrittenCase{"AboveTheMaximum", 0, 1000, 1500, "1000"},
                                         TWrittenCase{"BelowTheMinimum", 0, 1000, -5, "0"},
                                         TWrittenCase{"InTheRange", 0, 1000, 7, "7"},
                                         TWrittenCase{"NegativeWithoutRange", 0, 0, -7, "-7"},
                                         TWrittenCase{"LargeWithoutRange", 0, 0, 123456, "123456"}),
                         CaseName());

TEST_F(SpinEdit, EveryChangeOfTheShownTextRunsTheHandlerOnce) {
  Spin.SetRange(0, 1000);
  Spin.SetValue(4);
  Spin.SetValue(4);
  // The second SetValue(4) changed nothing and left no entry. Retyping over "4" adds "", "1" and
  // "12", and the Up key then steps 12 to 13.
  Retype("12");
  QTest::keyClick(&Spin, Qt::Key_Up);
  EXPECT_EQ(Seen, (QStringList{"4", "", "1", "12", "13"}));
}

TEST_F(SpinEdit, StepsStopAtTheRange) {
  Spin.SetRange(0, 2);
  Spin.SetValue(1);
  QTest::keyClick(&Spin, Qt::Key_Up);
  // The value is already 2, the maximum, so this step changes no text and the handler stays
  // silent.
  QTest::keyClick(&Spin, Qt::Key_Up);
  EXPECT_EQ(Spin.Value(), 2);
  EXPECT_EQ(Seen, (QStringList{"1", "2"}));
}

TEST_F(SpinEdit, ErrorsReachTheCallerFromCodeAndTheErrorBoxFromTheUser) {
  TErrorBoxSpy Spy;
  Spin.SetRange(0, 1000);
  // Takes the place of the fixture's recording handler, so Seen gets nothing from here on.
  Spin.SetOnChange([](QObject*) { throw EConvertError("falsch"); });
  EXPECT_THROW_MSG(Spin.SetValue(9), EConvertError, "falsch");
  EXPECT_TRUE(Spy.Shown.empty());
  // The same handler now runs from a key press, where no caller could catch the exception, so it
  // ends in the error box. The box shows "falsch" with a full stop added.
  QTest::keyClicks(&Spin, "1");
  EXPECT_EQ(Spy.Shown, (std::vector<TShownError>{{"KestTest", "falsch."}}));
}

// --- check box ----------------------------------------------------------------------------

TEST(CheckBox, TheHandlerRunsWhenTheStateChangesFromCodeOrByAClick) {
  TCheckBox Box("Box");
  std::vector<bool> Seen;
  Box.SetOnClick([&](QObject*) { Seen.push_back(Box.Checked()); });
  // A new box is unchecked, so this call changes nothing. Of the three calls only the first
  // SetChecked(true) is recorded, and the click then turns the box off again, which gives true,
  // false.
  Box.SetChecked(false);
  Box.SetChecked(true);
  Box.SetChecked(true);
  // Aims near the left edge because a check box takes clicks only in its own click area, which
  // need not reach the middle of the widget.
  QTest::mouseClick(&Box, Qt::LeftButton, {}, QPoint(8, Box.height() / 2));
  EXPECT_EQ(Seen, (std::vector<bool>{true, false}));
}

TEST(CheckBox, AnErrorFromCodeReachesTheCaller) {
  TCheckBox Box("Box");
  Box.SetOnClick([](QObject*) { throw Exception("nein"); });
  EXPECT_THROW_MSG(Box.SetChecked(true), Exception, "nein");
  // The state changes before the handler runs and is not rolled back when the handler throws.
  EXPECT_TRUE(Box.Checked());
}

// --- radio group --------------------------------------------------------------------------

class RadioGroup : public testing::Test {
protected:
  RadioGroup() : Group("Use Fixed", {"No", "Smart", "Yes"}) {
    Group.resize(65, 65);
    // Reads the index inside the handler, which shows that the new selection is already in place
    // when the handler runs.
    Group.SetOnClick([this](QObject*) { Seen.push_back(Group.ItemIndex()); });
  }

  std::vector<bool> CheckedButtons() const {
    std::vector<bool> Result;
    for (int Index = 0; Index < Group.Count(); ++Index)
      Result.push_back(Group.Button(Index)->isChecked());
    return Result;
  }

  TRadioGroup Group;
  std::vector<int> Seen;
};

TEST_F(RadioGroup, StartsWithNoItemSelected) {
  EXPECT_EQ(Group.ItemIndex(), -1);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, false, false}));
}

TEST_F(RadioGroup, SettingTheIndexRunsTheHandlerOnlyWhenItChanges) {
  Group.SetItemIndex(2);
  Group.SetItemIndex(2);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, false, true}));
  // -1 clears the selection and counts as a change like any other index.
  Group.SetItemIndex(-1);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, false, false}));
  // Only 0 to 2 name items here. The index 7 runs no handler, so Seen ends with the -1 before it.
  Group.SetItemIndex(7);
  EXPECT_EQ(Seen, (std::vector<int>{2, -1}));
}

TEST_F(RadioGroup, AClickSelectsItsItemAndASecondClickChangesNothing) {
  QRadioButton* Smart = Group.Button(1);
  QTest::mouseClick(Smart, Qt::LeftButton, {}, QPoint(6, Smart->height() / 2));
  // The item is already selected, and a radio button does not switch off when clicked again, so
  // Seen keeps its single 1.
  QTest::mouseClick(Smart, Qt::LeftButton, {}, QPoint(6, Smart->height() / 2));
  EXPECT_EQ(Group.ItemIndex(), 1);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Seen, (std::vector<int>{1}));
}

TEST_F(RadioGroup, AnErrorFromCodeReachesTheCaller) {
  Group.SetOnClick([](QObject*) { throw Exception("nein"); });
  EXPECT_THROW_MSG(Group.SetItemIndex(0), Exception, "nein");
  EXPECT_EQ(Group.ItemIndex(), 0);
}

} // namespace
} // namespace kest::test
