// The progress dialog of long work: hidden for short work, shown once the
// work lasted half a second, closed by the last report, and a Cancel that
// the next report hands back to the grid where the work can stop.
#include "demo/demoprogress.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kest::test {
namespace {

class DemoProgress : public testing::Test {
protected:
  DemoProgress() { Window.show(); }

  // Reports Done of Total once the work has run for the dialog's delay.
  bool ReportAfterTheDelay(long long Done, long long Total) {
    QTest::qWait(TDemoProgress::ShowAfterMs + 50);
    return Progress.Report(Done, Total);
  }

  QWidget Window;
  TDemoProgress Progress{&Window};
};

TEST_F(DemoProgress, ShortWorkShowsNoDialog) {
  Progress.Begin("Loading", true);
  EXPECT_TRUE(Progress.Report(0, 3'000'000'000LL));
  EXPECT_TRUE(Progress.Report(1'500'000'000LL, 3'000'000'000LL));
  EXPECT_EQ(Progress.Dialog(), nullptr);
  EXPECT_TRUE(Progress.Report(3'000'000'000LL, 3'000'000'000LL));
  EXPECT_EQ(Progress.Dialog(), nullptr);
}

TEST_F(DemoProgress, LongWorkShowsItsShareAndTheLastReportClosesTheDialog) {
  Progress.Begin("Loading big.tab", true);
  Progress.Report(0, 3'000'000'000LL);
  EXPECT_TRUE(ReportAfterTheDelay(750'000'000LL, 3'000'000'000LL));
  ASSERT_NE(Progress.Dialog(), nullptr);
  EXPECT_TRUE(Progress.Dialog()->isVisible());
  EXPECT_EQ(Progress.Dialog()->labelText(), "Loading big.tab");
  EXPECT_EQ(Progress.Dialog()->value(), 250);
  EXPECT_EQ(Progress.Dialog()->maximum(), 1000);
  Progress.Report(3'000'000'000LL, 3'000'000'000LL);
  EXPECT_EQ(Progress.Dialog(), nullptr);
}

TEST_F(DemoProgress, CancelStopsWorkThatCanStopAndTheNextWorkStartsAfresh) {
  Progress.Begin("Loading", true);
  Progress.Report(0, 100);
  ReportAfterTheDelay(10, 100);
  ASSERT_NE(Progress.Dialog(), nullptr);
  auto* Cancel = Progress.Dialog()->findChild<QPushButton*>();
  ASSERT_NE(Cancel, nullptr);
  QTest::mouseClick(Cancel, Qt::LeftButton);
  EXPECT_FALSE(Progress.Report(20, 100));
  Progress.Finish();
  EXPECT_EQ(Progress.Dialog(), nullptr);

  Progress.Begin("Saving", false);
  EXPECT_TRUE(Progress.Report(0, 100));
  EXPECT_TRUE(ReportAfterTheDelay(50, 100));
  ASSERT_NE(Progress.Dialog(), nullptr);
  EXPECT_EQ(Progress.Dialog()->findChild<QPushButton*>(), nullptr) << "a save has no Cancel";
  Progress.Finish();
}

} // namespace
} // namespace kest::test
