// TGridView: the Qt scroll area that shows and drives a TStringGrid.
//
//   --- construction and the listener    the model's repaint and size notices
//   --- scroll bars and client size      kept in step with the model
//   --- painting into the backing image  dirty cells or the whole grid
//   --- mouse                            presses, cursor shape, column fitting
//   --- keyboard and focus               Qt's keys as virtual key codes, focus
//   --- the in-place editor              opening, placing, its keys, closing
#include <kest/qt/gridview.h>

#include <kest/qt/application.h>
#include "qt/qttext.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace kest {

namespace {

// More dirty cells than this repaint the whole grid instead.
constexpr std::size_t MaxDirtyCells = 64;

bool ButtonOf(Qt::MouseButton Button, TMouseButton& Result) {
  switch (Button) {
  case Qt::LeftButton:
    Result = mbLeft;
    return true;
  case Qt::RightButton:
    Result = mbRight;
    return true;
  case Qt::MiddleButton:
    Result = mbMiddle;
    return true;
  default:
    return false;
  }
}

QPoint ClientPoint(const QMouseEvent* Event) {
  return Event->position().toPoint();
}

} // namespace

// --- construction and the listener -------------------------------------------------

TGridView::TGridView(TStringGrid& Grid, QWidget* Parent)
    : QAbstractScrollArea(Parent), FGrid(Grid) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  FEditor = new QLineEdit(viewport());
  FEditor->setFrame(false);
  // The cell painting writes its text 2 pixels in from the top-left
  // corner; a centred editor text would jump down when editing starts.
  FEditor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FEditor->hide();
  FEditor->installEventFilter(this);
  FCanvas = std::make_unique<TQtCanvas>(*this, FImage,
                                        [this](const QRect& Area) { viewport()->update(Area); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int Value) {
    if (!FSyncingScrollBars)
      TApplication::Guard([&] { FGrid.SetLeftCol(Value); });
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int Value) {
    if (!FSyncingScrollBars)
      TApplication::Guard([&] { FGrid.SetTopRow(Value); });
  });
  FGrid.SetRepaintListener(this);
  FGrid.SetCanvas(FCanvas.get());
  SyncClientSize();
  UpdateScrollBars();
}

TGridView::~TGridView() {
  FGrid.SetRepaintListener(nullptr);
  FGrid.SetCanvas(nullptr);
}

void TGridView::InvalidateCell(int ACol, int ARow) {
  if (FFullRepaint)
    return;
  if (FDirtyCells.size() >= MaxDirtyCells) {
    InvalidateGrid();
    return;
  }
  FDirtyCells.push_back({ACol, ARow});
  TRect Rect = FGrid.CellRect(ACol, ARow);
  viewport()->update(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()));
}

void TGridView::InvalidateGrid() {
  FFullRepaint = true;
  FDirtyCells.clear();
  viewport()->update();
}

void TGridView::GridMetricsChanged() {
  UpdateScrollBars();
  PlaceEditor();
  viewport()->update();
}

void TGridView::EditorModeChanged() {
  if (FGrid.EditorMode())
    OpenEditor();
  else
    CloseEditor();
}

// --- scroll bars and client size ---------------------------------------------------

void TGridView::SyncClientSize() {
  FGrid.SetClientSize(viewport()->width(), viewport()->height());
}

// The scroll bars count lines: their value is LeftCol (TopRow), from the
// first non-fixed line to the first line that still shows the last one.
void TGridView::UpdateScrollBars() {
  FSyncingScrollBars = true;
  QScrollBar* Across = horizontalScrollBar();
  Across->setRange(FGrid.FixedCols(), std::max(FGrid.FixedCols(), MaxFirstLine(true)));
  Across->setPageStep(std::max(1, FGrid.VisibleColCount()));
  Across->setValue(FGrid.LeftCol());
  QScrollBar* Down = verticalScrollBar();
  Down->setRange(FGrid.FixedRows(), std::max(FGrid.FixedRows(), MaxFirstLine(false)));
  Down->setPageStep(std::max(1, FGrid.VisibleRowCount()));
  Down->setValue(FGrid.TopRow());
  FSyncingScrollBars = false;
}

// Walks back from the last line while the lines still fit beside the
// fixed ones: O(lines shown).
int TGridView::MaxFirstLine(bool Columns) const {
  int Count = Columns ? FGrid.ColCount() : FGrid.RowCount();
  int Fixed = Columns ? FGrid.FixedCols() : FGrid.FixedRows();
  int Line = Columns ? FGrid.VertLineWidth() : FGrid.HorzLineWidth();
  auto Extent = [&](int Index) {
    return Columns ? FGrid.ColWidths(Index) : FGrid.RowHeights(Index);
  };
  long long Room = Columns ? FGrid.ClientWidth() : FGrid.ClientHeight();
  for (int Index = 0; Index < Fixed; ++Index)
    Room -= static_cast<long long>(Extent(Index)) + Line;
  if (Count - 1 < Fixed)
    return Fixed;
  int First = Count - 1;
  long long Used = Extent(First);
  while (First - 1 >= Fixed) {
    long long Next = Used + Extent(First - 1) + Line;
    if (Next > Room)
      break;
    Used = Next;
    --First;
  }
  return First;
}

void TGridView::scrollContentsBy(int Dx, int Dy) {
  (void)Dx, (void)Dy;
}

void TGridView::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  TApplication::Guard([this] { SyncClientSize(); });
  InvalidateGrid();
}

// --- painting into the backing image ---------------------------------------------------

// The image follows the viewport's size and device pixel ratio, so text
// and lines stay sharp on a high-density screen. True when it is usable.
bool TGridView::PrepareImage() {
  qreal Ratio = viewport()->devicePixelRatioF();
  QSize Wanted = viewport()->size() * Ratio;
  if (Wanted.isEmpty())
    return false;
  if (FImage.size() != Wanted || FImage.devicePixelRatio() != Ratio) {
    FImage = QImage(Wanted, QImage::Format_ARGB32_Premultiplied);
    FImage.setDevicePixelRatio(Ratio);
    FFullRepaint = true;
  }
  return true;
}

void TGridView::RepaintImage() {
  bool Full = FFullRepaint;
  std::vector<TGridCoord> Cells;
  Cells.swap(FDirtyCells);
  FFullRepaint = false;
  if (Full) {
    // Room beyond the last line shows the grid's colour.
    QPainter Background(&FImage);
    Background.fillRect(QRect(QPoint(0, 0), viewport()->size()), FCanvas->Resolve(FGrid.Color()));
  }
  FCanvas->BeginPaint();
  std::exception_ptr Failure;
  try {
    if (Full)
      FGrid.PaintGrid();
    else
      for (const TGridCoord& Cell : Cells)
        FGrid.PaintCell(Cell.X, Cell.Y);
  } catch (...) {
    Failure = std::current_exception();
  }
  FCanvas->EndPaint();
  if (!Failure) {
    FPaintFailed = false;
    return;
  }
  ReportPaintFailure(Failure);
}

// An error box opened inside a paint event would run its own event loop
// there, and every paint event it let through would fail again and open a
// box of its own. So the error is shown after the paint event, and only
// the first of a run of failing paints shows one; the view stays usable,
// and the next paint, whatever asks for it, tries the whole grid again.
void TGridView::ReportPaintFailure(std::exception_ptr Failure) {
  FFullRepaint = true;
  if (FPaintFailed)
    return;
  FPaintFailed = true;
  QTimer::singleShot(0, this,
                     [Failure] { TApplication::Guard([&] { std::rethrow_exception(Failure); }); });
}

void TGridView::paintEvent(QPaintEvent* Event) {
  (void)Event;
  if (!PrepareImage())
    return;
  if (FFullRepaint || !FDirtyCells.empty())
    RepaintImage();
  QPainter Painter(viewport());
  Painter.drawImage(QPoint(0, 0), FImage);
}

void TGridView::changeEvent(QEvent* Event) {
  QAbstractScrollArea::changeEvent(Event);
  switch (Event->type()) {
  case QEvent::FontChange:
    FEditor->setFont(font());
    InvalidateGrid();
    break;
  case QEvent::PaletteChange:
  case QEvent::StyleChange:
    InvalidateGrid();
    break;
  default:
    break;
  }
}

// --- mouse -----------------------------------------------------------------------------

TShiftState TGridView::ShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState Shift = 0;
  if (Modifiers & Qt::ShiftModifier)
    Shift |= ssShift;
  if (Modifiers & Qt::AltModifier)
    Shift |= ssAlt;
  if (Modifiers & Qt::ControlModifier)
    Shift |= ssCtrl;
  if (Buttons & Qt::LeftButton)
    Shift |= ssLeft;
  if (Buttons & Qt::RightButton)
    Shift |= ssRight;
  if (Buttons & Qt::MiddleButton)
    Shift |= ssMiddle;
  return Shift;
}

void TGridView::mousePressEvent(QMouseEvent* Event) {
  TMouseButton Button;
  if (!ButtonOf(Event->button(), Button))
    return;
  if (!hasFocus())
    setFocus(Qt::MouseFocusReason);
  QPoint At = ClientPoint(Event);
  TShiftState Shift = ShiftState(Event->modifiers(), Event->buttons());
  TApplication::Guard([&] { FGrid.MouseDown(Button, Shift, At.x(), At.y()); });
}

// The second press of a double click reaches the model as a press with
// ssDouble, which raises DblClick there. A left double click on a column
// border in a fixed row then fits that column to its texts.
void TGridView::mouseDoubleClickEvent(QMouseEvent* Event) {
  TMouseButton Button;
  if (!ButtonOf(Event->button(), Button))
    return;
  QPoint At = ClientPoint(Event);
  TShiftState Shift = ShiftState(Event->modifiers(), Event->buttons()) | ssDouble;
  TApplication::Guard([&] {
    FGrid.MouseDown(Button, Shift, At.x(), At.y());
    if (Button != mbLeft)
      return;
    int Col = ColumnBorderAt(At.x(), At.y());
    if (Col >= 0)
      FitColumn(Col);
  });
}

// A border is the grid line after a column and BorderReach pixels on either
// side of it; the columns a little left and right of X are the candidates.
int TGridView::ColumnBorderAt(int X, int Y) const {
  constexpr int BorderReach = 3;
  int Row = FGrid.MouseCoord(X, Y).Y;
  if (Row < 0 || Row >= FGrid.FixedRows())
    return -1;
  for (int Probe : {X - BorderReach, X + BorderReach}) {
    int Col = FGrid.MouseCoord(Probe, Y).X;
    if (Col < 0)
      continue;
    TRect Rect = FGrid.CellRect(Col, Row);
    if (!Rect.IsEmpty() && X >= Rect.Right - BorderReach &&
        X <= Rect.Right + FGrid.VertLineWidth() + BorderReach - 1)
      return Col;
  }
  return -1;
}

// The widest text among the rows on screen, fixed ones included, with the
// margin the cell painting leaves on both sides, at most the view's width.
// Rows out of sight do not count, so fitting costs O(rows shown) on any grid.
void TGridView::FitColumn(int ACol) {
  constexpr int TextMargin = 2;
  QFontMetrics Metrics = fontMetrics();
  int Widest = -1;
  auto Measure = [&](int Row) {
    Widest = std::max(Widest, Metrics.horizontalAdvance(ToQString(FGrid.CellView(ACol, Row))));
  };
  for (int Row = 0; Row < FGrid.FixedRows(); ++Row)
    Measure(Row);
  for (int Row = FGrid.TopRow(); Row < FGrid.RowCount() && !FGrid.CellRect(ACol, Row).IsEmpty();
       ++Row)
    Measure(Row);
  if (Widest <= 0)
    return;
  // A column wider than the view could not be seen whole, nor its border
  // be reached again to narrow it.
  FGrid.SetColWidths(ACol, std::min(Widest + 2 * TextMargin, FGrid.ClientWidth()));
}

void TGridView::mouseMoveEvent(QMouseEvent* Event) {
  QPoint At = ClientPoint(Event);
  TShiftState Shift = ShiftState(Event->modifiers(), Event->buttons());
  TApplication::Guard([&] {
    FGrid.MouseMove(Shift, At.x(), At.y());
    UpdateCursor(At.x(), At.y(), Event->buttons());
  });
}

void TGridView::mouseReleaseEvent(QMouseEvent* Event) {
  TMouseButton Button;
  if (!ButtonOf(Event->button(), Button))
    return;
  QPoint At = ClientPoint(Event);
  // Qt's buttons at a release leave out the released one, as the model
  // expects: a Shift-click ends with Shift and no button in the state.
  TShiftState Shift = ShiftState(Event->modifiers(), Event->buttons());
  TApplication::Guard([&] {
    FGrid.MouseUp(Button, Shift, At.x(), At.y());
    UpdateCursor(At.x(), At.y(), Event->buttons());
  });
}

// The sizing cursor shows where the model's press handler would start a
// resize; a drag keeps the cursor it started with. Column borders are
// grabbed inside the fixed rows and row borders never are, which tells
// the two apart.
void TGridView::UpdateCursor(int X, int Y, Qt::MouseButtons Buttons) {
  if (Buttons != Qt::NoButton)
    return;
  if (!FGrid.IsSizingPress(X, Y)) {
    viewport()->unsetCursor();
    return;
  }
  int Row = FGrid.MouseCoord(X, Y).Y;
  bool Columns = Row >= 0 && Row < FGrid.FixedRows();
  viewport()->setCursor(Columns ? Qt::SplitHCursor : Qt::SplitVCursor);
}

// --- keyboard and focus ------------------------------------------------------------------

std::uint16_t TGridView::VirtualKey(int QtKey) {
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
    return static_cast<std::uint16_t>('A' + (QtKey - Qt::Key_A));
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
    return static_cast<std::uint16_t>('0' + (QtKey - Qt::Key_0));
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F12)
    return static_cast<std::uint16_t>(112 + (QtKey - Qt::Key_F1));
  switch (QtKey) {
  case Qt::Key_Backspace:
    return 8;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Shift:
    return 16;
  case Qt::Key_Control:
    return 17;
  case Qt::Key_Alt:
    return 18;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return 32;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  default:
    return 0;
  }
}

void TGridView::keyPressEvent(QKeyEvent* Event) {
  std::uint16_t Key = VirtualKey(Event->key());
  TShiftState Shift = ShiftState(Event->modifiers(), QApplication::mouseButtons());
  int OldCol = FGrid.Col();
  int OldRow = FGrid.Row();
  if (Key)
    TApplication::Guard([&] { FGrid.KeyDown(Key, Shift); });
  // Tab at either end of the grid leaves it, as it does in any other control.
  bool TabStayed = Key == VK_TAB && FGrid.Col() == OldCol && FGrid.Row() == OldRow;
  if (TabStayed && !FGrid.EditorMode()) {
    QAbstractScrollArea::focusNextPrevChild(!(Shift & ssShift));
    return;
  }
  TypeCharacters(Event);
}

// Ctrl with a letter types the control character of that letter; other
// keys type what Qt says they type. A character that opens the editor
// replaces the cell's text there.
void TGridView::TypeCharacters(QKeyEvent* Event) {
  Qt::KeyboardModifiers Modifiers = Event->modifiers();
  int QtKey = Event->key();
  bool ControlLetter = (Modifiers & Qt::ControlModifier) && !(Modifiers & Qt::AltModifier) &&
                       QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z;
  QString Typed = ControlLetter ? QString(QChar(QtKey - Qt::Key_A + 1)) : Event->text();
  if (Typed.isEmpty())
    return;
  std::string Bytes = FromQString(Typed);
  char Key = Bytes[0];
  bool WasEditing = FGrid.EditorMode();
  TApplication::Guard([&] { FGrid.KeyPress(Key); });
  if (Key == 0 || WasEditing || !FGrid.EditorMode() || Typed[0].unicode() < 32)
    return;
  FEditor->setText(Typed);
}

// A held key repeats its press, not its release: the model hears one
// release, when the key is let go, as the platform's key-up promises.
void TGridView::keyReleaseEvent(QKeyEvent* Event) {
  std::uint16_t Key = VirtualKey(Event->key());
  if (!Key || Event->isAutoRepeat())
    return;
  TShiftState Shift = ShiftState(Event->modifiers(), QApplication::mouseButtons());
  TApplication::Guard([&] { FGrid.KeyUp(Key, Shift); });
}

// With goTabs the grid keeps Tab for moving between its cells.
bool TGridView::focusNextPrevChild(bool Next) {
  if (FGrid.Options() & goTabs)
    return false;
  return QAbstractScrollArea::focusNextPrevChild(Next);
}

void TGridView::focusInEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusInEvent(Event);
  FGrid.SetFocus();
}

// The grid keeps its focus while its own editor has it.
void TGridView::focusOutEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusOutEvent(Event);
  if (QApplication::focusWidget() == FEditor)
    return;
  FGrid.KillFocus();
}

// --- the in-place editor -------------------------------------------------------------------

bool TGridView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FEditor)
    return QAbstractScrollArea::eventFilter(Watched, Event);
  if (Event->type() == QEvent::KeyPress)
    return EditorKeyPress(static_cast<QKeyEvent*>(Event));
  if (Event->type() == QEvent::FocusOut)
    EditorFocusLost();
  return false;
}

// Keys that end the edit or move the current cell go to the model; the
// editor keeps the rest (typing, Left, Right, Home, End, clipboard keys).
bool TGridView::EditorKeyPress(QKeyEvent* Event) {
  int QtKey = Event->key();
  bool Tab = QtKey == Qt::Key_Tab || QtKey == Qt::Key_Backtab;
  if (Tab && !(FGrid.Options() & goTabs))
    return false;
  switch (QtKey) {
  case Qt::Key_Escape:
    // Escape leaves the cell as it was.
    FEditor->setText(FEditOriginal);
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_F2:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    break;
  default:
    return false;
  }
  std::uint16_t Key = VirtualKey(QtKey);
  TShiftState Shift = ShiftState(Event->modifiers(), QApplication::mouseButtons());
  TApplication::Guard([&] { FGrid.KeyDown(Key, Shift); });
  return true;
}

// Focus that leaves the grid altogether (a button, another edit) ends the
// edit first, so whatever the user does next sees the typed text.
void TGridView::EditorFocusLost() {
  QWidget* Next = QApplication::focusWidget();
  if (!FEditing || Next == this || Next == FEditor || !Next)
    return;
  TApplication::Guard([this] { FGrid.SetEditorMode(false); });
  FGrid.KillFocus();
}

void TGridView::OpenEditor() {
  FEditing = true;
  FEditCol = FGrid.Col();
  FEditRow = FGrid.Row();
  FEditOriginal = ToQString(FGrid.CellView(FEditCol, FEditRow));
  FEditor->setFont(font());
  FEditor->setText(FEditOriginal);
  FEditor->selectAll();
  PlaceEditor();
  FEditor->setFocus(Qt::OtherFocusReason);
}

// The text goes back to the cell the editor was opened on; an untouched
// text is not written, so bytes that are no UTF-8 stay as they were.
void TGridView::CloseEditor() {
  if (!FEditing)
    return;
  FEditing = false;
  QString Text = FEditor->text();
  if (FEditor->hasFocus())
    setFocus(Qt::OtherFocusReason);
  FEditor->hide();
  if (Text != FEditOriginal)
    FGrid.SetCells(FEditCol, FEditRow, FromQString(Text));
}

void TGridView::PlaceEditor() {
  if (!FEditing)
    return;
  TRect Rect = FGrid.CellRect(FEditCol, FEditRow);
  if (Rect.IsEmpty()) {
    if (FEditor->hasFocus())
      setFocus(Qt::OtherFocusReason);
    FEditor->hide();
    return;
  }
  FEditor->setGeometry(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  FEditor->show();
}

} // namespace kest
