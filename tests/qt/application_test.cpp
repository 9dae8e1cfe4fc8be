/*
 * Checks what the user gets to see when a handler run through TApplication::Guard raises an error,
 * and which answer the modal question box returns. Error boxes are read back from a TErrorBoxSpy
 * that is created before Guard is called. The question box blocks its caller, so a timer started
 * beforehand operates it from inside.
 */
#include <kest/platform/sysutils.h>
#include <kest/qt/application.h>
#include "tests/qt/errorboxspy.h"
#include "tests/support/params.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace kest::test {
namespace {

struct TGuardCase : TNamedCase {
  std::function<void()> Handler;
  // The expected text includes the full stop that Guard adds: "kaputt" is shown as "kaputt.". A
  // thrown int carries no message, so a fixed text stands in.
  const char* Shown;
};

class ApplicationGuard : public testing::TestWithParam<TGuardCase> {};

TEST_P(ApplicationGuard, AnErrorEscapingAHandlerIsShownWithTheTitleAndAFullStop) {
  const TGuardCase& Case = GetParam();
  TErrorBoxSpy Spy;
  TApplication::Guard(Case.Handler);
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(Spy.Shown.size(), 1u);
  EXPECT_EQ(Spy.Shown[0], (TShownError{"KestTest", Case.Shown}));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ApplicationGuard,
    testing::Values(
        TGuardCase{"OwnError", [] { throw EConvertError("'x' ist kein gültiger Integerwert"); },
                   "'x' ist kein gültiger Integerwert."},
        TGuardCase{"StandardError", [] { throw std::runtime_error("kaputt"); }, "kaputt."},
        TGuardCase{"AnythingElse", [] { throw 42; }, "Unbekannter Fehler."}),
    CaseName());

TEST(Application, AHandlerWithoutErrorShowsNothingAndRunsOnce) {
  TErrorBoxSpy Spy;
  int Runs = 0;
  TApplication::Guard([&] { ++Runs; });
  EXPECT_EQ(Runs, 1);
  EXPECT_TRUE(Spy.Shown.empty());
}

TEST(Application, WhatAHandlerDidBeforeItsErrorStaysDone) {
  TErrorBoxSpy Spy;
  int Steps = 0;
  TApplication::Guard([&] {
    ++Steps;
    throw Exception("halb fertig");
  });
  // A second call after the failed one shows that handlers still run: one step from each makes 2,
  // with a single error shown.
  TApplication::Guard([&] { ++Steps; });
  EXPECT_EQ(Steps, 2);
  EXPECT_EQ(Spy.Shown.size(), 1u);
}

struct TQuestionCase : TNamedCase {
  std::function<void(QMessageBox&)> Act;
  int Expected;
};

class ApplicationQuestion : public testing::TestWithParam<TQuestionCase> {};

// The modal question box: whatever closes it without a choice (Escape, the
// Enter key on the default button) gives the default answer, a click the
// clicked one.
TEST_P(ApplicationQuestion, TheBoxGivesTheDefaultAnswerUnlessAnotherIsClicked) {
  const TQuestionCase& Case = GetParam();
  std::string Shown;
  // Has to be started before Ask, which does not return until the box is closed. The timer then
  // fires in the box's own event loop.
  QTimer::singleShot(50, [&] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(Box, nullptr);
    Shown = Box->text().toStdString() + "|" + Box->windowTitle().toStdString();
    // Closes the box, which lets Ask return; the text and title must be read before this.
    Case.Act(*Box);
  });
  // The 1 is the index of the default answer, "Keep". Ask returns an index into the same list, so
  // a click on "Overwrite" gives 0.
  int Answer = TApplication::Instance()->Ask({"Overwrite it?", {"Overwrite", "Keep"}, 1});
  EXPECT_EQ(Answer, Case.Expected);
  EXPECT_EQ(Shown, "Overwrite it?|KestTest");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ApplicationQuestion,
    testing::Values(
        TQuestionCase{"Escape", [](QMessageBox& Box) { QTest::keyClick(&Box, Qt::Key_Escape); }, 1},
        TQuestionCase{"Enter", [](QMessageBox& Box) { QTest::keyClick(&Box, Qt::Key_Return); }, 1},
        TQuestionCase{
            "ClickOnTheFirst",
            [](QMessageBox& Box) { QTest::mouseClick(Box.buttons().value(0), Qt::LeftButton); },
            0}),
    CaseName());

} // namespace
} // namespace kest::test
