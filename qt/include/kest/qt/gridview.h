// A scroll area that shows and drives any TStringGrid. The model decides
// everything (current cell, scrolling, sizing, editing); the view only
// turns Qt's input into the model's handlers, paints what the model asks
// for into a backing image and keeps the scroll bars, the client size and
// the in-place editor in step with the model.
//
// Contract with the model (not owned; it must outlive the view): the view
// installs itself as the repaint listener and its canvas as the model's
// canvas, and takes both away again when it is destroyed. Every call into
// the model that Qt starts runs through TApplication::Guard.
#pragma once

#include <kest/basegrid/grids.h>
#include <kest/qt/qtcanvas.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

class QLineEdit;

namespace kest {

class TGridView : public QAbstractScrollArea, private TGridRepaintListener {
public:
  explicit TGridView(TStringGrid& Grid, QWidget* Parent = nullptr);
  ~TGridView() override;

  TStringGrid& Grid() const { return FGrid; }
  TQtCanvas& Canvas() const { return *FCanvas; }
  // The in-place editor; shown while the model's EditorMode is on.
  QLineEdit* Editor() const { return FEditor; }
  // What the viewport shows, in device pixels.
  const QImage& BackingImage() const { return FImage; }

  // The virtual key code of a Qt key, 0 for keys the grid has no code for.
  static std::uint16_t VirtualKey(int QtKey);
  static TShiftState ShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  bool focusNextPrevChild(bool Next) override;
  void changeEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The model scrolls by whole lines and repaints; pixels never shift.
  void scrollContentsBy(int Dx, int Dy) override;

private:
  void InvalidateCell(int ACol, int ARow) override;
  void InvalidateGrid() override;
  void GridMetricsChanged() override;
  void EditorModeChanged() override;

  void SyncClientSize();
  void UpdateScrollBars();
  int MaxFirstLine(bool Columns) const;
  bool PrepareImage();
  void RepaintImage();
  void ReportPaintFailure(std::exception_ptr Failure);
  void TypeCharacters(QKeyEvent* Event);
  bool EditorKeyPress(QKeyEvent* Event);
  void EditorFocusLost();
  void OpenEditor();
  void CloseEditor();
  void PlaceEditor();
  void UpdateCursor(int X, int Y, Qt::MouseButtons Buttons);
  // The column whose right border is under (X, Y) in a fixed row, -1 when
  // there is none.
  int ColumnBorderAt(int X, int Y) const;
  void FitColumn(int ACol);

  TStringGrid& FGrid;
  QImage FImage;
  std::unique_ptr<TQtCanvas> FCanvas;
  bool FFullRepaint = true;
  // A paint failed and its error is shown or about to be; no paint since
  // has succeeded.
  bool FPaintFailed = false;
  std::vector<TGridCoord> FDirtyCells;
  bool FSyncingScrollBars = false;

  QLineEdit* FEditor = nullptr;
  bool FEditing = false;
  int FEditCol = 0;
  int FEditRow = 0;
  QString FEditOriginal;
};

} // namespace kest
