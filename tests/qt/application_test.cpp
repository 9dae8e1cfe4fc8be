#include <kest/platform/qt/application.h>
#include <kest/platform/sysutils.h>
#include "tests/qt/error_box_spy.h"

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

struct TGuardCase {
  const char* Name;
  std::function<void()> Handler;
  const char* Shown;
};

TEST(ApplicationTest, AnErrorEscapingAHandlerIsShownWithTheTitleAndAFullStop) {
  const TGuardCase Cases[] = {
      {"own error", [] { throw EConvertError("'x' ist kein gültiger Integerwert"); },
       "'x' ist kein gültiger Integerwert."},
      {"standard error", [] { throw std::runtime_error("kaputt"); }, "kaputt."},
      {"anything else", [] { throw 42; }, "Unbekannter Fehler."},
  };
  for (const TGuardCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TErrorBoxSpy Spy;
    TApplication::Guard(Case.Handler);
    ASSERT_EQ(Spy.Shown.size(), 1u);
    EXPECT_EQ(Spy.Shown[0], (TShownError{"KestTest", Case.Shown}));
  }
}

TEST(ApplicationTest, AHandlerWithoutErrorShowsNothingAndRunsOnce) {
  TErrorBoxSpy Spy;
  int Runs = 0;
  TApplication::Guard([&] { ++Runs; });
  EXPECT_EQ(Runs, 1);
  EXPECT_TRUE(Spy.Shown.empty());
}

TEST(ApplicationTest, WhatAHandlerDidBeforeItsErrorStaysDone) {
  TErrorBoxSpy Spy;
  int Steps = 0;
  TApplication::Guard([&] {
    ++Steps;
    throw Exception("halb fertig");
  });
  TApplication::Guard([&] { ++Steps; });
  EXPECT_EQ(Steps, 2);
  EXPECT_EQ(Spy.Shown.size(), 1u);
}

// The modal question box: whatever closes it without a choice (Escape, the
// Enter key on the default button) gives the default answer, a click the
// clicked one.
TEST(ApplicationTest, TheQuestionBoxGivesTheDefaultAnswerUnlessAnotherIsClicked) {
  struct {
    const char* Name;
    std::function<void(QMessageBox&)> Act;
    int Expected;
  } const Cases[] = {
      {"Escape", [](QMessageBox& Box) { QTest::keyClick(&Box, Qt::Key_Escape); }, 1},
      {"Enter", [](QMessageBox& Box) { QTest::keyClick(&Box, Qt::Key_Return); }, 1},
      {"click on the first",
       [](QMessageBox& Box) { QTest::mouseClick(Box.buttons().value(0), Qt::LeftButton); }, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Shown;
    QTimer::singleShot(50, [&] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(Box, nullptr);
      Shown = Box->text().toStdString() + "|" + Box->windowTitle().toStdString();
      Case.Act(*Box);
    });
    int Answer = TApplication::Instance()->Ask({"Overwrite it?", {"Overwrite", "Keep"}, 1});
    EXPECT_EQ(Answer, Case.Expected);
    EXPECT_EQ(Shown, "Overwrite it?|KestTest");
  }
}

} // namespace
} // namespace kest::test
