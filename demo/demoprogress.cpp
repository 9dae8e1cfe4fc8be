#include "demo/demoprogress.h"

#include <QApplication>
#include <QProgressDialog>

namespace kest {

namespace {

// The dialog counts in thousandths: a file's bytes may not fit an int.
constexpr int Steps = 1000;

int Thousandths(long long Done, long long Total) {
  if (Total <= 0)
    return 0;
  // Dividing as doubles first keeps Done * 1000 from overflowing; 1 of 3 gives 333.
  return static_cast<int>(static_cast<double>(Done) / static_cast<double>(Total) * Steps);
}

} // namespace

TDemoProgress::TDemoProgress(QWidget* Parent) : FParent(Parent), FLabel("Sorting") {}

TDemoProgress::~TDemoProgress() = default;

void TDemoProgress::Begin(const QString& Label, bool CanCancel) {
  Finish();
  FLabel = Label;
  FCanCancel = CanCancel;
}

bool TDemoProgress::Report(long long Done, long long Total) {
  if (!FRunning) {
    FRunning = true;
    FCancelled = false;
    FClock.start();
  }
  if (Total > 0 && Done >= Total) {
    Finish();
    return true;
  }
  const bool Shown = !FDialog && FClock.elapsed() >= ShowAfterMs;
  if (Shown) {
    FDialog = std::make_unique<QProgressDialog>(FLabel, FCanCancel ? "Cancel" : QString(), 0,
                                                Total > 0 ? Steps : 0, FParent);
    if (!FCanCancel)
      FDialog->setCancelButton(nullptr);
    FDialog->setWindowModality(Qt::WindowModal);
    FDialog->setMinimumDuration(0);
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    FDialog->show();
  }
  // The grid may report thousands of times a second: painting each time
  // would cost the work more than the painting is worth.
  if (FDialog && (Shown || FSincePaint.elapsed() >= PaintEveryMs)) {
    FDialog->setValue(Thousandths(Done, Total));
    QApplication::processEvents();
    FSincePaint.start();
  }
  if (FDialog)
    FCancelled = FCancelled || FDialog->wasCanceled();
  return !FCancelled;
}

// The next work starts with a fresh clock and label.
void TDemoProgress::Finish() {
  FDialog.reset();
  FRunning = false;
  FLabel = "Sorting";
  FCanCancel = false;
}

} // namespace kest
