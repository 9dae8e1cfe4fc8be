#include <kest/platform/qt/application.h>
#include <kest/platform/sysutils.h>
#include "tests/qt/error_box_spy.h"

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

} // namespace
} // namespace kest::test
