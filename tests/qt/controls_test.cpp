// The spin edit, check box and radio group: values, ranges and when their
// handlers run (on the user's changes, guarded; from code, nested in the
// caller with errors reaching it).
#include <kest/platform/qt/checkbox.h>
#include <kest/platform/qt/radiogroup.h>
#include <kest/platform/qt/spinedit.h>
#include <kest/platform/sysutils.h>
#include "tests/qt/error_box_spy.h"
#include "tests/support/errors.h"

#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

// --- spin edit ----------------------------------------------------------------------------

class SpinEditTest : public testing::Test {
protected:
  // The handler logs the text as it stands while the handler runs, so Seen shows both how often it
  // ran and what it could already read.
  SpinEditTest() {
    Spin.SetOnChange([this](QObject* Sender) {
      EXPECT_EQ(Sender, &Spin);
      Seen.push_back(Spin.Text());
    });
  }

  // Works by single key strokes, so the handler sees each stage: retyping "12" over "4" passes
  // through "", "1" and "12". An empty Text leaves the field empty.
  void Retype(const QString& Text) {
    QTest::keyClick(&Spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&Spin, Qt::Key_Delete);
    QTest::keyClicks(&Spin, Text);
  }

  TSpinEdit Spin;
  QStringList Seen;
};

TEST_F(SpinEditTest, TheValueReadsTheShownTextAndNonIntegersReadAsTheMinimum) {
  struct {
    int Min, Max;
    const char* Typed;
    // What Value() must return, which differs from Typed only where the text is no integer: "-" in
    // 5 to 10 reads as 5.
    int Value;
  } const Cases[] = {
      {0, 1000, "12", 12},     {0, 1000, "", 0},   {5, 10, "-", 5},
      {0, 1000, "1500", 1500}, {0, 0, "-42", -42}, {3, 3, "", 3},
  };
  // The cases share one control, so each SetRange meets the text left by the case before; Retype
  // then replaces it.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Typed);
    Spin.SetRange(Case.Min, Case.Max);
    Retype(Case.Typed);
    // Typing is not clamped: "1500" stays on show and reads as 1500 although the maximum is 1000.
    EXPECT_EQ(Spin.Text(), Case.Typed);
    EXPECT_EQ(Spin.Value(), Case.Value);
  }
}

// With equal bounds there is no limit: in 0 to 0, -7 stays -7, while in 0 to 1000, -5 becomes 0
// and 1500 becomes 1000.
TEST_F(SpinEditTest, WritingClampsIntoTheRangeUnlessMinimumEqualsMaximum) {
  struct {
    int Min, Max, Written;
    const char* Shown;
  } const Cases[] = {
      {0, 1000, 1500, "1000"}, {0, 1000, -5, "0"},       {0, 1000, 7, "7"},
      {0, 0, -7, "-7"},        {0, 0, 123456, "123456"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Written);
    Spin.SetRange(Case.Min, Case.Max);
    Spin.SetValue(Case.Written);
    EXPECT_EQ(Spin.Text(), Case.Shown);
  }
}

TEST_F(SpinEditTest, EveryChangeOfTheShownTextRunsTheHandlerOnce) {
  Spin.SetRange(0, 1000);
  Spin.SetValue(4);
  // Writing the value already shown changes no text, so it must add no second "4" to Seen.
  Spin.SetValue(4);
  Retype("12");
  QTest::keyClick(&Spin, Qt::Key_Up);
  EXPECT_EQ(Seen, (QStringList{"4", "", "1", "12", "13"}));
}

TEST_F(SpinEditTest, StepsStopAtTheRange) {
  Spin.SetRange(0, 2);
  Spin.SetValue(1);
  QTest::keyClick(&Spin, Qt::Key_Up);
  // Already at the maximum of 2, this step leaves the text alone, so Seen gets no third entry.
  QTest::keyClick(&Spin, Qt::Key_Up);
  EXPECT_EQ(Spin.Value(), 2);
  EXPECT_EQ(Seen, (QStringList{"1", "2"}));
}

// The same throwing handler is run both ways. SetValue passes the exception on and opens no box; a
// key stroke has no caller to catch it, so the message goes to the box, with a full stop added.
TEST_F(SpinEditTest, ErrorsReachTheCallerFromCodeAndTheErrorBoxFromTheUser) {
  TErrorBoxSpy Spy;
  Spin.SetRange(0, 1000);
  Spin.SetOnChange([](QObject*) { throw EConvertError("falsch"); });
  EXPECT_THROW_MSG(Spin.SetValue(9), EConvertError, "falsch");
  EXPECT_TRUE(Spy.Shown.empty());
  // One character is one change of text, hence exactly one box.
  QTest::keyClicks(&Spin, "1");
  EXPECT_EQ(Spy.Shown, (std::vector<TShownError>{{"KestTest", "falsch."}}));
}

// --- check box ----------------------------------------------------------------------------

TEST(CheckBoxTest, TheHandlerRunsWhenTheStateChangesFromCodeOrByAClick) {
  TCheckBox Box("Box");
  std::vector<bool> Seen;
  Box.SetOnClick([&](QObject*) { Seen.push_back(Box.Checked()); });
  // The box starts unchecked, so this write changes nothing and Seen stays empty.
  Box.SetChecked(false);
  Box.SetChecked(true);
  Box.SetChecked(true);
  // Aims near the left edge at half height, to hit the box itself.
  QTest::mouseClick(&Box, Qt::LeftButton, {}, QPoint(8, Box.height() / 2));
  EXPECT_EQ(Seen, (std::vector<bool>{true, false}));
}

TEST(CheckBoxTest, AnErrorFromCodeReachesTheCaller) {
  TCheckBox Box("Box");
  Box.SetOnClick([](QObject*) { throw Exception("nein"); });
  EXPECT_THROW_MSG(Box.SetChecked(true), Exception, "nein");
  // The state changes before the handler runs, and the error does not undo it.
  EXPECT_TRUE(Box.Checked());
}

// --- radio group --------------------------------------------------------------------------

class RadioGroupTest : public testing::Test {
protected:
  RadioGroupTest() : Group("Use Fixed", {"No", "Smart", "Yes"}) {
    Group.resize(65, 65);
    Group.SetOnClick([this](QObject*) { Seen.push_back(Group.ItemIndex()); });
  }

  // Reads the buttons themselves, so tests can check them against ItemIndex().
  std::vector<bool> CheckedButtons() const {
    std::vector<bool> Result;
    for (int Index = 0; Index < Group.Count(); ++Index)
      Result.push_back(Group.Button(Index)->isChecked());
    return Result;
  }

  TRadioGroup Group;
  std::vector<int> Seen;
};

TEST_F(RadioGroupTest, StartsWithNoItemSelected) {
  EXPECT_EQ(Group.ItemIndex(), -1);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, false, false}));
}

TEST_F(RadioGroupTest, SettingTheIndexRunsTheHandlerOnlyWhenItChanges) {
  Group.SetItemIndex(2);
  Group.SetItemIndex(2);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, false, true}));
  Group.SetItemIndex(-1);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, false, false}));
  // The valid indexes are 0 to 2, and -1 for none; 7 must not run the handler, so Seen ends with
  // -1.
  Group.SetItemIndex(7);
  EXPECT_EQ(Seen, (std::vector<int>{2, -1}));
}

TEST_F(RadioGroupTest, AClickSelectsItsItemAndASecondClickChangesNothing) {
  QRadioButton* Smart = Group.Button(1);
  QTest::mouseClick(Smart, Qt::LeftButton, {}, QPoint(6, Smart->height() / 2));
  QTest::mouseClick(Smart, Qt::LeftButton, {}, QPoint(6, Smart->height() / 2));
  EXPECT_EQ(Group.ItemIndex(), 1);
  EXPECT_EQ(CheckedButtons(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Seen, (std::vector<int>{1}));
}

TEST_F(RadioGroupTest, AnErrorFromCodeReachesTheCaller) {
  Group.SetOnClick([](QObject*) { throw Exception("nein"); });
  EXPECT_THROW_MSG(Group.SetItemIndex(0), Exception, "nein");
  // As with the check box, the new selection outlasts the handler's error.
  EXPECT_EQ(Group.ItemIndex(), 0);
}

} // namespace
} // namespace kest::test
