// The progress of the grid's long work (loading, saving, sorting, undoing a
// sort, searching a large file) in a dialog over the window. The grid
// reports from inside its operation every few milliseconds; the dialog
// appears once the work has lasted ShowAfterMs, so that it is up within
// half a second and small files never see it, and from then on the window
// is repainted every PaintEveryMs while the work goes on. A load can be
// cancelled: the grid then keeps the rows read, as after a read error.
// Sorts and searches cannot: the dialog shows no Cancel for them.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace kest {

class TDemoProgress {
public:
  explicit TDemoProgress(QWidget* Parent);
  ~TDemoProgress();
  TDemoProgress(const TDemoProgress&) = delete;
  TDemoProgress& operator=(const TDemoProgress&) = delete;

  // What the next reports are about, and whether that work can be cancelled.
  void Begin(const QString& Label, bool CanCancel);
  // The grid's report: Done of Total (0: no measure). Returns false when the
  // user cancelled. A report of Done >= Total > 0 ends the work.
  bool Report(long long Done, long long Total);

  // Between the first report of some work and its end.
  bool Busy() const { return FRunning; }

  // Closes the dialog: the work ended, with its last report or early.
  void Finish();

  // The dialog, while it is shown; for tests.
  QProgressDialog* Dialog() const { return FDialog.get(); }

  // How long work runs before the dialog shows, and how often the window
  // is repainted while it is shown.
  static constexpr int ShowAfterMs = 400;
  static constexpr int PaintEveryMs = 25;

private:
  QWidget* FParent;
  QString FLabel;
  bool FCanCancel = false;
  bool FRunning = false;
  bool FCancelled = false;
  QElapsedTimer FClock;
  QElapsedTimer FSincePaint;
  std::unique_ptr<QProgressDialog> FDialog;
};

} // namespace kest
