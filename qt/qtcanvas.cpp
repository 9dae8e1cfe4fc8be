#include <kest/qt/qtcanvas.h>

#include "qt/qttext.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace kest {

namespace {

QRect ToQRect(const TRect& Rect) {
  return QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

// The entries of the user's colour scheme that a system colour names, by
// its index; entries Qt has no role for take the nearest one.
QPalette::ColorRole RoleOf(int Index) {
  switch (Index) {
  case 5: // window background
    return QPalette::Base;
  case 6: // window frame
    return QPalette::Shadow;
  case 7:  // menu text
  case 8:  // window text
  case 17: // grey text uses the disabled group, see ResolveColor
    return QPalette::Text;
  case 9: // caption text
  case 14:
    return QPalette::HighlightedText;
  case 2: // active caption
  case 13:
    return QPalette::Highlight;
  case 16: // button shadow
    return QPalette::Dark;
  case 18:
  case 19:
    return QPalette::ButtonText;
  case 20: // button highlight
    return QPalette::Light;
  case 21:
    return QPalette::Shadow;
  case 22:
    return QPalette::Midlight;
  case 23: // tool tip text
    return QPalette::ToolTipText;
  case 24:
    return QPalette::ToolTipBase;
  case 15: // button face
    return QPalette::Button;
  default: // desktop, menus, scroll bars, borders, work space
    return QPalette::Window;
  }
}

} // namespace

TQtCanvas::TQtCanvas(const QWidget& Widget, QImage& Target, TDamageEvent Damaged)
    : FWidget(Widget), FTarget(Target), FDamaged(std::move(Damaged)) {}

TQtCanvas::~TQtCanvas() = default;

QColor TQtCanvas::ResolveColor(TColor Color, const QPalette& Palette) {
  auto Bits = static_cast<std::uint32_t>(Color);
  if (Bits & 0x80000000u) {
    int Index = static_cast<int>(Bits & 0xFFu);
    QPalette::ColorGroup Group = Index == 17 ? QPalette::Disabled : QPalette::Active;
    return Palette.color(Group, RoleOf(Index));
  }
  return QColor(static_cast<int>(Bits & 0xFFu), static_cast<int>((Bits >> 8) & 0xFFu),
                static_cast<int>((Bits >> 16) & 0xFFu));
}

QColor TQtCanvas::Resolve(TColor Color) const {
  return ResolveColor(Color, FWidget.palette());
}

void TQtCanvas::BeginPaint() {
  if (FPainter || FTarget.isNull())
    return;
  FPainter = std::make_unique<QPainter>(&FTarget);
  FPainter->setFont(FWidget.font());
}

void TQtCanvas::EndPaint() {
  FPainter.reset();
}

void TQtCanvas::Paint(const QRect& Area, const std::function<void(QPainter&)>& Draw) {
  if (FPainter) {
    FPainter->save();
    Draw(*FPainter);
    FPainter->restore();
    return;
  }
  if (FTarget.isNull())
    return;
  {
    QPainter Painter(&FTarget);
    Painter.setFont(FWidget.font());
    Draw(Painter);
  }
  if (FDamaged)
    FDamaged(Area);
}

void TQtCanvas::FillRect(const TRect& Rect) {
  if (Rect.IsEmpty())
    return;
  QRect Area = ToQRect(Rect);
  QColor Brush = Resolve(BrushColor);
  Paint(Area, [&](QPainter& Painter) { Painter.fillRect(Area, Brush); });
}

namespace {

// A cell is one line on screen; Qt would draw its line breaks as nothing
// and run the lines together. Each break (CR LF, LF or CR) shows as one
// mark instead, as editors show it; the text itself stays as it is.
QString OnOneLine(QString Text) {
  static const QChar Mark(0x21B5); // DOWNWARDS ARROW WITH CORNER LEFTWARDS
  Text.replace(QStringLiteral("\r\n"), Mark);
  Text.replace(QChar('\n'), Mark);
  Text.replace(QChar('\r'), Mark);
  return Text;
}

} // namespace

void TQtCanvas::TextRect(const TRect& Rect, int X, int Y, const std::string& Text) {
  if (Rect.IsEmpty())
    return;
  QRect Area = ToQRect(Rect);
  QColor Pen = Resolve(FontColor);
  QString Shown = OnOneLine(ToQString(Text));
  Paint(Area, [&](QPainter& Painter) {
    Painter.setClipRect(Area);
    Painter.setPen(Pen);
    Painter.drawText(QPoint(X, Y + Painter.fontMetrics().ascent()), Shown);
  });
}

// Grid lines are one pixel wide and axis-parallel: filled rectangles keep
// them sharp at any device pixel ratio.
void TQtCanvas::Line(int X1, int Y1, int X2, int Y2, TColor Color) {
  QColor Pen = Resolve(Color);
  QRect Area =
      QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2), std::max(Y1, Y2)));
  Paint(Area, [&](QPainter& Painter) {
    if (X1 == X2 || Y1 == Y2) {
      Painter.fillRect(Area, Pen);
      return;
    }
    Painter.setPen(Pen);
    Painter.drawLine(X1, Y1, X2, Y2);
  });
}

void TQtCanvas::DrawFocusRect(const TRect& Rect) {
  if (Rect.IsEmpty())
    return;
  QRect Area = ToQRect(Rect);
  QColor Pen = FWidget.palette().color(QPalette::Text);
  Paint(Area, [&](QPainter& Painter) {
    Painter.setPen(QPen(Pen, 1, Qt::DotLine));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(Area.adjusted(0, 0, -1, -1));
  });
}

} // namespace kest
